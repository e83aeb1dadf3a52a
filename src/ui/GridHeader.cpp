/*
 * Draws a grid's title row and holds the filter boxes that sit under it. The title height is
 * measured from the model's column titles and the current section widths, and is kept as line
 * counts for an upper and a lower band. A follower header can raise those counts to its leader's,
 * so that two headers side by side end on the same line. Filter editors are rebuilt when the
 * model, filter row, visibility or section count changes, and each one writes back into the shared
 * FilterRow by column. PlaceFilterEditors moves them again after a resize, a move or a geometry
 * change, and paintSection paints every band itself.
 */
#include "ui/GridHeader.h"
#include "ui/FilterRow.h"
#include "ui/GridModel.h"
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>

namespace {
// LinesFor clamps to this, so a longer title is cut by the clip instead of making the header any
// taller.
constexpr int kMaxTitleLines = 3;
// This is the inner margin of a band on each side, and BandHeight adds it twice to the text
// height.
constexpr int kPad = 4;

QColor TitleFill() { return QColor(0xEE, 0xF1, 0xF6); }
QColor TitleLine() { return QColor(0xB4, 0xBB, 0xC6); }
}

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionsMovable(false);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(24);
    // A width change can change how many lines a wrapped title needs. The height is measured first
    // because the boxes take their top from TitleHeight.
    connect(this, &QHeaderView::sectionResized, this, [this] {
        UpdateTitleHeight();
        PlaceFilterEditors();
    });
    connect(this, &QHeaderView::sectionMoved, this, [this] { PlaceFilterEditors(); });
    connect(this, &QHeaderView::geometriesChanged, this, [this] { PlaceFilterEditors(); });
    // New or removed columns need their own boxes, so the editors are rebuilt before the height is
    // counted again.
    connect(this, &QHeaderView::sectionCountChanged, this, [this] {
        RebuildFilterEditors();
        UpdateTitleHeight();
    });
}

// Both the boxes and the height depend on the model's columns. A null model leaves no boxes, and
// the title falls back to one lower line.
void GridHeader::SetGridModel(GridModel *model)
{
    m_model = model;
    RebuildFilterEditors();
    UpdateTitleHeight();
}

void GridHeader::SetFilterRow(FilterRow *filter, std::function<bool(int)> showsColumn)
{
    m_filter = filter;
    m_showsColumn = std::move(showsColumn);
    if (m_filter) {
        // Each call with a filter row connects one more cleared handler. That handler empties
        // every box of this header: text lines are cleared and combos go back to the null key.
        connect(m_filter, &FilterRow::cleared, this, [this] {
            for (auto &[c, w] : m_editors) {
                if (auto *e = qobject_cast<QLineEdit *>(w.data())) e->clear();
                else if (auto *cb = qobject_cast<FilterCombo *>(w.data())) cb->SelectKey(Value());
            }
        });
    }
    RebuildFilterEditors();
}

void GridHeader::SetFilterVisible(bool visible)
{
    // An unchanged value returns early so the boxes aren't rebuilt for nothing. geometriesChanged
    // lets the view move its viewport by FilterHeight.
    if (m_filterVisible == visible) return;
    m_filterVisible = visible;
    RebuildFilterEditors();
    updateGeometry();
    emit geometriesChanged();
}

QWidget *GridHeader::FilterEditor(int column) const
{
    auto it = m_editors.find(column);
    return it == m_editors.end() ? nullptr : it->second.data();
}

