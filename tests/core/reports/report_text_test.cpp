// The pure text of reports: the character replacement, the organisation header's derived texts, the footer
// stamp, CSV records and the formula neutraliser, and the report window (under every test time zone).
#include "app/services/core/reports/csv_text.h"
#include "app/services/core/reports/report_types.h"
#include "app/services/core/reports/report_window.h"
#include "tests/support/qt_printers.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(ReportSanitiser, ReplacesEachOfTheTwentyTwoCharacters)
{
    const struct
    {
        char16_t from;
        const char16_t *to;
    } cases[] = {
        {0x2010, u"-"},      {0x2011, u"-"},   {0x2012, u"-"},    {0x2013, u"-"},  {0x2014, u"-"},  {0x2015, u"-"},
        {0x2212, u"-"},      {0x2018, u"'"},   {0x2019, u"'"},    {0x201A, u"'"},  {0x201B, u"'"},  {0x2032, u"'"},
        {0x201C, u"\""},     {0x201D, u"\""},  {0x201E, u"\""},   {0x201F, u"\""}, {0x2033, u"\""}, {0x2026, u"..."},
        {0x2022, u"\u00B7"}, {0x20AC, u"EUR"}, {0x2122, u"(TM)"}, {0x2192, u"->"},
    };
    ASSERT_EQ(std::size(cases), 22u);
    for (const auto &c : cases) {
        const QString in = u"a"_s + QChar(c.from) + u"b"_s;
        EXPECT_EQ(sanitizeForBase14(in), u"a"_s + QString::fromUtf16(c.to) + u"b"_s) << int(c.from);
    }
}

TEST(ReportSanitiser, LeavesEverythingElse)
{
    // U+2023 and U+2034 sit directly after the replaced U+2022 and U+2033, so a replacement by
    // range would be caught. U+00B7 must survive because it is itself what U+2022 turns into.
    for (const QString &text : {QString(), u"caf\u00E9 \t na\u00EFve \u00A3 \u00B7 \u2023 \u2034 \u4E2D"_s})
        EXPECT_EQ(sanitizeForBase14(text), text);
}

TEST(OrgHeader, CollapsesWhitespaceAndJoinsDetails)
{
    // No-break, em and ideographic spaces count as whitespace, and so does U+FEFF, which Unicode
    // does not class as a space. A mixed run becomes one plain space, and at the ends it
    // disappears.
    const struct
    {
        QString in;
        QString out;
    } collapse[] = {
        {u"  Riverside   Care  "_s, u"Riverside Care"_s},
        {u"a\u00A0\u00A0b\n\tc\r\nd"_s, u"a b c d"_s},
        {u"\u2003\u3000x\uFEFF"_s, u"x"_s},
        {u"   "_s, u""_s},
    };
    for (const auto &c : collapse)
        EXPECT_EQ(OrgHeaderData::collapseWhitespace(c.in), c.out) << c.in.toStdString();

    // The email is left unset, so the joined line must skip it without leaving a doubled
    // separator.
    OrgHeaderData org;
    org.name = u"  Riverside  Care "_s;
    org.address = u"1 Mill   Lane"_s;
    org.phone = u"0113"_s;
    org.website = u" w.example "_s;
    EXPECT_EQ(org.displayName(), u"Riverside Care"_s);
    EXPECT_EQ(org.detailLine(), u"1 Mill Lane  \u00B7  0113  \u00B7  w.example"_s);
    EXPECT_FALSE(org.isEmpty());

    // Fields holding nothing but whitespace count as blank. A logo alone makes the header
    // non-empty, so a non-empty header is no proof of a name.
    OrgHeaderData blank;
    blank.name = u" "_s;
    blank.email = u"\u00A0"_s;
    EXPECT_TRUE(blank.isEmpty());
    blank.logoBytes = QByteArray("x");
    EXPECT_FALSE(blank.isEmpty());
    EXPECT_FALSE(blank.hasName());
}

