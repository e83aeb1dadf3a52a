/*
 * Turns template expression text into a ReportExpr tree and evaluates trees whose names the layout
 * has already resolved. Lexer hands out one token at a time. ExprParser is a recursive-descent
 * parser that keeps one token of lookahead in m_tok and descends Or, And, Not, Compare, Primary,
 * so not binds tighter than and, and and binds tighter than or. A comparison takes one primary on
 * each side. On error, the first message goes into the caller's string and nullptr travels back up
 * the chain. EvaluateExpr reads page, date and aggregate values from the ExprContext.
 */
#include "reports/engine/ReportExpression.h"
#include "reports/engine/DisplayFormat.h"
#include "reports/engine/ReportDataSource.h"

namespace {

struct Token {
    // End is also the default, so a token reset with Token() reads as end of input until Next
    // fills it.
    enum Type { End, Ident, Number, String, Dot, Comma, LParen, RParen, Op } type = End;
    QString text;
};

class Lexer {
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    // Skips white space, then reads one token into t. Returns false only for an unclosed quote or
    // an unknown character, after setting *error. At the end of the text it returns true with an
    // End token, so callers stop on the token type, not on the return value.
    bool Next(Token &t, QString *error)
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i;
        t = Token();
        if (m_i >= m_s.size()) return true;
        QChar c = m_s[m_i];
        if (c.isLetter() || c == '_') {
            int b = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == '_')) ++m_i;
            t.type = Token::Ident;
            t.text = m_s.mid(b, m_i - b);
            return true;
        }
        if (c.isDigit()) {
            int b = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == '.')) ++m_i;
            t.type = Token::Number;
            t.text = m_s.mid(b, m_i - b);
            return true;
        }
        if (c == '\'' || c == '"') {
            QChar q = c;
            // A string is closed only by the quote kind that opened it, and there is no escape.
            // For example, 'a"b' gives the text a"b.
            int b = ++m_i;
            while (m_i < m_s.size() && m_s[m_i] != q) ++m_i;
            if (m_i >= m_s.size()) { *error = QStringLiteral("не закрыта кавычка"); return false; }
            t.type = Token::String;
            t.text = m_s.mid(b, m_i - b);
            ++m_i;
            return true;
        }
        // The character is consumed before the switch, so the two-character operators below find
        // their second character at m_i.
        ++m_i;
        switch (c.unicode()) {
        case '.': t.type = Token::Dot; return true;
        case ',': t.type = Token::Comma; return true;
        // Square brackets count as parentheses, so [a] groups like (a).
        case '(': case '[': t.type = Token::LParen; return true;
        case ')': case ']': t.type = Token::RParen; return true;
        case '=': t.type = Token::Op; t.text = "="; return true;
        case '<':
            t.type = Token::Op;
            // A < followed by > or = forms <> or <=. For example, "a<=b" yields the Op "<=" and
            // leaves m_i on b.
            if (m_i < m_s.size() && (m_s[m_i] == '>' || m_s[m_i] == '=')) { t.text = QString("<") + m_s[m_i]; ++m_i; }
            else t.text = "<";
            return true;
        case '>':
            t.type = Token::Op;
            if (m_i < m_s.size() && m_s[m_i] == '=') { t.text = ">="; ++m_i; }
            else t.text = ">";
            return true;
        default:
            *error = QStringLiteral("непонятный знак \"%1\"").arg(c);
            return false;
        }
    }

private:
    // Only a reference is kept, so the text must outlive the Lexer. Here it is the argument of
    // ParseReportExpression, which outlives the parser.
    const QString &m_s;
    int m_i = 0;
};

class ExprParser {
public:
    ExprParser(const QString &s, QString *error) : m_lex(s), m_error(error) {}