void GridHeader::RebuildFilterEditors()
{
    // QPointer gives null for an editor already destroyed elsewhere, and deleting null does
    // nothing.
    for (auto &[c, w] : m_editors) delete w.data();
    m_editors.clear();
    if (!m_filterVisible || !m_model || !m_filter) return;
    // The filter row is sized to every model column, so Entry, SetKey and SetText can be indexed
    // by any column, including columns that get no box in this header.
    m_filter->Resize(m_model->columnCount());
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // A column that can't be filtered gets no box. A column that showsColumn assigns to the
        // other header of a frozen grid gets none here either.
        if (!m_model->Column(c).filterable || (m_showsColumn && !m_showsColumn(c))) continue;
        QWidget *editor = nullptr;
        switch (m_model->KindOf(c)) {
        // Kinds whose filter value is a key get a combo primed with the stored key. Every other
        // kind gets a free-text line primed with the stored text.
        case GridColumnKind::Lookup:
        case GridColumnKind::PickList:
        case GridColumnKind::Check: {
            auto *combo = new FilterCombo(*m_model, c, viewport());
            combo->SelectKey(m_filter->Entry(c).key);
            // The key is written back on every index change, including the change that clearing
            // makes.
            connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, c] {
                if (m_filter) m_filter->SetKey(c, combo->CurrentKey());
            });
            editor = combo;
            break;
        }
        default: {
            auto *line = new QLineEdit(viewport());
            line->setProperty("fontGroup", "none");
            line->setFrame(false);
            line->setClearButtonEnabled(true);
            line->setText(m_filter->Entry(c).text);
            line->setToolTip(m_model->KindOf(c) == GridColumnKind::Text
                                 ? QStringLiteral("Отбор: часть текста; \"=текст\" - текст целиком")
                                 : QStringLiteral("Отбор: значение или условие (>, <, >=, <=, <>)"));
            // textEdited fires only on typing, not on setText, so loading the stored text doesn't
            // write it back.
            connect(line, &QLineEdit::textEdited, this, [this, c](const QString &t) {
                if (m_filter) m_filter->SetText(c, t);
            });
            // This forwards only an empty text that arrives while the modified flag is off. A text
            // emptied by typing was already sent by textEdited.
            connect(line, &QLineEdit::textChanged, this, [this, c, line](const QString &t) {
                if (t.isEmpty() && m_filter && !line->isModified()) m_filter->SetText(c, t);  // the clear button
            });
            editor = line;
            break;
        }
        }
        editor->setObjectName(QStringLiteral("Filter_%1").arg(m_model->Column(c).field));
        m_editors[c] = editor;
        editor->show();
    }
    // New editors have no geometry until they are placed.
    PlaceFilterEditors();
}

void GridHeader::PlaceFilterEditors()
{
    if (m_editors.empty()) return;
    const int top = TitleHeight(), h = FilterHeight();
    for (auto &[c, w] : m_editors) {
        if (!w) continue;
        // A box is hidden when its section is hidden, or when its column lies past the header's
        // section count.
        if (isSectionHidden(c) || c >= count()) {
            w->hide();
            continue;
        }
        // Each box sits under the titles, inset one pixel on every side so the grid lines painted
        // by paintSection stay visible. Example: a section at viewport x 100 and 80 wide, with
        // 40-pixel titles and a 28-pixel strip, gives a box at (101, 41) of size 78 x 26.
        w->setGeometry(sectionViewportPosition(c) + 1, top + 1, sectionSize(c) - 2, h - 2);
        w->show();
    }
}

bool GridHeader::HasTwoLevels() const
{
    // Only visible columns count, so hiding every column that has an upper title returns the
    // header to one band.
    if (!m_model) return false;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!isSectionHidden(c) && !m_model->Column(c).UpperTitle().isEmpty()) return true;
    return false;
}

int GridHeader::LinesFor(const QString &text, int width) const
{
    // An empty title still takes one line so its band keeps a height.
    if (text.isEmpty()) return 1;
    const QFontMetrics fm(font());
    // The text is wrapped in the cell width less both pads and 8 more pixels, never below 8,
    // inside a box tall enough that wrapping is never cut. The pixel height is then rounded up to
    // whole lines and clamped to 1..kMaxTitleLines. Example: 40 pixels at a 16-pixel line spacing
    // gives (40 + 15) / 16 = 3 lines.
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(8, width - 2 * kPad - 8), 10000),
                                    Qt::AlignCenter | Qt::TextWordWrap, text);
    return std::clamp((r.height() + fm.lineSpacing() - 1) / fm.lineSpacing(), 1, kMaxTitleLines);
}

