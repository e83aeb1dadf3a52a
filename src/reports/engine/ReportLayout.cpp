/*
 * Lays a report template out over its data sets into prepared pages. LayoutReport runs a one-shot
 * Layout. Bind first parses every text and condition, resolves data set and field names, and gives
 * each SUM and COUNT an aggregate slot tied to the scope that resets it. Run then walks the master
 * data bands through RunData, which nests groups and detail bands and places bands top-down
 * through PlaceBands. Page position, page number, repeating headers, outline nesting and the
 * keep-together mark are shared state, so each page goes StartPage, placements, FinishPage. Page
 * counts are filled in at the end, or by FillPageCount for pages handed out one at a time.
 */
#include "reports/engine/ReportLayout.h"
#include "reports/engine/DisplayFormat.h"
#include "reports/engine/ReportExpression.h"
#include "reports/engine/TextLayout.h"
#include <QHash>
#include <cmath>
#include <memory>
#include <span>

namespace {

// Tolerance for comparing heights and positions, so rounding in text measurement does not force an
// extra page break.
constexpr double Eps = 1e-6;

// One piece of an object's text: a literal when expr is null, otherwise an expression whose value
// is formatted in place.
struct TextPart {
    QString literal;
    std::unique_ptr<ReportExpr> expr;
};

// styles[v] is indexed by the bold bit (1) ORed with the italic bit (2), so Measure can pick the
// face from boldIf and italicIf alone.
struct BoundObject {
    const TemplateObject *tpl = nullptr;
    std::vector<TextPart> parts;
    bool usesTotalPages = false;
    std::unique_ptr<ReportExpr> visibleIf, boldIf, italicIf, indent;
    uint16_t styles[4] = {0, 0, 0, 0};  // plain, bold, italic, bold italic
    bool canGrow = false, growToBottom = false;
};

struct BoundBand {
    const TemplateBand *tpl = nullptr;
    std::vector<BoundObject> objects;
    std::unique_ptr<ReportExpr> visibleIf;
    std::vector<TextPart> outline;  // empty: the band adds no outline entry
};

struct BoundGroup {
    std::unique_ptr<ReportExpr> condition;
    std::unique_ptr<BoundBand> header, footer;
    std::vector<int> aggSlots;  // aggregates counted from the start of the group
    Value current;
    size_t outlineMark = 0;     // outline nesting to return to when the group ends
};

struct BoundData {
    const TemplateDataBand *tpl = nullptr;
    ReportDataSource *source = nullptr;
    int masterField = -1, detailField = -1;
    std::unique_ptr<BoundBand> header, footer;
    std::vector<std::unique_ptr<BoundBand>> rowBands;  // the row band and the further ones
    std::vector<BoundGroup> groups;
    std::vector<std::unique_ptr<BoundData>> details;
    std::vector<int> runSlots;   // aggregates counted from the start of the band's run
    std::vector<int> addSlots;   // aggregates that count this band's rows
    QHash<QString, std::vector<int>> rowsByKey;  // detail bands: rows of each master key
    int line = 0;
};

// Running state of one SUM or COUNT. Exact amounts add up in money and doubles in real. Once any
// double is seen, the result becomes a double of both.
struct AggregateSlot {
    ReportDataSource *source = nullptr;
    int field = -1;
    bool count = false;
    Money money;
    double real = 0;
    bool anyReal = false;
    int scale = 0;  // decimal places of the values summed: a sum prints like its column
    int64_t rows = 0;
};

// Where the aggregates of a band are reset.
enum class Scope { Report, Page, Run, Group };

QString KeyText(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null: return {};
    case Value::Type::Integer: case Value::Type::Numeric: case Value::Type::Double: case Value::Type::Boolean:
        return QString::number(v.toDouble(), 'g', 17);
    default: return "t" + v.toString();
    }
}

class Layout {
public:
    // m_page is the page setup of this run: the override from the options when given, else the
    // template's own.
    Layout(const ReportTemplate &tpl, const ReportDataSet &data, const LayoutOptions &opt)
        : m_tpl(tpl), m_data(data), m_opt(opt), m_page(opt.page.value_or(tpl.page))
    {
        m_ctx.today = opt.today;
        m_ctx.aggregates = &m_aggValues;
    }

    // The current row of every source is saved first and restored both after a normal run and
    // after cancellation, because laying out moves each source's current row.
    PreparedReport Run()
    {
        m_out.name = m_tpl.name;
        m_out.title = m_tpl.title;
        m_out.date = m_ctx.today;
        m_out.page = m_page;
        // An empty template gives a report with its name, title, date and page setup but no pages.
        if (m_tpl.IsEmpty()) return std::move(m_out);
        std::vector<std::pair<ReportDataSource *, int>> savedRows;
        for (const auto &s : m_data.All()) savedRows.emplace_back(s.get(), s->Row());

        try {
            Bind();
            StartPage();
            for (auto &d : m_masters) RunData(*d, nullptr);
            if (m_summary) PlaceBand(*m_summary);
            FinishPage();
        } catch (const Cancelled &) {
            for (auto [s, r] : savedRows) s->SetRow(r);
            // With pageDone, pages have already been handed to the callback, and whatever is still
            // held is cleared, so a cancelled run returns no pages.
            if (m_opt.pageDone) m_out.pages.clear();
            return std::move(m_out);
        }

        // m_pageNo now equals the number of pages made, for example 3 after three calls to
        // StartPage.
        const QString total = QString::number(m_pageNo);
        // Streamed pages are no longer held here, so their markers are left for the receiver, for
        // example to fill with FillPageCount.
        if (!m_opt.pageDone) {
            for (auto [p, o] : m_totalPagesObjects) {
                auto &obj = m_out.pages[size_t(p)].objects[size_t(o)];
                obj.text.replace(QChar(TotalPagesMark), total);
            }
        }
        // Outline entries are always kept, so their markers are replaced in both modes.
        for (auto &e : m_out.outline) e.text.replace(QChar(TotalPagesMark), total);
        for (auto [s, r] : savedRows) s->SetRow(r);
        return std::move(m_out);
    }

private:
    struct Cancelled {};

