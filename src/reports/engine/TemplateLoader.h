#pragma once
// Reads a report template from our XML format (see Report/README.md).
#include "reports/engine/ReportTemplate.h"
#include <QString>
#include <QStringList>

struct TemplateLoadResult {
    ReportTemplate tpl;   // empty when the file is missing or cannot be read
    bool found = false;   // the file exists
    QString error;        // not empty when the file exists but is not a valid template
    QStringList warnings; // unknown elements or attributes, skipped
};

// The folder "Report" beside the program, else the installed one (ProgramDataPath).
QString ReportTemplateFolder();
// Path of a template by its name ("Department" -> <program folder>/Report/Department.xml).
QString ReportTemplatePath(const QString &templateName);

// How deep detail bands may nest in a template (real templates use two or three levels).
constexpr int MaxTemplateDataNesting = 32;

TemplateLoadResult LoadReportTemplate(const QString &path);
TemplateLoadResult ParseReportTemplate(const QByteArray &xml);
