#pragma once
// The filter row under a grid's titles: one box per column, kept here so that the two
// headers of a grid with frozen columns show the same conditions. Text, number and date
// columns take a typed condition; look-up, pick-list and check columns a value chosen from a
// drop-down. What a condition means is GridModel::CompileFilter's business.
#include "ui/GridModel.h"
#include <QComboBox>
#include <QObject>
#include <vector>

class FilterRow : public QObject {
    Q_OBJECT

public:
    explicit FilterRow(QObject *parent = nullptr) : QObject(parent) {}

    void Resize(int columns) { m_entries.resize(columns); }
    const std::vector<GridFilterEntry> &Entries() const { return m_entries; }
    const GridFilterEntry &Entry(int c) const { return m_entries[c]; }
    void SetText(int c, const QString &text);
    void SetKey(int c, const Value &key);
    void Clear();
    bool IsEmpty() const;

signals:
    void changed(int column);  // a box was changed (by the user or by code)
    void cleared();

private:
    std::vector<GridFilterEntry> m_entries;
};

// The drop-down of a look-up, pick-list or check column in the filter row. Its first line is
// empty (no condition); a look-up list is read again from its source every time it opens, so
// it always offers the current rows.
class FilterCombo : public QComboBox {
    Q_OBJECT

public:
    FilterCombo(const GridModel &model, int column, QWidget *parent = nullptr);
    void Fill();
    void SelectKey(const Value &key);
    Value CurrentKey() const;
    void showPopup() override;

private:
    const GridModel &m_model;
    int m_column;
    std::vector<Value> m_keys;  // per item; NULL for the empty line
};