    // Reads the first token, parses a whole Or expression and requires that nothing follows. For
    // example, "D.A x" fails at x.
    std::unique_ptr<ReportExpr> Parse()
    {
        if (!Advance()) return nullptr;
        auto e = Or();
        if (!e) return nullptr;
        if (m_tok.type != Token::End) return Fail(QStringLiteral("лишний текст после выражения"));
        return e;
    }

private:
    // Keeps only the first message: when an inner level has already failed, the messages of outer
    // levels are dropped.
    std::unique_ptr<ReportExpr> Fail(const QString &what)
    {
        if (m_error->isEmpty()) *m_error = what;
        return nullptr;
    }

    bool Advance() { return m_lex.Next(m_tok, m_error); }
    // Keywords match whatever their case, so AND, and and And are the same word.
    bool IsWord(const char *w) const { return m_tok.type == Token::Ident && m_tok.text.compare(w, Qt::CaseInsensitive) == 0; }

    std::unique_ptr<ReportExpr> Binary(ReportExpr::Kind kind, std::unique_ptr<ReportExpr> a, std::unique_ptr<ReportExpr> b)
    {
        auto e = std::make_unique<ReportExpr>();
        e->kind = kind;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    // Left-associative: "a or b or c" builds Or(Or(a, b), c).
    std::unique_ptr<ReportExpr> Or()
    {
        auto a = And();
        while (a && IsWord("or")) {
            if (!Advance()) return nullptr;
            auto b = And();
            if (!b) return nullptr;
            a = Binary(ReportExpr::Kind::Or, std::move(a), std::move(b));
        }
        return a;
    }

    std::unique_ptr<ReportExpr> And()
    {
        auto a = Not();
        while (a && IsWord("and")) {
            if (!Advance()) return nullptr;
            auto b = Not();
            if (!b) return nullptr;
            a = Binary(ReportExpr::Kind::And, std::move(a), std::move(b));
        }
        return a;
    }

    // Recursive, so "not not x" nests two Not nodes.
    std::unique_ptr<ReportExpr> Not()
    {
        if (IsWord("not")) {
            if (!Advance()) return nullptr;
            auto a = Not();
            if (!a) return nullptr;
            auto e = std::make_unique<ReportExpr>();
            e->kind = ReportExpr::Kind::Not;
            e->args.push_back(std::move(a));
            return e;
        }
        return Compare();
    }

    std::unique_ptr<ReportExpr> Compare()
    {
        auto a = Primary();
        // Without an operator, the primary stands alone. Comparisons do not chain: in "a = b = c"
        // the second = is left over, and Parse reports text after the expression.
        if (!a || m_tok.type != Token::Op) return a;
        static const std::pair<const char *, ReportExpr::Op> ops[] = {
            {"=", ReportExpr::Op::Eq}, {"<>", ReportExpr::Op::Ne}, {"<", ReportExpr::Op::Lt},
            {">", ReportExpr::Op::Gt}, {"<=", ReportExpr::Op::Le}, {">=", ReportExpr::Op::Ge}};
        ReportExpr::Op op = ReportExpr::Op::Eq;
        // The lexer yields exactly these six operator texts, so one entry always matches and the
        // initial Eq is only a starting value.
        for (const auto &[t, o] : ops)
            if (m_tok.text == t) op = o;
        if (!Advance()) return nullptr;
        auto b = Primary();
        if (!b) return nullptr;
        auto e = Binary(ReportExpr::Kind::Compare, std::move(a), std::move(b));
        e->op = op;
        return e;
    }

    // DataSet.FIELD
    bool FieldRef(ReportExpr &e)
    {
        // Fills dataSet and field and leaves the token after the field current. A quoted field
        // name is accepted, so a field whose name is not an identifier can be reached as D.'SOME
        // NAME'.
        if (m_tok.type != Token::Ident) { Fail(QStringLiteral("ожидается имя набора данных")); return false; }
        e.dataSet = m_tok.text;
        if (!Advance()) return false;
        if (m_tok.type != Token::Dot) { Fail(QStringLiteral("ожидается НАБОР.ПОЛЕ")); return false; }
        if (!Advance()) return false;
        if (m_tok.type != Token::Ident && m_tok.type != Token::String) { Fail(QStringLiteral("ожидается имя поля")); return false; }
        e.field = m_tok.text;
        return Advance();
    }

    std::unique_ptr<ReportExpr> Primary()
    {
        auto e = std::make_unique<ReportExpr>();
        switch (m_tok.type) {
        case Token::Number: {
            bool ok = false;
            // A number with a dot must pass Money::Parse and is then stored as a double. Without a
            // dot it must fit a 64-bit integer, and the text is rejected otherwise.
            if (m_tok.text.contains('.')) {
                auto m = Money::Parse(m_tok.text);
                ok = m.has_value();
                if (ok) e->literal = Value(m_tok.text.toDouble());
            } else {
                qlonglong v = m_tok.text.toLongLong(&ok);
                if (ok) e->literal = Value(int64_t(v));
            }
            if (!ok) return Fail(QStringLiteral("неверное число ") + m_tok.text);
            e->kind = ReportExpr::Kind::Literal;
            if (!Advance()) return nullptr;
            return e;
        }
        case Token::String:
            e->kind = ReportExpr::Kind::Literal;
            e->literal = Value(m_tok.text);
            if (!Advance()) return nullptr;
            return e;
        case Token::LParen: {
            if (!Advance()) return nullptr;
            auto inner = Or();
            if (!inner) return nullptr;
            if (m_tok.type != Token::RParen) return Fail(QStringLiteral("не закрыта скобка"));
            if (!Advance()) return nullptr;
            return inner;
        }
        case Token::Ident: break;
        default: return Fail(QStringLiteral("ожидается значение"));
        }
        // Reserved words are tried before field references. Any other identifier must be followed
        // by a dot and a field name.
        static const std::pair<const char *, ReportExpr::Kind> words[] = {
            {"Page", ReportExpr::Kind::Page}, {"TotalPages", ReportExpr::Kind::TotalPages},
            {"Date", ReportExpr::Kind::Date}, {"Line", ReportExpr::Kind::Line}};
        for (const auto &[w, k] : words) {
            if (IsWord(w)) {
                e->kind = k;
                if (!Advance()) return nullptr;
                return e;
            }
        }
        // SUM takes DataSet.FIELD, while COUNT takes only a data set name. Both need their closing
        // parenthesis or bracket.
        if (IsWord("SUM") || IsWord("COUNT")) {
            bool sum = IsWord("SUM");
            e->kind = sum ? ReportExpr::Kind::Sum : ReportExpr::Kind::Count;
            if (!Advance()) return nullptr;
            if (m_tok.type != Token::LParen) return Fail(QStringLiteral("ожидается ( после SUM или COUNT"));
            if (!Advance()) return nullptr;
            if (sum) {
                if (!FieldRef(*e)) return nullptr;
            } else {
                if (m_tok.type != Token::Ident) return Fail(QStringLiteral("ожидается имя набора данных"));
                e->dataSet = m_tok.text;
                if (!Advance()) return nullptr;
            }
            if (m_tok.type != Token::RParen) return Fail(QStringLiteral("не закрыта скобка"));
            if (!Advance()) return nullptr;
            return e;
        }
        e->kind = ReportExpr::Kind::Field;
        if (!FieldRef(*e)) return nullptr;
        return e;
    }

    Lexer m_lex;
    QString *m_error;
    Token m_tok;
};

} // namespace

