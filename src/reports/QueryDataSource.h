#pragma once
// Report data sets read straight from a query into a staging table: the column aliases of the
// select list become the field names, the columns' types the field types.
#include "db/Value.h"
#include "reports/engine/ReportDataSource.h"
#include <map>

class Transaction;

ReportDataSource *AddQueryDataSource(ReportDataSet &out, const QString &name, Transaction &tr, const QString &sql,
                                     const std::map<QString, Value> &params = {});
