// The program's date field as a clerk types into it: a whole date typed over the selection, in
// both forms, taken on Tab or Enter; dates that do not exist, texts that are no date and dates
// out of range refused with a message and the old date kept; walking through the field changes
// nothing.
#include "ui/DateField.h"
#include "ui/GridKitTestSupport.h"
#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

struct Typed {
    const char *typed;     // typed over the selected old text; nullptr: only walked through
    Qt::Key leave;         // how the field is left
    QDate expected;        // the date afterwards
    const char *message;   // the message shown, "" for none
    const char *shown;     // the field's text afterwards
};

TEST(DateField, WholeDatesTypedOverTheSelection)
{
    TestApp();
    const QDate old(2026, 1, 18);
    const Typed cases[] = {
        {"01.01.2026", Qt::Key_Tab, QDate(2026, 1, 1), "", "01.01.2026"},
        {"01012026", Qt::Key_Tab, QDate(2026, 1, 1), "", "01.01.2026"},
        {"01012026", Qt::Key_Return, QDate(2026, 1, 1), "", "01.01.2026"},
        {"1.2.2026", Qt::Key_Tab, QDate(2026, 2, 1), "", "01.02.2026"},
        {"05.03.27", Qt::Key_Tab, QDate(2027, 3, 5), "", "05.03.2027"},
        {"31.12.2100", Qt::Key_Tab, QDate(2100, 12, 31), "", "31.12.2100"},
        {"31.02.2026", Qt::Key_Tab, old, "В поле «Дата» введена дата, которой не существует: 31.02.2026", "31.02.2026"},
        {"31022026", Qt::Key_Return, old, "В поле «Дата» введена дата, которой не существует: 31022026", "31022026"},
        {"29.02.2025", Qt::Key_Tab, old, "В поле «Дата» введена дата, которой не существует: 29.02.2025", "29.02.2025"},
        {"12.2026", Qt::Key_Tab, old, "В поле «Дата» нужно ввести дату в виде ДД.ММ.ГГГГ, а не \"12.2026\"", "12.2026"},
        {"01.01.1800", Qt::Key_Tab, old, "В поле «Дата» дата должна быть от 01.01.1900 до 31.12.2100, а не 01.01.1800",
         "01.01.1800"},
        {"", Qt::Key_Tab, old, "Введите дату", ""},
        {nullptr, Qt::Key_Tab, old, "", "18.01.2026"},
        {nullptr, Qt::Key_Return, old, "", "18.01.2026"},
    };
    for (const Typed &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(walked through)");
        QWidget window;
        auto *lay = new QVBoxLayout(&window);
        auto *field = new DateField(QStringLiteral("Дата"), &window);
        field->SetRequired(true);
        auto *next = new QLineEdit(&window);
        lay->addWidget(field);
        lay->addWidget(next);
        field->setDate(old);
        int changes = 0;
        QObject::connect(field, &DateField::dateChanged, &window, [&] { ++changes; });
        ShowActive(&window);
        field->Line()->setFocus();
        field->Line()->selectAll();
        QApplication::processEvents();
        ModalDriver driver;
        if (c.typed) {
            QTest::keyClick(field->Line(), Qt::Key_Backspace);  // an empty text typed is the wiped field
            QTest::keyClicks(field->Line(), QString::fromLatin1(c.typed));
        }
        QTest::keyClick(field->Line(), c.leave);
        Settle();
        EXPECT_EQ(field->date(), c.expected);
        EXPECT_EQ(changes, c.expected != old ? 1 : 0);
        EXPECT_EQ(field->Line()->text(), QString::fromLatin1(c.shown));
        if (*c.message) {
            ASSERT_EQ(driver.messages.size(), 1);
            EXPECT_EQ(driver.messages[0], QString::fromUtf8(c.message));
            // a refused text keeps the field and its focus, to be corrected; Commit refuses it again
            ShowActive(&window);
            EXPECT_EQ(QApplication::focusWidget(), field->Line());
            ModalDriver again;
            EXPECT_FALSE(field->Commit());
            Settle();
            EXPECT_EQ(again.messages.size(), 1);
        } else {
            EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join("; ").toStdString();
            EXPECT_TRUE(field->Commit());
        }
    }
}

TEST(DateField, ACalendarPickIsTakenAndNothingElseMovesTheDate)
{
    TestApp();
    QWidget window;
    auto *lay = new QVBoxLayout(&window);
    auto *field = new DateField(QStringLiteral("По"), &window);
    lay->addWidget(field);
    field->setDate(QDate(2026, 1, 18));
    ShowActive(&window);
    field->CalendarButton()->click();
    QApplication::processEvents();
    QCalendarWidget *cal = field->calendarWidget();
    EXPECT_EQ(cal->windowTitle(), "Выбор даты");
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 1, 18));
    emit cal->clicked(QDate(2026, 3, 9));
    EXPECT_EQ(field->date(), QDate(2026, 3, 9));
    EXPECT_EQ(field->Line()->text(), "09.03.2026");
    // a date out of range set by the program is not taken; an empty one empties the field
    field->setDate(QDate(1752, 9, 14));
    EXPECT_EQ(field->date(), QDate(2026, 3, 9));
    field->setDate(QDate());
    EXPECT_FALSE(field->date().isValid());
    EXPECT_TRUE(field->Line()->text().isEmpty());
    EXPECT_TRUE(field->Commit());  // not required: empty is no date
}

}  // namespace
