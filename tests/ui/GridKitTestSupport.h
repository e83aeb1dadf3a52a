#pragma once
// Driving the grid kit as a user would in widget tests: typing (Cyrillic included, which
// QTest::keyClicks cannot send), keys to the focused widget, clicks on cells and titles.
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/UiTestSupport.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

// Sends the text key by key to whatever has the focus, as the keyboard would.
inline void TypeText(const QString &text)
{
    for (QChar ch : text) {
        QWidget *target = QApplication::focusWidget();
        if (!target) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &release);
    }
    QApplication::processEvents();
}

// A key (Enter, Ins, Del, Esc, arrows) to the focused widget.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    if (!target) return;
    QTest::keyClick(target, key, mods);
    QApplication::processEvents();
}

// The view that shows a column (the frozen part or the main one).
inline QAbstractItemView *ViewOf(DataGrid *grid, int column)
{
    return grid->FrozenView() && column < grid->FrozenColumns() ? static_cast<QAbstractItemView *>(grid->FrozenView())
                                                                : static_cast<QAbstractItemView *>(grid);
}

inline void ClickCell(DataGrid *grid, int row, int column)
{
    QAbstractItemView *view = ViewOf(grid, column);
    const QRect r = view->visualRect(grid->Model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
}

inline void DoubleClickCell(DataGrid *grid, int row, int column)
{
    QAbstractItemView *view = ViewOf(grid, column);
    const QRect r = view->visualRect(grid->Model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
}

inline void ClickTitle(QHeaderView *header, int section)
{
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 6));
    QApplication::processEvents();
}

// Shows a top-level widget and makes it the active window, so that focus and keys work.
inline void ShowActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    QApplication::processEvents();
}

// Opens a window on the data module as the menu does (deleted when closed), at `size` when one
// is given, else at the size it chooses, shown and settled.
template <class W, class DataModuleT>
W *OpenWindow(DataModuleT &dm, QSize size = {})
{
    auto *w = new W(dm);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (size.isValid()) w->resize(size);
    ShowActive(w);
    Settle();
    return w;
}

// Grabs a window as drawn: the picture must hold drawn text (not a blank window). With
// VIRMENA_SCREENSHOT_DIR set it is saved there as NAME.png (run under Xvfb with the xcb
// platform for the real look).
inline void Shoot(QWidget *w, const QString &name)
{
    QApplication::processEvents();
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << name.toStdString();
    const QString dir = qEnvironmentVariable("VIRMENA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(QDir(dir).filePath(name + ".png"));
    }
}
