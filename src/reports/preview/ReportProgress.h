#pragma once
// Building a report's data with the progress dialog of long work: the windows repaint and the
// user can cancel (nothing is lost: the data were only being read).
#include "reports/ReportRegistry.h"

class QWidget;
class Database;

// False when the user cancelled.
bool BuildReportDataShown(QWidget *parent, const ReportDefinition &def, Database &db, const ReportParams &params,
                          ReportDataSet &out);
