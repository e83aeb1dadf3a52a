#pragma once
// A table model over one data set of the staff schedule: the given columns, money with two
// decimals, flags as check boxes, typed entries through the schedule's rules.
#include "staff/StaffSchedule.h"
#include <QAbstractTableModel>
#include <functional>

class StaffGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Enter = std::function<std::optional<CheckFailure>(const QString &field, const QString &text)>;
    StaffGridModel(DataSet &set, std::vector<StaffColumn> columns, Enter enter, QObject *parent = nullptr);
    ~StaffGridModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString Field(int column) const;
    int ColumnOf(const QString &field) const;
    void SetReadOnly(const QString &field) { m_readOnly.push_back(field); }

    // Refusals of typed entries go here (the window shows them).
    std::function<void(const CheckFailure &)> onRefused;

private:
    DataSet &m_set;
    std::vector<StaffColumn> m_columns;
    std::vector<QString> m_readOnly;
    Enter m_enter;
    int m_listener = 0;
};
