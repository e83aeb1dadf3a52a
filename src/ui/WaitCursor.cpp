/*
 * Sets the application's wait override cursor when built and pops it exactly once, from Restore or
 * the destructor, as m_active guards.
 */
#include "ui/WaitCursor.h"
#include <QApplication>
#include <QCursor>

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_active = true;
}

WaitCursor::~WaitCursor()
{
    Restore();
}

void WaitCursor::Restore()
{
    if (!m_active) return;
    QApplication::restoreOverrideCursor();
    m_active = false;
}
