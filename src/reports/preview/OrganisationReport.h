#pragma once
// A print of the session's organisation from a window's print button: builds the report by its
// registered name (reports/ReportRegistry) for today and shows the preview over `owner`.
#include <QString>

class DMVirmena;
class QWidget;

void PrintOrganisationReport(QWidget *owner, DMVirmena &dm, const QString &reportName);
