#pragma once
// The department tree of one organisation as the staff schedule window shows it, read with one
// statement: siblings in the order of their tree text, walked depth first, the organisation row
// itself left out. The prints and lists of the staff schedule walk it instead of moving the
// window's own tree.
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

class Transaction;

struct StaffTreeNode {
    int64_t id = 0;
    QString text;   // the tree text: code, a blank and the name
    int level = 1;  // 1 for departments directly under the organisation
    int branchEnd = 0;  // the node's branch is walk positions [its own .. branchEnd)
    bool hasChildren = false;
};

class StaffTree {
public:
    // Reads the tree of the organisation (one statement).
    void Read(Transaction &tr, int organisationKey);

    // Every department below the organisation, parents before children, siblings by tree text.
    const std::vector<StaffTreeNode> &Walk() const { return m_walk; }
    // Walk position of a department; -1 when it is not in the walk (the organisation row itself).
    int PositionOf(int64_t depId) const;
    QString OrganisationName() const { return m_orgName; }

private:
    std::vector<StaffTreeNode> m_walk;
    std::unordered_map<int64_t, int> m_position;
    QString m_orgName;
};

// The select of the tree text (DEP_ID, DEP_PARENT, DEP_TEXT), as the staff schedule window reads it.
const char *StaffTreeSql();