// Searches the whole tree, so a TotalPages inside a comparison or a condition also marks the text
// for later substitution.
bool ReportExpr::UsesTotalPages() const
{
    if (kind == Kind::TotalPages) return true;
    for (const auto &a : args)
        if (a->UsesTotalPages()) return true;
    return false;
}

// A null error pointer is replaced by a local string, so the parser can always write through it.
// The string is cleared first, because Fail keeps a message only while the string is empty.
std::unique_ptr<ReportExpr> ParseReportExpression(const QString &text, QString *error)
{
    QString dummy;
    if (!error) error = &dummy;
    error->clear();
    // Blank text is an error here. The layout checks for blank conditions before calling and
    // treats them as absent.
    if (text.trimmed().isEmpty()) { *error = QStringLiteral("пустое выражение"); return nullptr; }
    return ExprParser(text, error).Parse();
}

// Numeric is tested on its raw scaled value, so 0.00 is false. A date is true only when valid, and
// any type not listed counts as true.
bool IsTrue(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null: return false;
    case Value::Type::Text: return !v.toString().isEmpty();
    case Value::Type::Integer: return v.toInt64() != 0;
    case Value::Type::Numeric: return std::get<Numeric>(v.raw()).value != 0;
    case Value::Type::Double: return v.toDouble() != 0;
    case Value::Type::Boolean: return v.toBool();
    case Value::Type::Date: return v.toDate().isValid();
    default: return true;
    }
}

