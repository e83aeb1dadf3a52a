/*
 * Holds the registry's lookups and the steps the windows and the tool share. These choose a
 * template, run a builder inside one snapshot, and lay the template out over the data.
 * PrepareReport merges the loader's error and warnings into the prepared report.
 */
#include "reports/ReportRegistry.h"
#include "db/Database.h"
#include "db/SnapshotTransaction.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"
#include <algorithm>

void ReportRegistry::Register(ReportDefinition def)
{
    // Linear search; a second entry with the same name replaces the first in place and keeps its
    // position.
    for (auto &d : m_defs)
        if (d.name == def.name) { d = std::move(def); return; }
    m_defs.push_back(std::move(def));
}

const ReportDefinition *ReportRegistry::Find(const QString &name) const
{
    for (const auto &d : m_defs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

std::vector<const ReportDefinition *> ReportRegistry::All() const
{
    std::vector<const ReportDefinition *> out;
    for (const auto &d : m_defs) out.push_back(&d);
    // Pointers into m_defs; a later Register that appends may reallocate the vector and invalidate
    // them.
    std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->name < b->name; });
    return out;
}

QString ReportTemplateName(const ReportDefinition &def, const ReportParams &params)
{
    return def.templateFor ? def.templateFor(params) : def.templateName;
}

ReportDataSet BuildReportData(const ReportDefinition &def, Database &db, const ReportParams &params)
{
    ReportDataSet data;
    // one read-only snapshot: the whole report as of one moment while others commit
    SnapshotTransaction tr(db);
    def.build(tr, params, data);
    // The builder has filled the data set by this point; the commit only ends the read-only
    // snapshot.
    tr.Commit();
    return data;
}

PreparedReport PrepareReport(const ReportDefinition &def, const ReportDataSet &data, const ReportParams &params,
                             QStringList *problems)
{
    TemplateLoadResult loaded = LoadReportTemplate(ReportTemplatePath(ReportTemplateName(def, params)));
    LayoutOptions opt;
    opt.today = params.date;
    PreparedReport rep = LayoutReport(loaded.tpl, data, opt);
    // A template without a name or title takes the report's title for both.
    if (rep.name.isEmpty()) rep.name = def.title;
    if (rep.title.isEmpty()) rep.title = def.title;
    // A load error is placed ahead of the loader's other warnings.
    if (!loaded.error.isEmpty()) rep.warnings.prepend(loaded.error);
    rep.warnings += loaded.warnings;
    if (problems) *problems += rep.warnings;
    return rep;
}
