#pragma once
// Record editors are shown without blocking; the window that opened one stays disabled until
// the editor is destroyed, so the user cannot change the record under it.
#include <QWidget>

// Shows `editor` (a parentless window that deletes itself on close) and disables `opener`
// until the editor is gone.
void ShowModelessEditor(QWidget *opener, QWidget *editor);

// The live editor opened by `opener`, or null.
QWidget *EditorOf(const QWidget *opener);
