#pragma once
// Lays a report out in a thread of its own and hands its pages over as they are done, so that
// the preview shows the first page at once and stays responsive while the rest is laid out.
#include "reports/engine/PreparedReport.h"
#include "reports/engine/ReportDataSource.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/ReportTemplate.h"
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LayoutJob {
public:
    // Starts the layout at once. The data sets must stay alive and untouched by anyone else
    // until Wait() has returned or the job is destroyed: the layout moves their current rows.
    // `pagesWaiting` is called on the layout's thread whenever pages wait to be taken after
    // none did (at most once until the next Take); it must only post a notice elsewhere.
    LayoutJob(std::shared_ptr<const ReportTemplate> tpl, const ReportDataSet &data, LayoutOptions options = {},
              std::function<void()> pagesWaiting = {});
    ~LayoutJob();  // stops the layout and waits for its thread
    LayoutJob(const LayoutJob &) = delete;
    LayoutJob &operator=(const LayoutJob &) = delete;

    const QString &Name() const { return m_tpl->name; }
    PageSetup Page() const { return m_options.page.value_or(m_tpl->page); }

    // Moves the pages done since the last call to the end of `report` (the first pages also
    // bring the report's styles). Once the layout has ended and every page is taken, it fills in
    // the page count, the outline and the warnings and returns true; from then on the report is
    // complete and later calls change nothing.
    bool Take(PreparedReport &report);
    // Waits until every page is laid out.
    void Wait();
    // Stops the layout at the next page.
    void Cancel() { m_cancel = true; }
    bool Finished() const;

private:
    void Run(const ReportDataSet &data);

    std::shared_ptr<const ReportTemplate> m_tpl;
    LayoutOptions m_options;
    std::function<void()> m_pagesWaiting;
    std::atomic<bool> m_cancel{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<ObjectStyle> m_styles;     // given with the first pages
    std::vector<PreparedPage> m_waiting;   // done, not yet taken
    int m_pagesDone = 0;
    bool m_finished = false;
    bool m_stylesGiven = false;
    bool m_completed = false;              // the taker has the whole report
    PreparedReport m_result;               // the report's head once finished (no pages)
    std::thread m_thread;
};
