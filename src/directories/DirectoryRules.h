#pragma once
// The rules of the reference directories, without their windows: what each directory checks
// before a row is saved (the message and the column that gets the focus), what it fills in,
// which rows it locks, the span rules of the seniority groups and the rules of the department
// tree. The windows show the messages and move the focus; tests call these directly.
#include "db/DataSet.h"
#include <QString>
#include <functional>
#include <optional>

// A row's fields by column name (a data set's current row, or a test's values).
using FieldReader = std::function<Value(const QString &column)>;
FieldReader FieldsOf(const DataSet &data);

// NULL, or a text of blanks only.
bool IsBlank(const Value &v);

// --- simple directories --------------------------------------------------------------------------
// Each check returns the first refusal in the directory's order, or nothing.
std::optional<CheckFailure> CheckPKG(const FieldReader &row);
std::optional<CheckFailure> CheckCategory(const FieldReader &row);
// A qualification level or category without its name, a grade without its number: refused.
std::optional<CheckFailure> CheckQualificLevel(const FieldReader &row);
std::optional<CheckFailure> CheckQualificCat(const FieldReader &row);
std::optional<CheckFailure> CheckETKS(const FieldReader &row);
std::optional<CheckFailure> CheckGradeCoeff(const FieldReader &row);
std::optional<CheckFailure> CheckCommission(const FieldReader &row);
// The payment kinds name no column: their messages leave the focus where it is.
std::optional<CheckFailure> CheckStimulate(const FieldReader &row);

// The fill-ins before a save: an empty short name takes the full one.
void FillShortName(DataSet &data, const QString &shortColumn, const QString &fullColumn);

// Categories 1, 2 and 3 are fixed: they can be neither edited nor deleted.
bool IsLockedCategory(const Value &catId);
inline const QString CategoryEditRefused = QStringLiteral("Редактирование данной категории недопустимо!");
inline const QString CategoryDeleteRefused = QStringLiteral("Удаление данной категории недопустимо!");

// --- seniority groups ----------------------------------------------------------------------------
// The checks of a group in the seniority-group window, in order: both ends given, the end not
// before the beginning, a percentage; then the overlap with the other groups of the type.
std::optional<CheckFailure> CheckStageSpan(const FieldReader &row);
// How many other groups of the type share a year with the span [begin, end] (ends included):
// groups holding its first year, groups holding its last year, groups lying inside it. The row
// itself (`stageId`, NULL for a row never saved) is left out.
int CountStageOverlaps(Transaction &read, const Value &typeId, const Value &stageId, int begin, int end);
// Both together, as the window runs them before a save.
std::optional<CheckFailure> CheckStageGroup(Transaction &read, const Value &typeId, const FieldReader &row);

// --- professions ---------------------------------------------------------------------------------
// "Сохранить" of the profession editor: the group first, then the full name.
std::optional<CheckFailure> CheckProfession(const FieldReader &row);

// --- department tree -----------------------------------------------------------------------------
// "Сохранить" of the department editor: an empty full name only moves the focus (no message).
std::optional<CheckFailure> CheckDepartmentEditor(const FieldReader &row);
// A department beside the current one: never beside the organisation (parent 0) or a row
// without a parent.
bool CanAddSibling(const Value &currentParent);
// The organisation row is neither edited nor deleted nor chosen in the directory.
bool IsOrganisationRow(const Value &parent);
// The parent of a subordinate department on the tree page: the current row, or 0 without one.
Value ChildParentOnTree(const Value &currentKey);
// The same on the tree-grid page, whose rows are the departments only: under the current row;
// with no current row (an organisation without departments) under the organisation row itself,
// never a second row with parent 0.
Value ChildParentOnGrid(const Value &currentKey, const Value &organisationRowKey);
// The message refusing to delete a department that still has departments under it.
QString DeleteWithChildrenRefused(const QString &name);
inline const QString RootChoiceRefused = QStringLiteral("Недопустим выбор подразделения верхнего уровня!!!");
// The key of the organisation's own row (parent 0); NULL when the organisation has none.
Value OrganisationRowKey(Transaction &read, int organisationKey);

// The confirmation of a delete: the beginning, then the name between double quotes.
QString DeleteQuestion(const QString &beginning, const QString &name);
