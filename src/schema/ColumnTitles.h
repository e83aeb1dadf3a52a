#pragma once
// The titles of the tables' columns as the windows show them, for messages that name a field
// outside its window (a row changed at another workstation). A column without a title here is
// named as it is.
#include <QString>

QString ColumnTitle(const QString &column);