Value EvaluateExpr(const ReportExpr &e, const ExprContext &ctx)
{
    switch (e.kind) {
    case ReportExpr::Kind::Field:
        // A field left unresolved at binding evaluates to NULL, so a template naming a missing
        // field still lays out.
        return e.source && e.fieldIndex >= 0 ? e.source->FieldValue(e.fieldIndex) : Value();
    case ReportExpr::Kind::Page: return Value(ctx.page);
    // The page count is not known yet, so a one-character marker is returned, and the layout
    // replaces it in the finished text.
    case ReportExpr::Kind::TotalPages: return Value(QString(QChar(TotalPagesMark)));
    case ReportExpr::Kind::Date: return Value(ctx.today);
    // The band's counter is read through a pointer, so the value is the one current at evaluation,
    // not at binding.
    case ReportExpr::Kind::Line: return Value(e.lineCounter ? *e.lineCounter : 0);
    case ReportExpr::Kind::Sum:
    case ReportExpr::Kind::Count:
        // The slot value comes from the context. Without aggregates, or for a node that got no
        // slot, COUNT gives 0 and SUM a zero Money.
        if (ctx.aggregates && e.slot >= 0 && e.slot < int(ctx.aggregates->size())) return (*ctx.aggregates)[size_t(e.slot)];
        return e.kind == ReportExpr::Kind::Count ? Value(0) : Value(Money());
    case ReportExpr::Kind::Literal: return e.literal;
    case ReportExpr::Kind::Compare: {
        Value a = EvaluateExpr(*e.args[0], ctx), b = EvaluateExpr(*e.args[1], ctx);
        // an empty field compares equal to an empty text and to zero, as users expect of blanks
        if (a.isNull() != b.isNull()) {
            const Value &other = a.isNull() ? b : a;
            bool blank = other.type() == Value::Type::Text ? other.toString().isEmpty() : IsZeroValue(other);
            if (e.op == ReportExpr::Op::Eq) return Value::FromBool(blank);
            if (e.op == ReportExpr::Op::Ne) return Value::FromBool(!blank);
        }
        // The sign of Value::Compare decides all six operators.
        int c = Value::Compare(a, b);
        bool r = false;
        switch (e.op) {
        case ReportExpr::Op::Eq: r = c == 0; break;
        case ReportExpr::Op::Ne: r = c != 0; break;
        case ReportExpr::Op::Lt: r = c < 0; break;
        case ReportExpr::Op::Gt: r = c > 0; break;
        case ReportExpr::Op::Le: r = c <= 0; break;
        case ReportExpr::Op::Ge: r = c >= 0; break;
        }
        return Value::FromBool(r);
    }
    case ReportExpr::Kind::And:
        // The C++ && and || short-circuit, so the right operand is not evaluated when the left one
        // decides.
        return Value::FromBool(IsTrue(EvaluateExpr(*e.args[0], ctx)) && IsTrue(EvaluateExpr(*e.args[1], ctx)));
    case ReportExpr::Kind::Or:
        return Value::FromBool(IsTrue(EvaluateExpr(*e.args[0], ctx)) || IsTrue(EvaluateExpr(*e.args[1], ctx)));
    case ReportExpr::Kind::Not:
        return Value::FromBool(!IsTrue(EvaluateExpr(*e.args[0], ctx)));
    }
    return {};
}
