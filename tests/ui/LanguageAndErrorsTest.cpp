// Russian for dates and Qt's own texts while numbers keep ".", and the general error box
// turning a refused delete into the user's words with the server's text under details.
#include "UiTestSupport.h"
#include "db/DateText.h"
#include "db/DbError.h"
#include "db/RefusedDelete.h"
#include "fixtures/SchemaDb.h"
#include "platform/DecimalPoint.h"
#include "ui/ErrorHandler.h"
#include "ui/Language.h"
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTranslator>
#include <gtest/gtest.h>

TEST(Language, CalendarsAndDialogsAreRussianWhileNumbersKeepThePoint)
{
    QApplication &app = TestApp();
    SetProcessDecimalPoint();
    static const bool installed = [&] { InstallDateLocale(app); return true; }();
    (void)installed;

    QCalendarWidget calendar;
    calendar.ensurePolished();
    EXPECT_EQ(calendar.locale().language(), QLocale::Russian);
    EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(calendar.locale().standaloneMonthName(12), "декабрь");

    QDateEdit date;
    date.ensurePolished();
    EXPECT_EQ(date.locale().language(), QLocale::Russian);

    QFileDialog files;
    files.ensurePolished();
    EXPECT_EQ(files.locale().language(), QLocale::Russian);

    // a number field and the process keep "."
    QDoubleSpinBox number;
    number.ensurePolished();
    EXPECT_EQ(number.locale().decimalPoint(), ".");
    EXPECT_TRUE(IsDecimalPointDot());
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), "1234.50");
}

TEST(Language, QtOwnTextsAreLoadedInRussian)
{
    QTranslator *texts = LoadQtRussianTexts(TestApp());
    ASSERT_NE(texts, nullptr) << "qt6-translations-l10n is not installed";
    // the text fields' context menu and the standard buttons
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "&Undo"), "&Undo");
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    QCoreApplication::removeTranslator(texts);
    delete texts;
}

TEST(Language, ADateThatDoesNotExistIsToldApart)
{
    EXPECT_TRUE(LooksLikeDate("31.02.2026"));
    EXPECT_TRUE(LooksLikeDate(" 1.2.26 "));
    EXPECT_FALSE(LooksLikeDate("2026-02-01"));
    EXPECT_FALSE(LooksLikeDate("31.02"));
    EXPECT_FALSE(LooksLikeDate("вчера"));
}

TEST(ErrorBox, ARefusedDeleteNamesWhatUsesTheRowAndKeepsTheServerText)
{
    SchemaTempDb db;
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        Statement(tr, "INSERT INTO PKG (PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL) VALUES (900, 1, 1, 'Группа')").Execute();
        tr.Commit();
    }
    std::optional<DbError> refused;
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        try {
            Statement(tr, "DELETE FROM VIRMENALIST WHERE RATL_ID = 1").Execute();
        } catch (const DbError &e) {
            refused = e;
        }
    }
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(ForeignKeyConstraintOf(*refused), "FK_PKG_VIRMENALIST");
    const QString text = RefusedDeleteText(*refused);
    EXPECT_TRUE(text.startsWith("Удаление невозможно: тарификационный список указан")) << text.toStdString();
    // the row is still there: nothing half-done
    {
        Transaction tr(db.Db(), Transaction::Kind::Read);
        Statement st(tr, "SELECT COUNT(*) FROM VIRMENALIST WHERE RATL_ID = 1");
        st.Execute();
        EXPECT_EQ(st.Get(0).toInt(), 1);
    }

    // the error box: a warning in Russian, the server's text under details
    QString shownText, details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    {
        ModalDriver driver;
        driver.Then([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_TRUE(box);
            shownText = box->text();
            details = box->detailedText();
            icon = box->icon();
            box->accept();
        });
        ShowErrorBox(nullptr, *refused);
        Settle();
    }
    EXPECT_EQ(shownText, text);
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(details.contains("FK_PKG_VIRMENALIST")) << details.toStdString();

    // any other server error is shown as it stands
    EXPECT_TRUE(RefusedDeleteText(DbError("lock conflict on no wait transaction", "40001")).isEmpty());
}
