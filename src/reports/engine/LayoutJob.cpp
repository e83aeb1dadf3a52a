/*
 * Runs LayoutReport on its own thread and passes finished pages to the taker through a queue
 * guarded by a mutex. Each page is pushed from the pageDone callback, and pagesWaiting fires when
 * the queue turns non-empty. The taker calls Take repeatedly with the same report. After the
 * layout ends, Take fills in the page count, outline and warnings.
 */
#include "reports/engine/LayoutJob.h"

LayoutJob::LayoutJob(std::shared_ptr<const ReportTemplate> tpl, const ReportDataSet &data, LayoutOptions options,
                     std::function<void()> pagesWaiting)
    : m_tpl(std::move(tpl)), m_options(std::move(options)), m_pagesWaiting(std::move(pagesWaiting))
{
    // The thread starts in the body, after every member is initialised. data is captured by
    // reference.
    m_thread = std::thread([this, &data] { Run(data); });
}

LayoutJob::~LayoutJob()
{
    // Cancelling first makes the layout stop at its next page, so the join does not wait for the
    // whole report.
    Cancel();
    if (m_thread.joinable()) m_thread.join();
}

void LayoutJob::Run(const ReportDataSet &data)
{
    LayoutOptions opt = m_options;
    opt.cancel = &m_cancel;
    // The notice is sent only when the queue was empty before this page, because Take drains the
    // whole queue. That gives one notice per batch.
    opt.pageDone = [this](const PreparedReport &report, PreparedPage &&page) {
        bool notify = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_pagesDone == 0) m_styles = report.styles;
            ++m_pagesDone;
            notify = m_waiting.empty();
            m_waiting.push_back(std::move(page));
        }
        if (notify && m_pagesWaiting) m_pagesWaiting();
    };
    PreparedReport head = LayoutReport(*m_tpl, data, opt);
    {
        std::lock_guard lock(m_mutex);
        // A report that produced no page still gets its styles, taken from the returned head.
        if (m_pagesDone == 0) m_styles = head.styles;
        m_result = std::move(head);
        m_finished = true;
    }
    m_done.notify_all();
    // This is called even with an empty queue, so the taker learns that the layout ended.
    if (m_pagesWaiting) m_pagesWaiting();
}

bool LayoutJob::Finished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

void LayoutJob::Wait()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_finished; });
}

bool LayoutJob::Take(PreparedReport &report)
{
    std::vector<PreparedPage> pages;
    bool finished = false;
    {
        std::lock_guard lock(m_mutex);
        // Once the report is complete, later calls return true and leave it untouched.
        if (m_completed) return true;
        if (!m_stylesGiven && (m_pagesDone > 0 || m_finished)) {
            report.name = m_tpl->name;
            report.title = m_tpl->title;
            report.page = Page();
            report.styles = m_styles;
            m_stylesGiven = true;
        }
        pages.swap(m_waiting);
        finished = m_finished;
        // m_completed is set under the lock, so only this call runs the final steps below.
        if (finished) m_completed = true;
    }
    report.pages.reserve(report.pages.size() + pages.size());
    for (auto &p : pages) report.pages.push_back(std::move(p));
    if (!finished) return false;
    const int count = report.PageCount();
    // Every page, including pages from earlier calls, gets the final count. That is why the same
    // report object must be passed each time.
    for (auto &p : report.pages) FillPageCount(p, count);
    // m_result is read outside the lock; it is no longer written once m_finished is set.
    report.outline = std::move(m_result.outline);
    report.warnings += m_result.warnings;
    return true;
}
