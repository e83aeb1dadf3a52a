/*
 * Checks an employee card and a post assignment and returns the first rule that fails, as a
 * message plus the column to focus, or nullopt when all rules hold. Each check reads its row only
 * through the FieldOf callback, so a dataset row and a parsed file row are checked the same way.
 * The vacancy helpers round the filled rates to a millionth, both for the test and for the text
 * shown.
 */
#include "personnel/core/EmployeeChecks.h"
#include <QLocale>
#include <cmath>

namespace {
// The shortest decimal form with "." whatever the locale.
QString ShortNumber(double v)
{
    // Example: 0.75 gives "0.75" and 2.0 gives "2", with no trailing zeros.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
}

std::optional<CheckFailure> CheckEmployeeCard(const FieldOf &field)
{
    if (field(QStringLiteral("EMP_TAB")).isNull())
        return CheckFailure{QStringLiteral("Введите табельный номер"), QStringLiteral("EMP_TAB")};
    // A surname made only of blanks counts as missing.
    if (field(QStringLiteral("EMP_FNAME")).toString().trimmed().isEmpty())
        return CheckFailure{QStringLiteral("Введите фамилию"), QStringLiteral("EMP_FNAME")};
    return std::nullopt;
}

std::optional<CheckFailure> CheckAssignment(const FieldOf &field)
{
    if (field(QStringLiteral("DEP_ID")).isNull())
        return CheckFailure{QStringLiteral("Введите подразделение"), QStringLiteral("DEP_ID")};
    if (field(QStringLiteral("PROF_ID")).isNull())
        return CheckFailure{QStringLiteral("Введите должность"), QStringLiteral("PROF_ID")};
    const Value share = field(QStringLiteral("EMPS_QUANTRATE"));
    if (share.isNull())
        return CheckFailure{QStringLiteral("Введите объём работы по должности"), QStringLiteral("EMPS_QUANTRATE")};
    // Written as a negation so that zero, negative shares and a NaN share are all refused.
    if (!(share.toDouble() > 0))
        return CheckFailure{QStringLiteral("Объём работы по должности должен быть больше нуля"), QStringLiteral("EMPS_QUANTRATE")};
    const Value admitted = field(QStringLiteral("EMPS_DADM")), dismissed = field(QStringLiteral("EMPS_DDISM"));
    // Checked only when both dates are present; dismissal on the day of admission passes.
    if (!admitted.isNull() && !dismissed.isNull() && dismissed.toDate() < admitted.toDate())
        return CheckFailure{QStringLiteral("Дата увольнения не может быть раньше даты приема на работу (%1)")
                                .arg(admitted.toDate().toString(QStringLiteral("dd.MM.yyyy"))),
                            QStringLiteral("EMPS_DDISM")};
    return std::nullopt;
}

bool VacanciesExceeded(double vacancies, double filled)
{
    // Example: vacancies 2 and filled 2.0000004 round to 2.0, and 2 + 1e-9 < 2 is false, so there
    // is no warning; filled 2.25 gives a warning. The 1e-9 keeps equal totals from tripping on
    // float noise.
    return vacancies + 1e-9 < std::round(filled * 1e6) / 1e6;
}

QString VacanciesExceededText(double vacancies, double filled)
{
    // Shows the same rounded figure that VacanciesExceeded compares, so the text matches the
    // decision.
    return QStringLiteral("Превышение вакансий штатного расписания. Всего вакансий - ") + ShortNumber(vacancies)
           + QStringLiteral(". Заполнено - ") + ShortNumber(std::round(filled * 1e6) / 1e6)
           + QStringLiteral(".\nОсвободите ставку в штатном расписании (или добавьте её туда) либо исправьте "
                            "объём работы по должности.");
}