    // ---- binding -------------------------------------------------------------------------

    // A problem of the template, named with the line of the element being bound.
    void Warn(const QString &problem)
    {
        // Messages are deduplicated, so a problem repeated on one template line is reported once.
        const QString w = m_line > 0 ? QStringLiteral("строка %1: %2").arg(m_line).arg(problem) : problem;
        if (!m_out.warnings.contains(w)) m_out.warnings << w;
    }

    ReportDataSource *Source(const QString &name)
    {
        auto *s = m_data.Find(name);
        if (!s) Warn(QStringLiteral("нет набора данных %1").arg(name));
        return s;
    }

    // Resolves names in an expression; SUM and COUNT get a slot of the given scope.
    void BindExpr(ReportExpr &e, Scope scope, std::vector<int> *scopeSlots, BoundData *data)
    {
        // Fills in source, fieldIndex, the line counter and slot in place. A missing data set or
        // field only warns, and the node then evaluates to NULL or zero. Each SUM or COUNT gets a
        // new slot, even when it matches another, starting at 0. Page-scope slots go to
        // m_pageSlots, which StartPage resets; others go to scopeSlots. Report scope passes none,
        // so its slots are never reset.
        switch (e.kind) {
        case ReportExpr::Kind::Field:
        case ReportExpr::Kind::Sum:
            e.source = Source(e.dataSet);
            if (e.source) {
                e.fieldIndex = e.source->FieldIndex(e.field);
                if (e.fieldIndex < 0) Warn(QStringLiteral("нет поля %1.%2").arg(e.dataSet, e.field));
            }
            break;
        case ReportExpr::Kind::Count:
            e.source = Source(e.dataSet);
            break;
        case ReportExpr::Kind::Line:
            // Line binds to the counter of the enclosing data band. Outside a data band it stays
            // null and evaluates to 0.
            e.lineCounter = data ? &data->line : nullptr;
            break;
        default: break;
        }
        // A COUNT or SUM whose data set is missing gets no slot, so it evaluates to 0 or zero
        // Money.
        if ((e.kind == ReportExpr::Kind::Sum || e.kind == ReportExpr::Kind::Count) && e.source) {
            AggregateSlot s;
            s.source = e.source;
            s.field = e.fieldIndex;
            s.count = e.kind == ReportExpr::Kind::Count;
            e.slot = int(m_slots.size());
            m_slots.push_back(s);
            m_aggValues.push_back(Value(int64_t(0)));
            if (scope == Scope::Page) m_pageSlots.push_back(e.slot);
            else if (scopeSlots) scopeSlots->push_back(e.slot);
        }
        for (auto &a : e.args) BindExpr(*a, scope, scopeSlots, data);
    }

    std::unique_ptr<ReportExpr> Condition(const QString &text, Scope scope, std::vector<int> *aggSlots, BoundData *data)
    {
        // A blank condition means none, and Visible treats a null condition as always shown.
        if (text.trimmed().isEmpty()) return nullptr;
        QString err;
        auto e = ParseReportExpression(text, &err);
        if (!e) {
            Warn(QStringLiteral("ошибка в условии \"%1\": %2").arg(text, err));
            return nullptr;
        }
        BindExpr(*e, scope, aggSlots, data);
        return e;
    }

    void BindText(BoundObject &b, const QString &text, Scope scope, std::vector<int> *aggSlots, BoundData *data)
    {
        BindParts(b.parts, b.usesTotalPages, text, scope, aggSlots, data);
    }

    void BindParts(std::vector<TextPart> &parts, bool &usesTotalPages, const QString &text, Scope scope,
                   std::vector<int> *aggSlots, BoundData *data)
    {
        // Splits text into literal and expression parts, matching brackets with nesting. For
        // example, "Total [SUM(D.X)] of [COUNT(D)]" gives literal, expression, literal,
        // expression. Literals next to each other merge into one part.
        int i = 0;
        const int n = int(text.size());
        QString literal;
        while (i < n) {
            if (text[i] != '[') { literal += text[i++]; continue; }
            // the expression runs to the matching bracket
            int depth = 0, j = i;
            for (; j < n; ++j) {
                if (text[j] == '[') ++depth;
                else if (text[j] == ']' && --depth == 0) break;
            }
            // An unclosed [ and everything after it are kept as literal text.
            if (j >= n) { literal += text.mid(i); break; }
            QString inner = text.mid(i + 1, j - i - 1);
            QString err;
            auto e = ParseReportExpression(inner, &err);
            if (!e) {
                Warn(QStringLiteral("ошибка в выражении [%1]: %2").arg(inner, err));
                // An expression that does not parse is kept in the output as written, brackets
                // included, after a warning.
                literal += text.mid(i, j - i + 1);
            } else {
                BindExpr(*e, scope, aggSlots, data);
                if (e->UsesTotalPages()) usesTotalPages = true;
                if (!literal.isEmpty()) parts.push_back({literal, nullptr});
                literal.clear();
                parts.push_back({QString(), std::move(e)});
            }
            i = j + 1;
        }
        if (!literal.isEmpty()) parts.push_back({literal, nullptr});
    }

