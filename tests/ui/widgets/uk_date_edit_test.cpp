// The date box that takes a day typed whole as d/M/yyyy in any display format, keeps typing into one part
// as a QDateEdit does, and goes back to the last day for a text that is no day in its range.
#include "app/ui/widgets/uk_date_edit.h"

#include "tests/support/qt_printers.h"

#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(UkDateEdit, ADayTypedWholeReadsInEveryDisplayFormatAndANonDayGoesBack)
{
    const QDate before(2026, 1, 1);
    const struct
    {
        const char16_t *typed;
        QDate day;
    } cases[] = {
        {u"5/3/2026", QDate(2026, 3, 5)},
        {u"05/03/2026", QDate(2026, 3, 5)},
        {u"15/10/2026", QDate(2026, 10, 15)},
        {u"31/2/2026", before}, // no such day
        {u"5/3/2031", before},  // outside the box's range
        {u"5/3/26", before},    // a year needs four digits
    };
    for (const QString &format : {u"dd/MM/yyyy"_s, u"dd MMM yyyy"_s, u"d MMM yyyy"_s}) {
        for (const auto &c : cases) {
            const QString typed = QString::fromUtf16(c.typed);
            SCOPED_TRACE(QString(format + u" ← "_s + typed).toStdString());
            UkDateEdit edit(before);
            edit.setDisplayFormat(format);
            edit.setLocale(QLocale::c());
            edit.setDateRange(QDate(2023, 1, 1), QDate(2030, 1, 1));
            edit.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
            edit.findChild<QLineEdit *>()->selectAll();
            QTest::keyClicks(&edit, typed);
            QTest::keyClick(&edit, Qt::Key_Return);
            EXPECT_EQ(edit.date(), c.day);
            EXPECT_EQ(edit.text(), QLocale::c().toString(c.day, format)) << "shown in the display format";
        }
    }
}

TEST(UkDateEdit, TypingIntoOnePartAndTheArrowsStillWork)
{
    UkDateEdit edit(QDate(2026, 1, 1));
    edit.setDisplayFormat(u"dd MMM yyyy"_s);
    edit.setLocale(QLocale::c());
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    edit.setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(&edit, u"07"_s);
    EXPECT_EQ(edit.date(), QDate(2026, 1, 7));
    edit.setSelectedSection(QDateTimeEdit::DaySection); // the typing moved on to the month
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.date(), QDate(2026, 1, 8));
}

} // namespace TAVRIN_UNIT
} // namespace