TEST(ReportStamp, EnglishMonthsWhateverTheLocale)
{
    // A default-constructed QLocale copies the current default, which is put back below. EXPECT
    // carries on after a failure, so the restore is still reached and later tests don't run in
    // German.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatGeneratedStamp(QDateTime(QDate(2026, 3, 7), QTime(9, 5))), u"7 Mar 2026 09:05"_s);
    EXPECT_EQ(formatGeneratedStamp(QDateTime(QDate(2026, 12, 25), QTime(23, 59))), u"25 Dec 2026 23:59"_s);
    QLocale::setDefault(before);
    // An instant is shown in local time.
    const QDateTime utc(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    // The expected day and time come from the machine's own zone, because 12:00 UTC on 1 July is
    // already 2 July at UTC+14. No offset is large enough to leave July, so the month can be
    // fixed.
    const QDateTime local = utc.toLocalTime();
    EXPECT_EQ(formatGeneratedStamp(utc),
              u"%1 Jul 2026 %2"_s.arg(local.date().day()).arg(local.time().toString(u"HH:mm"_s)));
    EXPECT_EQ(formatGeneratedStamp(QDateTime()), QString());
}

TEST(Csv, RecordsQuotingAndByteOrderMark)
{
    const QString text = csvtext::buildCsv({u"Name"_s, u"Hours"_s}, {{u"Ann"_s, 37.5}});
    EXPECT_EQ(text, u"Name,Hours\r\nAnn,37.5"_s);
    EXPECT_EQ(csvtext::encodeForFile(text), QByteArray("\xEF\xBB\xBFName,Hours\r\nAnn,37.5"));
    EXPECT_EQ(csvtext::buildCsv({}, {}), QString());

    // Text starting with =, @, +, -, tab or carriage return gets an apostrophe unless it reads as
    // a number, so -12.5 stays while -1e does not. Quoting comes second and wraps the apostrophe
    // too, as the =1,2 row shows. Commas, quotes, line breaks and a space at either end call for
    // quotes; a leading tab does not.
    const struct
    {
        QVariant in;
        QString out;
    } fields[] = {
        {u"a,b"_s, u"\"a,b\""_s},
        {u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s},
        {u"two\nlines"_s, u"\"two\nlines\""_s},
        {u"cr\rhere"_s, u"\"cr\rhere\""_s},
        {u" lead"_s, u"\" lead\""_s},
        {u"trail "_s, u"\"trail \""_s},
        {u"plain"_s, u"plain"_s},
        {u""_s, u""_s},
        {QVariant(), u""_s},
        {42, u"42"_s},
        {-3.25, u"-3.25"_s},
        {u"=SUM(A1:A2)"_s, u"'=SUM(A1:A2)"_s},
        {u"@cmd"_s, u"'@cmd"_s},
        {u"+44 7700 900123"_s, u"'+44 7700 900123"_s},
        {u"-"_s, u"'-"_s},
        {u"=1,2"_s, u"\"'=1,2\""_s},
        {u"-12.5"_s, u"-12.5"_s},
        {u"+42"_s, u"+42"_s},
        {u"-1.5e3"_s, u"-1.5e3"_s},
        {u"\t123"_s, u"\t123"_s},
        {u"-0x1F"_s, u"-0x1F"_s},
        {u"-NaN"_s, u"-NaN"_s},
        {u"-Infinity"_s, u"-Infinity"_s},
        {u"-1e"_s, u"'-1e"_s},
        {u"\tcmd"_s, u"'\tcmd"_s},
        {u"\r1x"_s, u"\"'\r1x\""_s},
        {u"=a "_s, u"\"'=a \""_s},
        {u"caf\u00e9 \U0001F600"_s, u"caf\u00e9 \U0001F600"_s},
        {u"-\u00e9"_s, u"'-\u00e9"_s},
        {true, u"true"_s},
        {qint64(-9000000000), u"-9000000000"_s},
        {QVariant(1.5f), u"1.5"_s},
        {1e21, u"1e+21"_s},
        {QVariant(QDate(2026, 3, 1)), u"2026-03-01"_s},
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.in.toString().toStdString());
        EXPECT_EQ(csvtext::buildCsv({f.in}, {}), f.out);
        // The file, written straight into its bytes, is the text's in UTF-8 after the byte order mark,
        // whether the field comes in a row or is written by its type.
        const QByteArray file = csvtext::encodeForFile(f.out + u"\r\n"_s + f.out + u',' + f.out);
        EXPECT_EQ(csvtext::buildCsvFile({f.in}, {{f.in, f.in}}), file);
        csvtext::CsvWriter csv;
        // Record 0 gets one field and record 1 gets two, the same shape as the heading and row
        // above, so both ways of writing must give identical bytes.
        for (int record = 0; record < 2; ++record) {
            csv.beginRecord();
            for (int i = 0; i <= record; ++i) {
                // Bool and date values have no branch of their own and go through field, while int
                // and float are widened first. 1.5f is exact in binary, so it still prints as 1.5.
                const int type = f.in.metaType().id();
                if (type == QMetaType::QString)
                    csv.text(f.in.toString());
                else if (type == QMetaType::Double || type == QMetaType::Float)
                    csv.number(f.in.toDouble());
                else if (type == QMetaType::LongLong || type == QMetaType::Int)
                    csv.number(f.in.toLongLong());
                else if (!f.in.isValid())
                    csv.empty();
                else
                    csv.field(f.in);
            }
        }
        EXPECT_EQ(csv.take(), file);
    }
    // Headings pass through the same steps.
    EXPECT_EQ(csvtext::buildCsv({u"=x"_s, u"a b"_s}, {{u"1"_s}}), u"'=x,a b\r\n1"_s);
    // Empty records keep their line; a lone surrogate is written as the text's own encoding writes it.
    EXPECT_EQ(csvtext::buildCsvFile({}, {{}, {u"a"_s}}), QByteArray("\xEF\xBB\xBF\r\n\r\na"));
    // The expected bytes come from encodeForFile, so this checks that the direct writer agrees
    // with the text route on a broken surrogate, not which bytes they pick.
    const QString lone = u"x"_s + QChar(0xD800) + u"y"_s;
    EXPECT_EQ(csvtext::buildCsvFile({lone}, QList<CsvRow>{CsvRow{QString(u"="_s + lone)}}),
              csvtext::encodeForFile(lone + u"\r\n'="_s + lone));
}

TEST(ReportWindow, CountsCalendarDaysBackFromToday)
{
    // Seven days counting today run from 4 to 10 March; with false, today is not counted and the
    // start moves to 10 - 7 = 3 March. The end is the midnight that opens today, so 15:30 plays no
    // part.
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 30));
    EXPECT_EQ(reportWindow(now, 7), (ReportWindow{QDate(2026, 3, 4).startOfDay(), QDate(2026, 3, 10).startOfDay()}));
    EXPECT_EQ(reportWindow(now, 7, false),
              (ReportWindow{QDate(2026, 3, 3).startOfDay(), QDate(2026, 3, 10).startOfDay()}));
    // Across the last Sunday of March (and the second Sunday in New York) the start stays at midnight.
    const ReportWindow spring = reportWindow(QDateTime(QDate(2026, 4, 2), QTime(8, 0)), 14);
    EXPECT_EQ(spring.start.date(), QDate(2026, 3, 20));
    EXPECT_EQ(spring.start.time(), QTime(0, 0));
    EXPECT_EQ(spring.end.time(), QTime(0, 0));
}

} // namespace TAVRIN_UNIT
} // namespace