    std::unique_ptr<BoundBand> BindBand(const TemplateBand *t, Scope scope, std::vector<int> *aggSlots, BoundData *data)
    {
        if (!t) return nullptr;
        auto b = std::make_unique<BoundBand>();
        b->tpl = t;
        // m_line is set to the band and then to each object, so warnings name the template line of
        // the element being bound.
        m_line = t->line;
        b->visibleIf = Condition(t->visibleIf, scope, aggSlots, data);
        bool outlineUsesTotalPages = false;
        BindParts(b->outline, outlineUsesTotalPages, t->outline, scope, aggSlots, data);
        for (const auto &o : t->objects) {
            BoundObject bo;
            bo.tpl = &o;
            m_line = o.line;
            if (o.kind == TemplateObject::Kind::Text) BindText(bo, o.text, scope, aggSlots, data);
            bo.visibleIf = Condition(o.visibleIf, scope, aggSlots, data);
            bo.boldIf = Condition(o.boldIf, scope, aggSlots, data);
            bo.italicIf = Condition(o.italicIf, scope, aggSlots, data);
            bo.indent = Condition(o.indent, scope, aggSlots, data);
            // Registers the plain, bold, italic and bold italic variants of the object's style at
            // binding, so Measure only picks an index.
            for (int v = 0; v < 4; ++v) {
                ObjectStyle s = o.style;
                if (v & 1) s.bold = true;
                if (v & 2) s.italic = true;
                bo.styles[v] = m_out.AddStyle(s);
            }
            // Only text objects grow. canGrow defaults to the band's stretch setting.
            bo.canGrow = o.kind == TemplateObject::Kind::Text && o.canGrow.value_or(t->stretch);
            // In a stretching band, growToBottom defaults to on for objects whose bottom lies
            // within 0.01 of the band's bottom.
            bo.growToBottom = o.growToBottom.value_or(t->stretch && o.rect.bottom() >= t->height - 0.01);
            b->objects.push_back(std::move(bo));
        }
        return b;
    }

    std::unique_ptr<BoundData> BindData(const TemplateDataBand &t, ReportDataSource *master)
    {
        // Binds one data band and, recursively, its detail bands. master is the source of the
        // enclosing band and is null for top-level bands.
        auto d = std::make_unique<BoundData>();
        d->tpl = &t;
        m_line = t.line;
        d->source = Source(t.dataSet);
        BoundData *dp = d.get();
        // Aggregates in the row bands, header and footer all reset when a run of this band begins.
        d->rowBands.push_back(BindBand(&t.row, Scope::Run, &d->runSlots, dp));
        for (const auto &extra : t.moreRows) d->rowBands.push_back(BindBand(&extra, Scope::Run, &d->runSlots, dp));
        d->header = BindBand(t.header ? &*t.header : nullptr, Scope::Run, &d->runSlots, dp);
        d->footer = BindBand(t.footer ? &*t.footer : nullptr, Scope::Run, &d->runSlots, dp);
        for (const auto &g : t.groups) {
            m_line = t.line;
            BoundGroup bg;
            bg.condition = Condition(g.condition, Scope::Group, &bg.aggSlots, dp);
            // A group whose condition is blank or fails to parse is dropped together with its
            // header and footer.
            if (!bg.condition) continue;
            bg.header = BindBand(g.header ? &*g.header : nullptr, Scope::Group, &bg.aggSlots, dp);
            bg.footer = BindBand(g.footer ? &*g.footer : nullptr, Scope::Group, &bg.aggSlots, dp);
            d->groups.push_back(std::move(bg));
        }
        m_line = t.line;
        if (master && d->source) {
            d->masterField = master->FieldIndex(t.masterField);
            d->detailField = d->source->FieldIndex(t.detailField);
            if (d->masterField < 0) Warn(QStringLiteral("нет поля %1.%2").arg(master->Name(), t.masterField));
            if (d->detailField < 0) Warn(QStringLiteral("нет поля %1.%2").arg(d->source->Name(), t.detailField));
            if (d->masterField >= 0 && d->detailField >= 0) {
                int saved = d->source->Row();
                // Each row is filed under the key of its join field once here, so each master row
                // finds its detail rows with one hash lookup. Rows with a NULL key are left out
                // and never print as details.
                for (int r = 0; r < d->source->RowCount(); ++r) {
                    d->source->SetRow(r);
                    QString key = KeyText(d->source->FieldValue(d->detailField));
                    if (!key.isEmpty()) d->rowsByKey[key].push_back(r);
                }
                d->source->SetRow(saved);
            }
        }
        // Details are bound before this band is added to m_allData, so a detail band is listed
        // ahead of its master.
        for (const auto &dt : t.details) d->details.push_back(BindData(dt, d->source));
        m_allData.push_back(dp);
        return d;
    }

    void Bind()
    {
        m_title = BindBand(m_tpl.reportTitle ? &*m_tpl.reportTitle : nullptr, Scope::Report, nullptr, nullptr);
        m_pageHeader = BindBand(m_tpl.pageHeader ? &*m_tpl.pageHeader : nullptr, Scope::Page, nullptr, nullptr);
        m_columnHeader = BindBand(m_tpl.columnHeader ? &*m_tpl.columnHeader : nullptr, Scope::Page, nullptr, nullptr);
        m_pageFooter = BindBand(m_tpl.pageFooter ? &*m_tpl.pageFooter : nullptr, Scope::Page, nullptr, nullptr);
        m_summary = BindBand(m_tpl.reportSummary ? &*m_tpl.reportSummary : nullptr, Scope::Report, nullptr, nullptr);
        // Every data band is bound before addSlots is built below. A slot made anywhere, such as a
        // SUM in the summary, must count the rows of whichever band walks the source it names.
        for (const auto &d : m_tpl.data) m_masters.push_back(BindData(d, nullptr));
        // every row placed counts in the aggregates over its data set
        for (BoundData *d : m_allData)
            for (int s = 0; s < int(m_slots.size()); ++s)
                if (m_slots[size_t(s)].source == d->source) d->addSlots.push_back(s);
    }

