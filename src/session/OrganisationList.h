#pragma once
// DSetDep: the organisations of the database (DEPARTMENT rows with DEP_PARENT = 0), all
// fetched on open, with a current row. The login window moves the current row; the main
// window takes the session's organisation from it.
#include <QString>
#include <vector>

class Transaction;

struct OrganisationRow {
    int depId = 0;
    QString depDef;
    int depParent = 0;
    QString depDefFull;
    int depIdInternal = 0;
    QString depPassword;  // the stored form; empty when the organisation has no password
};

class OrganisationList {
public:
    // Reads every organisation row, by DEP_ID; the first one becomes current.
    void Open(Transaction &tr);
    void Close();
    bool IsOpen() const { return m_open; }

    const std::vector<OrganisationRow> &Rows() const { return m_rows; }
    int CurrentIndex() const { return m_current; }
    void SetCurrentIndex(int index);
    // The current row; null when the list is empty or closed.
    const OrganisationRow *Current() const;
    // Makes the row with that DEP_ID current; false (and no move) when there is none.
    bool Locate(int depId);

private:
    std::vector<OrganisationRow> m_rows;
    int m_current = -1;
    bool m_open = false;
};
