// The one-day picker: UK dates typed as d/M/yyyy kept in step with the calendar, Enter confirming a typed day,
// a day outside the span refused, Enter in the calendar's year box moving the calendar without closing it, and
// Esc leaving without a day.
#include "app/ui/widgets/date_picker_dialog.h"

#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(DatePickerDialog, ReadsUkDatesWithOneOrTwoDigitDaysAndMonths)
{
    const struct
    {
        const char16_t *text;
        std::optional<QDate> day;
    } cases[] = {
        {u"5/3/1987", QDate(1987, 3, 5)},
        {u"05/03/1987", QDate(1987, 3, 5)},
        {u" 5 / 3 / 1987 ", QDate(1987, 3, 5)},
        {u"29/2/2024", QDate(2024, 2, 29)},
        {u"29/2/2023", std::nullopt},
        {u"31/4/2020", std::nullopt},
        {u"3/13/2020", std::nullopt},
        {u"0/1/2020", std::nullopt},
        {u"5/3/87", std::nullopt},
        {u"1987-03-05", std::nullopt},
        {u"", std::nullopt},
        {u"5/3/1987x", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatePickerDialog::parseUkDate(QString::fromUtf16(c.text)), c.day)
            << QString::fromUtf16(c.text).toStdString();
}

class DatePickerDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(600, 500);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        dialog = new DatePickerDialog({.objectName = u"dobPicker"_s,
                                       .initial = QDate(1990, 1, 1),
                                       .minimum = QDate(1950, 1, 1),
                                       .maximum = QDate(2025, 3, 5)},
                                      &host);
        picked = std::make_unique<QSignalSpy>(dialog, &DatePickerDialog::picked);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }
    QLineEdit *typed() { return dialog->findChild<QLineEdit *>(u"dobPickerTyped"_s); }
    QPushButton *ok() { return dialog->findChild<QPushButton *>(u"dobPickerOk"_s); }

    QWidget host;
    QPointer<DatePickerDialog> dialog;
    std::unique_ptr<QSignalSpy> picked;
};

TEST_F(DatePickerDialogTest, OpensOnTheInitialDayAndATypedDayConfirmsWithEnter)
{
    EXPECT_EQ(dialog->calendar()->yearShown(), 1990);
    EXPECT_EQ(typed()->text(), u"01/01/1990"_s);
    typed()->selectAll();
    QTest::keyClicks(typed(), u"5/3/1987"_s);
    EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(1987, 3, 5));
    EXPECT_EQ(dialog->calendar()->yearShown(), 1987);
    QTest::keyClick(typed(), Qt::Key_Return);
    ASSERT_EQ(picked->count(), 1);
    EXPECT_EQ(picked->at(0).at(0).toDate(), QDate(1987, 3, 5));
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialog.isNull() || !dialog->isVisible(); }));
}

// A date typed as soon as the picker opens goes into the text box, whatever was shown, never into the
// calendar (whose own pop-up date box once read "01/01/2020" as another date).
TEST_F(DatePickerDialogTest, TypingAtOnceReplacesTheShownDateInTheTextBox)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == typed(); }));
    EXPECT_EQ(typed()->selectedText(), u"01/01/1990"_s);
    QTest::keyClicks(QApplication::focusWidget(), u"01/01/2020"_s);
    EXPECT_EQ(typed()->text(), u"01/01/2020"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(picked->count(), 1);
    EXPECT_EQ(picked->at(0).at(0).toDate(), QDate(2020, 1, 1));
}

// Digits typed on the calendar itself open no date box of its own.
TEST_F(DatePickerDialogTest, TheCalendarHasNoTypedDateBoxOfItsOwn)
{
    EXPECT_FALSE(dialog->calendar()->isDateEditEnabled());
}

