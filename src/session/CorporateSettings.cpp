/*
 * Loads the organisation's CORPORATE row, checks the text the user types for the rural percentage,
 * minimum wage and header, and writes the row back. Load keeps two copies of each editable column:
 * one that edits change, and one holding the value as read. Post makes the read copies equal to
 * the edited ones, and Cancel copies the read values back. The Set methods mark the object
 * modified only when the stored value actually changes, so Post does nothing after edits that
 * restore the same values.
 */
#include "session/CorporateSettings.h"
#include "db/Database.h"
#include "db/WriteScope.h"
#include <QLocale>
#include <cmath>

// Everything is reset first, so an organisation without a row leaves nothing behind from an
// earlier Load.
bool CorporateSettings::Load(Transaction &read, int organisationKey)
{
    *this = CorporateSettings();
    m_organisationKey = organisationKey;
    Statement st(read, QStringLiteral(
        "SELECT CORP_ID, DEP_ID_INTERNAL, CORP_COUNTRYVACANCY, CORP_PERCENTCOUNTRY, CORP_SHAPKASTAFF, "
        "CORP_ROUND_REDUCT, CORP_MROT FROM CORPORATE WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL"));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
    st.Open();
    if (st.Fetch()) {
        m_exists = true;
        m_countryVacancy = st.Get(QStringLiteral("CORP_COUNTRYVACANCY"));
        m_roundReduct = st.Get(QStringLiteral("CORP_ROUND_REDUCT"));
        m_readPercent = m_percent = st.Get(QStringLiteral("CORP_PERCENTCOUNTRY"));
        m_readHeader = m_header = st.Get(QStringLiteral("CORP_SHAPKASTAFF"));
        m_readMrot = m_mrot = st.Get(QStringLiteral("CORP_MROT"));
    }
    st.Close();
    return m_exists;
}

namespace {
// Builds the message for a field whose text is not a number, quoting the trimmed entry and the
// field's label.
QString NotANumber(const QString &text, const QString &field)
{
    return QStringLiteral("Значение \"%1\" не является числом. Введите в поле \"%2\" число, "
                          "например 25 или 12.5 (дробную часть можно отделить точкой или запятой).").arg(text.trimmed(), field);
}
}

std::optional<CorporateSettings::FieldError> CorporateSettings::SetPercentText(const QString &text)
{
    const QString t = text.trimmed();
    Value v;
    if (!t.isEmpty()) {
        bool ok = false;
        // A comma is accepted as the decimal separator by turning it into a dot before a C-locale
        // parse, so "12,5" gives 12.5 whatever the process locale is.
        double d = QLocale::c().toDouble(QString(t).replace(',', '.'), &ok);
        // Infinity and NaN are refused as well as text that does not parse.
        if (!ok || !std::isfinite(d))
            return FieldError{NotANumber(text, QStringLiteral("Процент повышения на селе")), QStringLiteral("CORP_PERCENTCOUNTRY")};
        // Empty text leaves v null, which clears the percentage.
        v = d;
    }
    if (!(v == m_percent)) {
        m_percent = v;
        m_modified = true;
    }
    return std::nullopt;
}

std::optional<CorporateSettings::FieldError> CorporateSettings::SetMinimumWageText(const QString &text)
{
    const QString t = text.trimmed();
    Value v;
    if (!t.isEmpty()) {
        std::optional<Money> m = Money::Parse(t);
        if (!m) return FieldError{NotANumber(text, QStringLiteral("МРОТ")), QStringLiteral("CORP_MROT")};
        // Negative amounts are refused; zero is allowed.
        if (*m < Money()) return FieldError{QStringLiteral("МРОТ не может быть отрицательным."), QStringLiteral("CORP_MROT")};
        v = m->RoundedTo2();
    }
    // compare as amounts: a value read as NUMERIC(18,2) and the same amount typed are equal
    const bool same = v.isNull() == m_mrot.isNull() && (v.isNull() || v.toMoney() == m_mrot.toMoney());
    if (!same) {
        m_mrot = v;
        m_modified = true;
    }
    return std::nullopt;
}

std::optional<CorporateSettings::FieldError> CorporateSettings::SetHeaderText(const QString &text)
{
    // The length is checked on the untrimmed text, and the header is stored untrimmed.
    if (text.size() > MaxHeaderLength)
        return FieldError{QStringLiteral("Шапка штатного расписания не может быть длиннее %1 символов.").arg(MaxHeaderLength),
                          QStringLiteral("CORP_SHAPKASTAFF")};
    const Value v = text.isEmpty() ? Value() : Value(text);
    if (!(v == m_header)) {
        m_header = v;
        m_modified = true;
    }
    return std::nullopt;
}

void CorporateSettings::Post(Transaction &write)
{
    // Without a row there is nothing to update, since the row is never inserted here.
    if (!m_exists || !m_modified) return;
    {
        // The scope block ends before the read copies change. If the update throws, they keep the
        // old values and m_modified stays true.
        WriteScope scope(write);
        ExecSql(write, QStringLiteral(
            "UPDATE CORPORATE SET CORP_COUNTRYVACANCY = :CORP_COUNTRYVACANCY, CORP_PERCENTCOUNTRY = :CORP_PERCENTCOUNTRY, "
            "CORP_SHAPKASTAFF = :CORP_SHAPKASTAFF, CORP_ROUND_REDUCT = :CORP_ROUND_REDUCT, CORP_MROT = :CORP_MROT "
            "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL"),
            {{QStringLiteral("CORP_COUNTRYVACANCY"), m_countryVacancy},
             {QStringLiteral("CORP_PERCENTCOUNTRY"), m_percent},
             {QStringLiteral("CORP_SHAPKASTAFF"), m_header},
             {QStringLiteral("CORP_ROUND_REDUCT"), m_roundReduct},
             {QStringLiteral("CORP_MROT"), m_mrot},
             {QStringLiteral("DEP_ID_INTERNAL"), m_organisationKey}});
        scope.Commit();
    }
    m_readPercent = m_percent;
    m_readHeader = m_header;
    m_readMrot = m_mrot;
    m_modified = false;
}

// Only the three editable columns are restored; the carried flags are never edited.
void CorporateSettings::Cancel()
{
    m_percent = m_readPercent;
    m_header = m_readHeader;
    m_mrot = m_readMrot;
    m_modified = false;
}
