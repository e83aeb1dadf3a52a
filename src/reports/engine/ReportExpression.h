#pragma once
// Expressions of templates: what stands between [ and ] in a text, group conditions and the
// conditions that show, hide or embolden objects.
//   DataSet.FIELD           a field of the current row
//   Page, TotalPages, Date  page number, page count, today
//   Line                    number of the row within its data band (1, 2, ...)
//   SUM(DataSet.FIELD)      sum over the rows of the band's scope (group, page, data band, report)
//   COUNT(DataSet)          rows of the data set in that scope
//   123, 1.5, 'text'        literals
//   a = b, <>, <, >, <=, >=, and, or, not, ( )
#include "db/Value.h"
#include <QDate>
#include <QString>
#include <memory>
#include <vector>

class ReportDataSource;

class ReportExpr {
public:
    enum class Kind { Field, Page, TotalPages, Date, Line, Sum, Count, Literal, Compare, And, Or, Not };
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

    Kind kind = Kind::Literal;
    Op op = Op::Eq;
    QString dataSet, field;
    Value literal;
    std::vector<std::unique_ptr<ReportExpr>> args;

    // Set by the layout when it binds the expression to the data sets of a run.
    ReportDataSource *source = nullptr;
    int fieldIndex = -1;
    int slot = -1;                 // aggregate slot of SUM and COUNT
    const int *lineCounter = nullptr;

    bool UsesTotalPages() const;
};

struct ExprContext {
    int page = 0;
    QDate today;
    const std::vector<Value> *aggregates = nullptr;
};

// Parses an expression; nullptr with `error` set when the text is not one.
std::unique_ptr<ReportExpr> ParseReportExpression(const QString &text, QString *error);

// Page count is not known while pages are laid out: this character stands in for it.
constexpr char16_t TotalPagesMark = 0xE000;

Value EvaluateExpr(const ReportExpr &e, const ExprContext &ctx);
// Truth of a condition: not NULL, not zero, not empty text.
bool IsTrue(const Value &v);