TEST_F(DatePickerDialogTest, ADayOutsideTheSpanOrNotADayIsRefused)
{
    for (const QString &text : {u"5/3/1940"_s, u"31/2/2000"_s, u"tomorrow"_s}) {
        SCOPED_TRACE(text.toStdString());
        typed()->selectAll();
        QTest::keyClicks(typed(), text);
        EXPECT_FALSE(ok()->isEnabled());
        EXPECT_TRUE(dialog->findChild<QLabel *>(u"dobPickerTypedError"_s)->isVisible());
        QTest::keyClick(typed(), Qt::Key_Return);
        EXPECT_EQ(picked->count(), 0);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(1990, 1, 1)); // the calendar kept the last good day
    }
    // Picking on the calendar mends the typed box.
    dialog->calendar()->setSelectedDate(QDate(1991, 6, 7));
    EXPECT_EQ(typed()->text(), u"07/06/1991"_s);
    EXPECT_TRUE(ok()->isEnabled());
}

TEST_F(DatePickerDialogTest, EnterInTheYearBoxMovesTheCalendarAndKeepsTheDialogOpen)
{
    auto *yearButton = dialog->calendar()->findChild<QToolButton *>(u"qt_calendar_yearbutton"_s);
    ASSERT_NE(yearButton, nullptr);
    QTest::mouseClick(yearButton, Qt::LeftButton);
    auto *year = dialog->calendar()->findChild<QSpinBox *>();
    ASSERT_NE(year, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([year] { return year->isVisible(); }));
    year->selectAll();
    QTest::keyClicks(year, u"1975"_s);
    QTest::keyClick(year, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->calendar()->yearShown(), 1975);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(picked->count(), 0);
    EXPECT_EQ(dialog->result(), 0);
}

TEST_F(DatePickerDialogTest, EscapeLeavesWithoutADay)
{
    QSignalSpy rejected(dialog.data(), &QDialog::rejected);
    QTest::keyClick(dialog->calendar(), Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(picked->count(), 0);
}

// The time picker in the same frame: the shown time is focused and selected, so "21:40" typed as soon as it
// opens replaces it and Enter takes it; what is not a time of day keeps OK off and says how to type one.
TEST(TimePickerDialog, ReadsHoursAndMinutes)
{
    const struct
    {
        const char16_t *text;
        std::optional<QTime> time;
    } cases[] = {
        {u"21:40", QTime(21, 40)}, {u"9:05", QTime(9, 5)},  {u" 09 : 05 ", QTime(9, 5)}, {u"2140", QTime(21, 40)},
        {u"9.30", QTime(9, 30)},   {u"00:00", QTime(0, 0)}, {u"24:00", std::nullopt},    {u"12:60", std::nullopt},
        {u"7", std::nullopt},      {u"", std::nullopt},     {u"21:4", std::nullopt},     {u"21:40pm", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimePickerDialog::parseTime(QString::fromUtf16(c.text)), c.time)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(TimePickerDialog, TwentyOneFortyTypedAtOnceLands)
{
    QWidget host;
    host.resize(600, 500);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QPointer<TimePickerDialog> dialog =
        new TimePickerDialog({.objectName = u"noteTime"_s, .title = u"Time"_s, .initial = QTime(9, 30)}, &host);
    QSignalSpy picked(dialog.data(), &TimePickerDialog::picked);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QLineEdit *typed = dialog->findChild<QLineEdit *>(u"noteTimeTyped"_s);
    ASSERT_NE(typed, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == typed; }));
    EXPECT_EQ(typed->selectedText(), u"09:30"_s);

    QTest::keyClicks(QApplication::focusWidget(), u"21:4"_s);
    auto *ok = dialog->findChild<QPushButton *>(u"noteTimeOk"_s);
    EXPECT_FALSE(ok->isEnabled()) << "not a time yet";
    EXPECT_TRUE(dialog->findChild<QLabel *>(u"noteTimeTypedError"_s)->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(picked.count(), 0) << "Enter takes only a time";
    QTest::keyClicks(QApplication::focusWidget(), u"0"_s);
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toTime(), QTime(21, 40));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }));
}

} // namespace TAVRIN_UNIT
} // namespace
