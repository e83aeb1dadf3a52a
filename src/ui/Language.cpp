/*
 * Configures Russian date locales and Russian Qt texts while the rest of the program keeps its
 * default locale. An application-wide event filter catches each widget's Polish event and, for
 * calendars, date fields and Qt's standard dialogs as chosen by TakesDateLocale, sets
 * DateLocale(). LoadQtRussianTexts installs a translator owned by the application.
 */
#include "ui/Language.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDialog>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

QLocale DateLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

QTranslator *LoadQtRussianTexts(QApplication &app)
{
    // The translator is parented to the application, so the application owns it when it is
    // installed; on failure it is deleted and nullptr is returned.
    auto *texts = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_ru pulls in qtbase_ru and the others it lists
    if ((texts->load(QStringLiteral("qt_ru"), folder) || texts->load(QStringLiteral("qtbase_ru"), folder))
        && QCoreApplication::installTranslator(texts))
        return texts;
    delete texts;
    return nullptr;
}

bool TakesDateLocale(const QWidget *w)
{
    if (qobject_cast<const QCalendarWidget *>(w) || qobject_cast<const QDateTimeEdit *>(w)) return true;
    // Qt's standard dialogs, never the program's own: those hold number fields that must keep "."
    static const char *const dialogs[] = {"QFileDialog", "QPrintDialog", "QPageSetupDialog", "QPrintPreviewDialog",
                                          "QFontDialog", "QColorDialog", "QUnixPrintWidget", "QPrintPropertiesDialog"};
    // Dialogs are matched by exact class name, so a program dialog derived from one of these
    // classes does not match and keeps the default locale.
    if (!qobject_cast<const QDialog *>(w)) return false;
    const char *name = w->metaObject()->className();
    for (const char *d : dialogs)
        if (qstrcmp(name, d) == 0) return true;
    return false;
}

namespace {
class DateLocaleFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // A widget whose locale was set explicitly (WA_SetLocale) keeps it.
            if (!w->testAttribute(Qt::WA_SetLocale) && TakesDateLocale(w)) w->setLocale(DateLocale());
        }
        // Returning false lets the event reach the widget as usual.
        return false;
    }
};
}

void InstallDateLocale(QApplication &app)
{
    app.installEventFilter(new DateLocaleFilter(&app));
}