    // ---- aggregates ----------------------------------------------------------------------

    void ResetSlots(const std::vector<int> &aggSlots)
    {
        // Zeroes the running state and shows Integer 0 until Accumulate writes a real value.
        for (int s : aggSlots) {
            auto &a = m_slots[size_t(s)];
            a.money = Money();
            a.real = 0;
            a.anyReal = false;
            a.scale = 0;
            a.rows = 0;
            m_aggValues[size_t(s)] = Value(int64_t(0));
        }
    }

    // Called once for each placed row, with the source on that row. COUNT increments. SUM adds
    // Text only when Money::Parse accepts it, adds Numeric exactly while raising the printed scale
    // (at most 4), and turns the result into a double once a Double is seen. For example, Numeric
    // 1.50 and 2.25 give Numeric 3.75 with scale 2.
    void Accumulate(const BoundData &d)
    {
        for (int s : d.addSlots) {
            auto &a = m_slots[size_t(s)];
            if (a.count) {
                m_aggValues[size_t(s)] = Value(int64_t(++a.rows));
                continue;
            }
            Value v = a.field >= 0 ? a.source->FieldValue(a.field) : Value();
            switch (v.type()) {
            // NULL is skipped and leaves the shown value as it was.
            case Value::Type::Null: continue;
            case Value::Type::Double: a.real += v.toDouble(); a.anyReal = true; break;
            case Value::Type::Text: {
                auto m = Money::Parse(v.toString());
                if (m) a.money += *m;
                break;
            }
            case Value::Type::Numeric:
                a.scale = std::max(a.scale, std::min(4, std::get<Numeric>(v.raw()).scale));
                a.money += v.toMoney();
                break;
            default: a.money += v.toMoney(); break;
            }
            m_aggValues[size_t(s)] = a.anyReal ? Value(a.real + a.money.ToDouble())
                                               : Value(Numeric{a.money.ToScaled(a.scale), a.scale});
        }
    }

    // ---- placing bands -------------------------------------------------------------------

    struct Item {
        const BoundObject *obj;
        QRectF rect;
        QString text;
        uint16_t style;
    };

    // A band measured but not yet placed: its final height and its objects, in band coordinates.
    struct Instance {
        double height = 0;
        std::vector<Item> items;
    };

    bool Visible(const std::unique_ptr<ReportExpr> &cond)
    {
        return !cond || IsTrue(EvaluateExpr(*cond, m_ctx));
    }

    QString ComposeText(const BoundObject &b) { return ComposeParts(b.parts, b.tpl->format, b.tpl->hideZeros); }

    // hideZeros drops only expression parts whose value is zero, and the literals around them
    // stay.
    QString ComposeParts(const std::vector<TextPart> &parts, const QString &format, bool hideZeros)
    {
        QString out;
        for (const auto &p : parts) {
            if (!p.expr) { out += p.literal; continue; }
            Value v = EvaluateExpr(*p.expr, m_ctx);
            if (hideZeros && IsZeroValue(v)) continue;
            out += FormatReportValue(v, format);
        }
        return out;
    }

    // ---- outline -------------------------------------------------------------------------

    // Adds the outline entry of a band just placed at `top` of the current page, under the
    // innermost open heading; -1 when the band has no outline text or it comes out empty.
    int RecordOutline(const BoundBand &band, double top)
    {
        if (band.outline.empty()) return -1;
        // simplified() collapses white space, so a text of only blanks, or of expressions that
        // come out empty, adds no entry.
        QString text = ComposeParts(band.outline, QString(), false).simplified();
        if (text.isEmpty()) return -1;
        OutlineEntry e;
        e.text = std::move(text);
        // The page index is 0-based, while m_pageNo counts from 1.
        e.page = m_pageNo - 1;
        e.y = top;
        e.parent = m_outlineParents.empty() ? -1 : m_outlineParents.back();
        m_out.outline.push_back(std::move(e));
        return int(m_out.outline.size()) - 1;
    }

    // Entries that follow nest under this one until the nesting returns to an earlier mark.
    void OpenHeading(int entry)
    {
        if (entry >= 0) m_outlineParents.push_back(entry);
    }

