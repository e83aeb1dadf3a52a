/*
 * Loads the top-level DEPARTMENT rows into memory in DEP_ID order and keeps the index of the
 * current one, which is -1 when there is none. Current and SetCurrentIndex check the index against
 * the row count.
 */
#include "session/OrganisationList.h"
#include "db/Database.h"

void OrganisationList::Open(Transaction &tr)
{
    // Clears the previous rows, so a second Open does not append to them.
    Close();
    Statement st(tr, QStringLiteral(
        "SELECT DEP_ID, DEP_DEF, DEP_PARENT, DEP_DEF_FULL, DEP_ID_INTERNAL, DEP_PASSWORD "
        "FROM DEPARTMENT WHERE DEP_PARENT = 0 ORDER BY DEP_ID"));
    st.Open();
    while (st.Fetch()) {
        OrganisationRow r;
        r.depId = st.Get(0).toInt();
        r.depDef = st.Get(1).toString();
        r.depParent = st.Get(2).toInt();
        r.depDefFull = st.Get(3).toString();
        r.depIdInternal = st.Get(4).toInt();
        r.depPassword = st.Get(5).toString();
        m_rows.push_back(std::move(r));
    }
    st.Close();
    m_open = true;
    m_current = m_rows.empty() ? -1 : 0;
}

void OrganisationList::Close()
{
    m_rows.clear();
    m_current = -1;
    m_open = false;
}

void OrganisationList::SetCurrentIndex(int index)
{
    // An out-of-range index is ignored and the current row stays where it was.
    if (index >= 0 && index < int(m_rows.size())) m_current = index;
}

const OrganisationRow *OrganisationList::Current() const
{
    return m_current >= 0 && m_current < int(m_rows.size()) ? &m_rows[m_current] : nullptr;
}

bool OrganisationList::Locate(int depId)
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].depId == depId) {
            m_current = int(i);
            return true;
        }
    }
    return false;
}