void GridHeader::UpdateTitleHeight()
{
    // An upper count of 0 means there is no upper band. The lower count never drops below 1.
    int upper = 0, lower = 1;
    if (m_model) {
        const bool two = HasTwoLevels();
        // The loop stops at the header's own count, which can lag behind the model's columns.
        for (int c = 0; c < m_model->columnCount() && c < count(); ++c) {
            if (isSectionHidden(c)) continue;
            const GridColumn &col = m_model->Column(c);
            const QString up = col.UpperTitle();
            if (up.isEmpty()) {
                // a one-level title beside two-level ones spans both bands
                lower = std::max(lower, two ? LinesFor(col.title, sectionSize(c)) - 1 : LinesFor(col.title, sectionSize(c)));
            } else {
                // A group's upper title is measured across this column plus the following visible
                // columns that carry the same upper title. That way a long group name over narrow
                // columns can still fit in fewer lines.
                int span = sectionSize(c);
                for (int d = c + 1; d < m_model->columnCount() && d < count() && m_model->Column(d).UpperTitle() == up; ++d)
                    if (!isSectionHidden(d)) span += sectionSize(d);
                upper = std::max(upper, LinesFor(up, span));
                lower = std::max(lower, LinesFor(col.LowerTitle(), sectionSize(c)));
            }
        }
    }
    // The follower takes the larger of its own counts and the leader's counts as they stand at
    // this call. The result is that both headers get equal bands.
    if (m_leader) {
        upper = std::max(upper, m_leader->m_upperLines);
        lower = std::max(lower, m_leader->m_lowerLines);
    }
    // Geometry updates and repaints happen only when a count actually changes.
    if (upper != m_upperLines || lower != m_lowerLines) {
        m_upperLines = upper;
        m_lowerLines = std::max(1, lower);
        updateGeometry();
        emit geometriesChanged();
        viewport()->update();
    }
}

void GridHeader::FollowBandsOf(const GridHeader *leader)
{
    m_leader = leader;
    UpdateTitleHeight();
}

int GridHeader::BandHeight(int lines) const
{
    // Zero lines gives no band at all rather than a band of padding only. Example: 2 lines at a
    // 16-pixel spacing gives 32 + 8 = 40 pixels.
    return lines <= 0 ? 0 : QFontMetrics(font()).lineSpacing() * lines + 2 * kPad;
}

int GridHeader::TitleHeight() const
{
    return BandHeight(m_upperLines) + BandHeight(m_lowerLines);
}

int GridHeader::FilterHeight() const
{
    // Font height plus 10 pixels leaves room for the boxes' one-pixel inset at the top and bottom.
    return m_filterVisible ? QFontMetrics(font()).height() + 10 : 0;
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The height is the sum of both title bands and the filter strip. The width stays whatever
    // QHeaderView gives.
    s.setHeight(TitleHeight() + FilterHeight());
    return s;
}

void GridHeader::changeEvent(QEvent *event)
{
    QHeaderView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // -1 never equals a measured count, so UpdateTitleHeight always sees a change and updates
        // the geometry for the new font.
        m_upperLines = -1;  // measure again
        UpdateTitleHeight();
        PlaceFilterEditors();
    }
}

void GridHeader::showEvent(QShowEvent *event)
{
    QHeaderView::showEvent(event);
    // Section sizes may change once the header is shown, so both the height and the box positions
    // are measured again.
    UpdateTitleHeight();
    PlaceFilterEditors();
}

void GridHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    if (!m_filterVisible) return;
    // the filter row's strip to the right of the last column
    QPainter p(viewport());
    // length() - offset() is the right edge of the last section in viewport coordinates. Past it
    // no section is painted, so the filter row's background is filled in here.
    const int right = length() - offset();
    if (right < viewport()->width()) {
        p.fillRect(QRect(right, TitleHeight(), viewport()->width() - right, FilterHeight()), palette().base());
    }
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int section) const
{
    // A section the model has no column for gets the default painting.
    if (!m_model || section >= m_model->columnCount()) {
        QHeaderView::paintSection(painter, rect, section);
        return;
    }
    painter->save();
    // An upper band reaches past this section's rect. With the clip, each section paints only its
    // own slice of the shared band, and the slices together show one band with its title centred
    // over the whole group.
    painter->setClipRect(rect);
    const GridColumn &col = m_model->Column(section);
    const int titleH = TitleHeight();
    const int upperH = BandHeight(m_upperLines);
    const QString up = col.UpperTitle();
    const bool sorted = m_model->SortColumn() == section;

    // A band draws only its right and bottom lines. Its left edge is the previous section's right
    // line.
    auto band = [&](const QRect &r, const QString &text, bool sortedBand) {
        painter->fillRect(r, TitleFill());
        painter->setPen(TitleLine());
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        QRect textRect = r.adjusted(kPad, kPad / 2, -kPad, -kPad / 2);
        if (sortedBand) {
            // the sort marker: a small triangle at the right
            const int s = 4, cx = r.right() - kPad - s, cy = r.center().y();
            QPolygon tri;
            tri << QPoint(cx - s, cy + s / 2) << QPoint(cx + s, cy + s / 2) << QPoint(cx, cy - s / 2 - 1);
            painter->setPen(Qt::NoPen);
            painter->setBrush(SortTitleColor());
            painter->drawPolygon(tri);
            textRect.adjust(0, 0, -(2 * s + 2), 0);
        }
        painter->setPen(sortedBand ? SortTitleColor() : palette().color(QPalette::WindowText));
        painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, text);
    };

    if (up.isEmpty()) {
        // A one-level title fills the height of both bands, so its text is centred on the whole
        // title area.
        band(QRect(rect.x(), 0, rect.width(), titleH), col.title, sorted);
    } else {
        // the upper band covers every neighbouring column with the same upper title
        int first = section, last = section;
        // The search walks outward in visual order while neighbours share the upper title. Hidden
        // neighbours are passed over but never become an end of the run.
        for (int v = visualIndex(section) - 1; v >= 0; --v) {
            const int l = logicalIndex(v);
            if (l < 0 || l >= m_model->columnCount() || m_model->Column(l).UpperTitle() != up) break;
            if (!isSectionHidden(l)) first = l;
        }
        for (int v = visualIndex(section) + 1; v < count(); ++v) {
            const int l = logicalIndex(v);
            if (l < 0 || l >= m_model->columnCount() || m_model->Column(l).UpperTitle() != up) break;
            if (!isSectionHidden(l)) last = l;
        }
        const int left = sectionViewportPosition(first);
        const int right = sectionViewportPosition(last) + sectionSize(last);
        // The upper band is never drawn as sorted. The sort marker goes in the lower band of the
        // sorted column.
        band(QRect(left, 0, right - left, upperH), up, false);
        band(QRect(rect.x(), upperH, rect.width(), titleH - upperH), col.LowerTitle(), sorted);
    }
    // The strip under the titles takes the base colour, so the area around a box matches a text
    // field. It gets grid lines on its right and bottom.
    if (m_filterVisible) painter->fillRect(QRect(rect.x(), titleH, rect.width(), FilterHeight()), palette().base());
    if (m_filterVisible) {
        painter->setPen(TitleLine());
        painter->drawLine(QPoint(rect.right(), titleH), QPoint(rect.right(), rect.bottom()));
        painter->drawLine(QPoint(rect.left(), rect.bottom()), QPoint(rect.right(), rect.bottom()));
    }
    painter->restore();
}