    Instance Measure(const BoundBand &band)
    {
        // For the current row, evaluates the visibility, indent, style and text of each object.
        // Text objects that may grow are stretched to fit their wrapped lines, and the band height
        // is raised to the lowest grown bottom. Emit adds the page offset later.
        Instance inst;
        const TemplateBand &t = *band.tpl;
        inst.height = t.height;
        inst.items.reserve(band.objects.size());
        for (const auto &b : band.objects) {
            if (!Visible(b.visibleIf)) continue;
            Item it{&b, b.tpl->rect, QString(), b.styles[0]};
            if (b.indent) {
                // The indent value is multiplied by indentStep and clamped so that 5 of width
                // remain. For example, indent 3 with step 4 shifts a 20-wide object by 12, but a
                // 10-wide object by only 5.
                double shift = EvaluateExpr(*b.indent, m_ctx).toDouble() * b.tpl->indentStep;
                shift = std::clamp(shift, 0.0, std::max(0.0, it.rect.width() - 5));
                it.rect.setLeft(it.rect.left() + shift);
            }
            if (b.tpl->kind == TemplateObject::Kind::Text) {
                // Bold sets bit 1 and italic bit 2, matching the order in which BindBand
                // registered the styles.
                int v = (b.boldIf && Visible(b.boldIf) ? 1 : 0) | (b.italicIf && Visible(b.italicIf) ? 2 : 0);
                it.style = b.styles[v];
                it.text = ComposeText(b);
                if (b.canGrow && !it.text.isEmpty()) {
                    const auto &style = m_out.styles[it.style];
                    const auto &fm = m_fonts.Get(style);
                    int lines = int(BreakTextLines(fm, it.text, it.rect.width(), style.wordWrap).size());
                    double need = TextHeightMm(fm, lines);
                    // The height is only ever raised, never shrunk below the template's.
                    if (need > it.rect.height() + Eps) {
                        it.rect.setHeight(need);
                        inst.height = std::max(inst.height, it.rect.bottom());
                    }
                }
            }
            inst.items.push_back(std::move(it));
        }
        // growToBottom objects are stretched only when the band actually grew.
        if (inst.height > t.height + Eps) {
            for (auto &it : inst.items) {
                if (!it.obj->growToBottom) continue;
                if (it.obj->tpl->kind == TemplateObject::Kind::Line) {
                    // a vertical line reaching the band's bottom keeps reaching it
                    if (std::abs(it.rect.bottom() - t.height) < 0.01) it.rect.setBottom(inst.height);
                } else {
                    it.rect.setBottom(inst.height);
                }
            }
        }
        return inst;
    }

    void Emit(Instance &inst, double top)
    {
        // Item texts are moved out, so an instance can be emitted only once. Objects printing the
        // page count are recorded by page and object index for the final replacement.
        auto &page = m_out.pages.back();
        const int pageIndex = m_pageNo - 1;
        for (auto &it : inst.items) {
            PreparedObject o;
            const auto kind = it.obj->tpl->kind;
            o.kind = kind == TemplateObject::Kind::Text ? PreparedObject::Kind::Text
                   : kind == TemplateObject::Kind::Line ? PreparedObject::Kind::Line
                                                         : PreparedObject::Kind::Rect;
            o.style = it.style;
            o.rect = it.rect.translated(m_page.marginLeft, top);
            o.text = std::move(it.text);
            o.name = it.obj->tpl->name;
            if (it.obj->usesTotalPages) m_totalPagesObjects.emplace_back(pageIndex, int(page.objects.size()));
            page.objects.push_back(std::move(o));
        }
    }

    double PageBottom() const
    {
        // The lowest y a band may reach: the page height less the bottom margin, and less the page
        // footer's height on pages that show it.
        double bottom = m_page.PageHeight() - m_page.marginBottom;
        if (m_pageFooter && (m_pageNo > 1 || m_pageFooter->tpl->printOnFirstPage)) bottom -= m_pageFooter->tpl->height;
        return bottom;
    }

    // Places a band at the top of the free space, breaking the page first when it does not fit
    // (with `reserve` more millimetres kept free below it, to keep a header with its first row).
    bool PlaceBand(const BoundBand &band, double reserve = 0, int *outlineEntry = nullptr)
    {
        const BoundBand *one[] = {&band};
        return PlaceBands(one, reserve, outlineEntry);
    }

    // Places bands that belong together (the bands of one row) one under the other, all on
    // one page. False when none of them is shown. `outlineEntry` receives the last outline
    // entry the bands added (-1 when none).
    bool PlaceBands(std::span<const BoundBand *const> bands, double reserve, int *outlineEntry = nullptr)
    {
        // If the bands do not fit below m_y with the reserve, the kept bands are moved or a new
        // page is started. The bands are then measured again, because Page and page sums change
        // with the page. A fresh page always takes the bands, even when they are too tall, so the
        // layout cannot loop.
        if (outlineEntry) *outlineEntry = -1;
        std::vector<const BoundBand *> shown;
        for (const BoundBand *b : bands)
            if (Visible(b->visibleIf)) shown.push_back(b);
        if (shown.empty()) return false;
        // startNewPage breaks only when something movable is already on the page, so a band at the
        // top does not leave a blank page.
        if (shown.front()->tpl->startNewPage && !m_pageFresh) NewPage();
        auto measure = [&](std::vector<Instance> &out) {
            out.clear();
            double h = 0;
            for (const BoundBand *b : shown) {
                out.push_back(Measure(*b));
                h += out.back().height;
            }
            return h;
        };
        std::vector<Instance> inst;
        double height = measure(inst);
        if (!m_pageFresh && m_y + height + reserve > PageBottom() + Eps) {
            if (!MoveKeptBands(height + reserve)) NewPage();
            measure(inst);  // page numbers and page sums belong to the new page
            // After MoveKeptBands, the moved bands take room on the new page, so the fit is tested
            // once more and another page started if needed.
            if (!m_pageFresh && m_y + height > PageBottom() + Eps) NewPage();
        }
        // Taken before emitting, so the mark records where these bands start.
        KeepMark here = Here();
        for (size_t k = 0; k < inst.size(); ++k) {
            Emit(inst[k], m_y);
            int entry = RecordOutline(*shown[k], m_y);
            if (entry >= 0 && outlineEntry) *outlineEntry = entry;
            m_y += inst[k].height;
        }
        m_pageFresh = false;
        // a heading holds the bands from it on together until a band that is no heading follows
        m_keepNext = shown.back()->tpl->KeepsWithNext();
        // A heading that begins a run of kept bands sets the mark at its start. Here the mark is
        // cleared only when a band that is no heading follows and no keepTogether data band is
        // running.
        if (m_keepNext && !m_keep) m_keep = here;
        else if (!m_keepNext && m_holds == 0) m_keep.reset();
        if (m_holds == 0) m_lastRun.reset();  // a band of its own now stands before what follows
        // Lets a later keepWithPrevious data band take this band along to the next page.
        m_lastBand = std::move(here);
        return true;
    }

