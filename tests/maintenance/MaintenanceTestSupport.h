#pragma once
// A session on a real embedded database for the maintenance windows, the main window whose
// menu runs them, and small helpers.
#include "ui/CommandTable.h"
#include "session/DMVirmena.h"
#include "app/MainVirmena.h"
#include "fixtures/SchemaDb.h"
#include "maintenance/MaintenanceCommands.h"
#include "platform/Cp1251.h"
#include "platform/SettingsFile.h"
#include "ui/UiTestSupport.h"
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

inline void WriteScript(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(EncodeCp1251(text));
}

// A modal step answering a file dialog with a path (empty: cancel).
inline ModalDriver::Step ChooseFile(const QString &path)
{
    return [path](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        ASSERT_TRUE(dialog) << w->metaObject()->className();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // typed into the file name box, as a user may; "Open" then wants the file to exist
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    };
}

class MaintenanceTest : public ::testing::Test {
protected:
    explicit MaintenanceTest(SchemaTempDb::Content content = SchemaTempDb::Content::Schema) : tdb(content) {}

    SchemaTempDb tdb;
    TempDir dir;
    std::unique_ptr<DMVirmena> dm;
    std::unique_ptr<MainVirmena> mainWindow;

    void SetUp() override
    {
        TestApp();
        RegisterMaintenanceCommands();
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        Settle();
        mainWindow.reset();
        dm.reset();
    }

    QString Ini() const { return dir.File("virmena.ini"); }

    // The session on a database file, with PATHDB as the settings file would hold it.
    void Session(const QString &databaseFile)
    {
        SettingsFile ini(Ini());
        ini.WriteInteger("PATHDB", "CBServer", 0);
        ini.WriteString("PATHDB", "DatabaseName", databaseFile);
        dm = std::make_unique<DMVirmena>(Ini());
        dm->SwitchDatabase(databaseFile);
        mainWindow = std::make_unique<MainVirmena>(Ini());
    }

    // What another workstation sees: committed work only.
    static Value Committed(const QString &databaseFile, const QString &sql)
    {
        Database other;
        other.Attach(SchemaTempDb::LocalParams(databaseFile));
        Value v;
        {
            Transaction tr(other, Transaction::Kind::Read);
            v = QueryValue(tr, sql);
        }
        other.Detach();
        return v;
    }
    Value Committed(const QString &sql) { return Committed(tdb.FilePath(), sql); }
};