    // ---- keeping bands together ----------------------------------------------------------

    // A place on the current page: where the bands kept together begin.
    struct KeepMark {
        int page = -1;
        size_t objects = 0;   // objects on the page before the kept bands
        double y = 0;
        size_t outline = 0;   // outline entries before them
        std::vector<const BoundBand *> repeat;  // the headers that start a page at that point
    };

    KeepMark Here() const
    {
        // Copies m_repeat, so the headers running at this point can be restored if the kept bands
        // move.
        return {m_pageNo - 1, m_out.pages.back().objects.size(), m_y, m_out.outline.size(), m_repeat};
    }

    // The page is full: the bands held together since the mark go to the next page, followed
    // by a band of `nextHeight`. False (nothing moved) when there is no mark on this page, when
    // the bands already start the page, or when they would not fit on a new page with that band.
    bool MoveKeptBands(double nextHeight)
    {
        // The mark is taken out of m_keep at once, so a move that fails also ends the keeping. For
        // example, bands kept from y 200 to m_y 250, followed by a 30-high band, need content top
        // + 50 + 30 to fit on a fresh page.
        std::optional<KeepMark> mark = std::move(m_keep);
        m_keep.reset();
        if (!mark || mark->page != m_pageNo - 1 || mark->y <= m_contentTop + Eps) return false;
        const double keptHeight = m_y - mark->y;
        if (m_contentTop + keptHeight + nextHeight > PageBottom() + Eps) return false;

        auto &old = m_out.pages.back().objects;
        // Objects from the mark's index on are cut from the old page, in order, and carried to the
        // new one.
        std::vector<PreparedObject> moved(std::make_move_iterator(old.begin() + std::ptrdiff_t(mark->objects)),
                                          std::make_move_iterator(old.end()));
        old.resize(mark->objects);
        std::vector<size_t> counted;  // moved objects that print the page count
        // Page-count entries of the moved objects are removed and remembered by their offset
        // within the moved block, then registered again at their new index.
        for (size_t i = 0; i < m_totalPagesObjects.size();) {
            auto [p, o] = m_totalPagesObjects[i];
            if (p == m_pageNo - 1 && size_t(o) >= mark->objects) {
                counted.push_back(size_t(o) - mark->objects);
                m_totalPagesObjects.erase(m_totalPagesObjects.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        // the new page starts with the headers that were running where the kept bands began
        std::vector<const BoundBand *> running = std::move(m_repeat);
        m_repeat = mark->repeat;
        // NewPage finishes the old page, which may hand it out or throw Cancelled, and starts the
        // new one with the headers from the mark. The running headers are restored afterwards for
        // what follows.
        NewPage();
        m_repeat = std::move(running);

        // [Page] and page sums in the moved bands keep what they were (headings carry neither)
        const double shift = m_y - mark->y;
        auto &page = m_out.pages.back().objects;
        const size_t base = page.size();
        for (auto &o : moved) {
            o.rect.translate(0, shift);
            page.push_back(std::move(o));
        }
        for (size_t o : counted) m_totalPagesObjects.emplace_back(m_pageNo - 1, int(base + o));
        // Outline entries added since the mark follow their bands to the new page.
        for (size_t e = mark->outline; e < m_out.outline.size(); ++e) {
            m_out.outline[e].page = m_pageNo - 1;
            m_out.outline[e].y += shift;
        }
        // The mark now points at the moved bands on the new page, so keeping continues from there.
        mark->page = m_pageNo - 1;
        mark->objects = base;
        mark->y = m_y;
        m_y += keptHeight;
        m_pageFresh = false;
        m_keep = std::move(mark);
        return true;
    }

    // Bands that start every page are placed without a page break of their own.
    void PlaceFixed(const BoundBand &band, double top)
    {
        // Never checks PageBottom and never breaks the page. It leaves m_y just below the band,
        // and the caller chooses top.
        if (!Visible(band.visibleIf)) return;
        Instance inst = Measure(band);
        Emit(inst, top);
        m_y = top + inst.height;
    }

    void StartPage()
    {
        // Order matters: the title on page 1, then the page header, column header and repeated
        // headers, each below the one before. m_contentTop marks where movable bands begin, which
        // MoveKeptBands uses.
        PreparedPage p;
        p.width = m_page.PageWidth();
        p.height = m_page.PageHeight();
        m_out.pages.push_back(std::move(p));
        ++m_pageNo;
        m_ctx.page = m_pageNo;
        // Page-scope sums start again on each page.
        ResetSlots(m_pageSlots);
        m_y = m_page.marginTop;
        if (m_pageNo == 1 && m_title) {
            const double top = m_y;
            PlaceFixed(*m_title, top);
            // PlaceFixed records no outline entry, so the title's entry is added here.
            if (Visible(m_title->visibleIf)) RecordOutline(*m_title, top);
        }
        if (m_pageHeader && (m_pageNo > 1 || m_pageHeader->tpl->printOnFirstPage)) PlaceFixed(*m_pageHeader, m_y);
        if (m_columnHeader) PlaceFixed(*m_columnHeader, m_y);
        for (const BoundBand *h : m_repeat) PlaceFixed(*h, m_y);
        m_pageFresh = true;
        m_contentTop = m_y;
    }

    void FinishPage()
    {
        // The footer goes at a fixed position above the bottom margin, not at m_y.
        if (m_pageFooter && (m_pageNo > 1 || m_pageFooter->tpl->printOnFirstPage)) {
            double top = m_page.PageHeight() - m_page.marginBottom - m_pageFooter->tpl->height;
            PlaceFixed(*m_pageFooter, top);
        }
        // With pageDone, the finished page is moved to the callback and removed, so m_out.pages
        // holds only the page being built. Cancellation is checked after each finished page and
        // ends the run through the handler in Run.
        if (m_opt.pageDone) {
            m_opt.pageDone(m_out, std::move(m_out.pages.back()));
            m_out.pages.pop_back();
        }
        if (m_opt.cancel && m_opt.cancel->load(std::memory_order_relaxed)) throw Cancelled{};
    }

    void NewPage()
    {
        FinishPage();
        StartPage();
    }

    // ---- data bands ----------------------------------------------------------------------

    double RowReserve(const BoundData &d) const { return d.rowBands.empty() ? 0 : d.rowBands.front()->tpl->height; }

    void OpenGroup(BoundData &d, size_t g)
    {
        // Resets the group's sums and records the outline depth before its header, so CloseGroup
        // can close the headings opened from here on. The header reserves room for the first row
        // and the inner group headers. For example, a row of 5 and one inner header of 8 reserve
        // 13.
        auto &grp = d.groups[g];
        ResetSlots(grp.aggSlots);
        grp.outlineMark = m_outlineParents.size();
        if (!grp.header) return;
        double reserve = RowReserve(d);
        for (size_t i = g + 1; i < d.groups.size(); ++i)
            if (d.groups[i].header) reserve += d.groups[i].header->tpl->height;
        int entry = -1;
        // A repeating header is pushed only when it was actually shown.
        if (PlaceBand(*grp.header, reserve, &entry) && grp.header->tpl->repeatOnEveryPage) m_repeat.push_back(grp.header.get());
        OpenHeading(entry);
    }

    void CloseGroup(BoundData &d, size_t g)
    {
        // m_repeat is popped only when this group's header is on top, as it is when groups close
        // innermost first.
        auto &grp = d.groups[g];
        if (grp.footer) PlaceBand(*grp.footer);
        m_outlineParents.resize(grp.outlineMark);
        if (grp.header && !m_repeat.empty() && m_repeat.back() == grp.header.get()) m_repeat.pop_back();
    }

    void RunData(BoundData &d, const std::vector<int> *rows)
    {
        if (!d.source) return;
        const int n = rows ? int(rows->size()) : d.source->RowCount();
        // printIfEmpty lets a band with no rows still print its header and footer.
        if (n == 0 && !d.tpl->printIfEmpty) return;
        auto rowAt = [&](int i) { return rows ? (*rows)[size_t(i)] : i; };
        // m_holds counts nested keepTogether bands. A mark already set, for example by a heading,
        // is kept as it is.
        if (d.tpl->keepTogether) {
            ++m_holds;
            if (!m_keep) {
                // the band before goes along: a data band kept together just before goes whole
                if (d.tpl->keepWithPrevious && m_lastRun && m_lastRun->page == m_pageNo - 1) m_keep = m_lastRun;
                else if (d.tpl->keepWithPrevious && m_lastBand.page == m_pageNo - 1) m_keep = m_lastBand;
                else m_keep = Here();
            }
        }
        d.line = 0;
        ResetSlots(d.runSlots);
        // With no rows, -1 makes the header and footer read NULL fields.
        d.source->SetRow(n > 0 ? rowAt(0) : -1);

        bool headerRepeats = false;
        const size_t outlineMark = m_outlineParents.size();
        if (d.header) {
            double reserve = RowReserve(d);
            for (const auto &g : d.groups)
                if (g.header) reserve += g.header->tpl->height;
            int entry = -1;
            // The reserve applies only when rows follow, so the header of an empty band needs only
            // its own height.
            if (PlaceBand(*d.header, n > 0 ? reserve : 0, &entry) && d.header->tpl->repeatOnEveryPage) {
                m_repeat.push_back(d.header.get());
                headerRepeats = true;
            }
            OpenHeading(entry);
        }
        const size_t groups = d.groups.size();
        for (int i = 0; i < n; ++i) {
            d.source->SetRow(rowAt(i));
            size_t changed = groups;
            std::vector<Value> values(groups);
            for (size_t g = 0; g < groups; ++g) {
                values[g] = EvaluateExpr(*d.groups[g].condition, m_ctx);
                // changed is the outermost group whose value differs from the previous row, and
                // every group inside it counts as changed. On the first row, all groups open. For
                // example, with groups (dept, team), an unchanged dept and a changed team give
                // changed = 1.
                if (changed == groups && (i == 0 || values[g].isNull() != d.groups[g].current.isNull()
                                          || Value::Compare(values[g], d.groups[g].current) != 0))
                    changed = g;
            }
            if (i > 0 && changed < groups) {
                // footers show the last row of the group that ends
                d.source->SetRow(rowAt(i - 1));
                // Closes from the innermost group out to changed.
                for (size_t g = groups; g-- > changed;) CloseGroup(d, g);
                d.source->SetRow(rowAt(i));
            }
            for (size_t g = changed; g < groups; ++g) {
                d.groups[g].current = values[g];
                OpenGroup(d, g);
            }
            ++d.line;
            // the detail rows of this master row; the row is kept with the first of them
            static const std::vector<int> none;
            std::vector<const std::vector<int> *> detailRows;
            double reserve = 0;
            for (auto &det : d.details) {
                const std::vector<int> *dr = &none;
                if (det->masterField >= 0 && det->detailField >= 0) {
                    // Detail rows are found by the master row's join value in the index built at
                    // binding.
                    auto it = det->rowsByKey.constFind(KeyText(d.source->FieldValue(det->masterField)));
                    if (it != det->rowsByKey.constEnd()) dr = &it.value();
                }
                // Only the first detail band with rows sets the reserve, its header plus its first
                // row, so the master row does not stand alone at a page bottom.
                if (reserve == 0 && !dr->empty()) reserve = (det->header ? det->header->tpl->height : 0) + RowReserve(*det);
                detailRows.push_back(dr);
            }
            // the last row of a group or of the band takes the footers that follow it along
            if (reserve == 0) {
                // closing is the outermost group that ends after this row. On the last row every
                // group ends and the band footer counts too. The next row is made current only
                // long enough to evaluate the group values. For example, a last row with a band
                // footer of 6 and one group footer of 4 reserves 10.
                size_t closing = groups;
                if (i + 1 == n) {
                    closing = 0;
                    if (d.footer) reserve += d.footer->tpl->height;
                } else if (groups > 0) {
                    d.source->SetRow(rowAt(i + 1));
                    for (size_t g = 0; g < groups && closing == groups; ++g) {
                        Value next = EvaluateExpr(*d.groups[g].condition, m_ctx);
                        if (next.isNull() != values[g].isNull() || Value::Compare(next, values[g]) != 0) closing = g;
                    }
                    d.source->SetRow(rowAt(i));
                }
                for (size_t g = closing; g < groups; ++g)
                    if (d.groups[g].footer) reserve += d.groups[g].footer->tpl->height;
            }
            std::vector<const BoundBand *> rowBands;
            for (const auto &b : d.rowBands) rowBands.push_back(b.get());
            int rowEntry = -1;
            bool placed = PlaceBands(rowBands, reserve, &rowEntry);
            // Only rows actually shown count in the aggregates.
            if (placed) Accumulate(d);
            // the entries of the detail rows nest under the master row's
            const size_t rowOutlineMark = m_outlineParents.size();
            if (!d.details.empty()) OpenHeading(rowEntry);
            // a master row marked so is printed again above its detail rows on each new page
            const size_t repeatMark = m_repeat.size();
            if (placed && !d.details.empty() && rowBands.front()->tpl->repeatOnEveryPage)
                for (const BoundBand *b : rowBands)
                    if (Visible(b->visibleIf)) m_repeat.push_back(b);
            for (size_t k = 0; k < d.details.size(); ++k) {
                if (d.details[k]->masterField < 0 || d.details[k]->detailField < 0) continue;
                RunData(*d.details[k], detailRows[k]);
                // The master row is made current again before the next detail band and the next
                // loop step.
                d.source->SetRow(rowAt(i));
            }
            // Master rows and their outline entries repeat only over their own details.
            m_repeat.resize(repeatMark);
            m_outlineParents.resize(rowOutlineMark);
        }
        if (n > 0) {
            // Group footers read the last row.
            d.source->SetRow(rowAt(n - 1));
            for (size_t g = groups; g-- > 0;) CloseGroup(d, g);
        }
        if (d.footer) PlaceBand(*d.footer);
        m_outlineParents.resize(outlineMark);
        if (headerRepeats && !m_repeat.empty() && m_repeat.back() == d.header.get()) m_repeat.pop_back();
        // When the outermost keepTogether band ends, its mark is kept for a following
        // keepWithPrevious band. The keeping ends unless the last band placed is a heading.
        if (d.tpl->keepTogether && --m_holds == 0) {
            m_lastRun = m_keep;
            if (!m_keepNext) m_keep.reset();
        }
    }

    const ReportTemplate &m_tpl;
    const ReportDataSet &m_data;
    const LayoutOptions &m_opt;
    PageSetup m_page;
    PreparedReport m_out;
    ExprContext m_ctx;
    FontMeasureCache m_fonts;
    int m_line = 0;  // the template line being bound, for the warnings

    std::unique_ptr<BoundBand> m_title, m_pageHeader, m_columnHeader, m_pageFooter, m_summary;
    std::vector<std::unique_ptr<BoundData>> m_masters;
    std::vector<BoundData *> m_allData;
    std::vector<AggregateSlot> m_slots;
    // Indexed by slot, in step with m_slots. The ExprContext reads it through the pointer set in
    // the constructor.
    std::vector<Value> m_aggValues;
    std::vector<int> m_pageSlots;
    std::vector<const BoundBand *> m_repeat;
    // Page index and object index of each object that prints the page count.
    std::vector<std::pair<int, int>> m_totalPagesObjects;
    std::vector<int> m_outlineParents;  // open headings of the outline, innermost last

    // The 1-based number of the page being built, 0 before the first StartPage.
    int m_pageNo = 0;
    double m_y = 0;
    double m_contentTop = 0;     // where the bands of the current page begin, below its headers
    // True while no movable band has been placed on the current page.
    bool m_pageFresh = true;

    std::optional<KeepMark> m_keep;  // start of the bands held together, while any are
    KeepMark m_lastBand;             // where the last band placed began
    std::optional<KeepMark> m_lastRun;  // where the keepTogether data band just ended began
    bool m_keepNext = false;         // the last band placed keeps with the next one
    int m_holds = 0;                 // keepTogether data bands being laid out
};

} // namespace

PreparedReport LayoutReport(const ReportTemplate &tpl, const ReportDataSet &data, const LayoutOptions &options)
{
    return Layout(tpl, data, options).Run();
}

// For pages handed out one at a time: replaces every marker in the page's texts with the count and
// reports whether any object had one.
bool FillPageCount(PreparedPage &page, int pageCount)
{
    const QChar mark(TotalPagesMark);
    const QString total = QString::number(pageCount);
    bool any = false;
    for (auto &o : page.objects)
        if (o.text.contains(mark)) {
            o.text.replace(mark, total);
            any = true;
        }
    return any;
}
