// The calendar text: a golden file, FNV-1a digests, folding of multi-byte characters, escaping, identifiers.
#include "app/services/core/reports/ics_text.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// UTC matters here: the stamp is written with a trailing Z, as 20260301T102030Z, whereas shift
// times are written as local times without one.
const QDateTime stamp(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::UTC);

MyShift shift(const QString &client, QDate date, const QString &name, const QString &start, const QString &end)
{
    return MyShift{client, date, name, start, end};
}

TEST(Ics, GoldenCalendar)
{
    // One shift for each way of reading times. 20:00 to 08:00 ends on the next day, 09:00 to 09:00
    // counts as a full 24 hours, and "9" is not accepted as a time, so that shift becomes an
    // all-day event with no DTEND.
    const QList<MyShift> shifts{
        shift(u"Mrs Smith, North"_s, QDate(2026, 3, 7), u"Night"_s, u"20:00"_s, u"08:00"_s),
        shift(u"Mr Jones"_s, QDate(2026, 3, 8), u"Day"_s, u"09:00"_s, u"09:00"_s),
        shift(u"Mr Jones"_s, QDate(2026, 3, 8), u"Day"_s, u"9"_s, u"17:30"_s),
    };
    // The digests fill %1 to %3 and are taken over date, staff id, client, shift name and a repeat
    // counter. The two Mr Jones shifts agree in all but their times, which are not part of the
    // identity, so only the counter, 0 then 1, keeps their identifiers apart.
    const QString expected = u"BEGIN:VCALENDAR\r\n"
                             "VERSION:2.0\r\n"
                             "PRODID:-//Norvane Pro//Rota Export//EN\r\n"
                             "CALSCALE:GREGORIAN\r\n"
                             "X-WR-CALNAME:Ann Hughes \u2014 Rota\r\n"
                             "BEGIN:VEVENT\r\n"
                             "UID:rota-20260307-%1@norvane\r\n"
                             "SEQUENCE:0\r\n"
                             "DTSTAMP:20260301T102030Z\r\n"
                             "SUMMARY:Night \u2014 Mrs Smith\\, North\r\n"
                             "DTSTART:20260307T200000\r\n"
                             "DTEND:20260308T080000\r\n"
                             "END:VEVENT\r\n"
                             "BEGIN:VEVENT\r\n"
                             "UID:rota-20260308-%2@norvane\r\n"
                             "SEQUENCE:0\r\n"
                             "DTSTAMP:20260301T102030Z\r\n"
                             "SUMMARY:Day \u2014 Mr Jones\r\n"
                             "DTSTART:20260308T090000\r\n"
                             "DTEND:20260309T090000\r\n"
                             "END:VEVENT\r\n"
                             "BEGIN:VEVENT\r\n"
                             "UID:rota-20260308-%3@norvane\r\n"
                             "SEQUENCE:0\r\n"
                             "DTSTAMP:20260301T102030Z\r\n"
                             "SUMMARY:Day \u2014 Mr Jones\r\n"
                             "DTSTART;VALUE=DATE:20260308\r\n"
                             "END:VEVENT\r\n"
                             "END:VCALENDAR\r\n"_s.arg(icstext::stableDigest(u"20260307|s1|Mrs Smith, North|Night|0"_s),
                                                       icstext::stableDigest(u"20260308|s1|Mr Jones|Day|0"_s),
                                                       icstext::stableDigest(u"20260308|s1|Mr Jones|Day|1"_s));
    EXPECT_EQ(icstext::buildIcs(shifts, u"s1"_s, u"Ann Hughes"_s, stamp), expected);
    // The same list again gives the same identifiers; an unrelated earlier shift changes none of them.
    QList<MyShift> more = shifts;
    // The new shift goes in front so that every old one moves down a place. If the identity used
    // the position in the list, the digests checked below would change, and calendars that match
    // events by UID would see new events.
    more.prepend(shift(u"Other"_s, QDate(2026, 3, 1), u"Day"_s, u"08:00"_s, u"16:00"_s));
    const QString again = icstext::buildIcs(more, u"s1"_s, u"Ann Hughes"_s, stamp);
    for (const QString &uid : {u"20260307|s1|Mrs Smith, North|Night|0"_s, u"20260308|s1|Mr Jones|Day|1"_s})
        EXPECT_TRUE(again.contains(icstext::stableDigest(uid)));
}

// The lines of the one event a shift gives, between SUMMARY and END:VEVENT.
QStringList icsTimeLines(const MyShift &s)
{
    // Splitting on CRLF gives one entry per content line as long as no line is folded, which holds
    // for the short texts used here.
    const QStringList lines = icstext::buildIcs({s}, u"s1"_s, u"Ann"_s, stamp).split(u"\r\n"_s);
    QStringList out;
    // The first section call cuts UID:rota-20260307-<digest>@norvane back to UID:rota-20260307, so
    // the cases need not know the digest. DTSTART and DTEND lines contain no dash and pass through
    // whole.
    for (const QString &l : lines)
        if (l.startsWith(u"DTSTART"_s) || l.startsWith(u"DTEND"_s) || l.startsWith(u"UID"_s))
            out << l.section(u'-', 0, 1).section(u'@', 0, 0);
    return out;
}

TEST(Ics, YearsHaveFourDigitsAndTimesOutsideTheCalendarGiveAllDayEvents)
{
    // The expected lines show which of two outcomes applies: timed events carry DTSTART and DTEND,
    // the fallback a lone DTSTART;VALUE=DATE. 2147483647 is the largest 32-bit int, so turning
    // that many hours into minutes would overflow 32-bit arithmetic. 8760 hours is exactly 365
    // days, so it lands on 7 March 2027 at 00:00, while the UID keeps the shift's own date of
    // 20260307.
    const struct
    {
        const char *name;
        MyShift shift;
        QStringList lines;
    } cases[] = {
        {"year 999",
         shift(u"C"_s, QDate(999, 1, 2), u"Day"_s, u"09:00"_s, u"17:00"_s),
         {u"UID:rota-09990102"_s, u"DTSTART:09990102T090000"_s, u"DTEND:09990102T170000"_s}},
        {"year 1",
         shift(u"C"_s, QDate(1, 1, 1), u"Day"_s, u"09:00"_s, u"17:00"_s),
         {u"UID:rota-00010101"_s, u"DTSTART:00010101T090000"_s, u"DTEND:00010101T170000"_s}},
        {"last day",
         shift(u"C"_s, QDate(9999, 12, 31), u"Night"_s, u"20:00"_s, u"23:59"_s),
         {u"UID:rota-99991231"_s, u"DTSTART:99991231T200000"_s, u"DTEND:99991231T235900"_s}},
        // An overnight end on the calendar's last day would fall in year 10000.
        {"overnight past the end",
         shift(u"C"_s, QDate(9999, 12, 31), u"Night"_s, u"20:00"_s, u"08:00"_s),
         {u"UID:rota-99991231"_s, u"DTSTART;VALUE=DATE:99991231"_s}},
        {"huge hour",
         shift(u"C"_s, QDate(2026, 3, 7), u"Day"_s, u"2147483647:00"_s, u"17:00"_s),
         {u"UID:rota-20260307"_s, u"DTSTART;VALUE=DATE:20260307"_s}},
        {"hugely negative hour",
         shift(u"C"_s, QDate(2026, 3, 7), u"Day"_s, u"09:00"_s, u"-2147483647:00"_s),
         {u"UID:rota-20260307"_s, u"DTSTART;VALUE=DATE:20260307"_s}},
        {"hours rolling over years in range",
         shift(u"C"_s, QDate(2026, 3, 7), u"Day"_s, u"8760:00"_s, u"8761:00"_s),
         {u"UID:rota-20260307"_s, u"DTSTART:20270307T000000"_s, u"DTEND:20270307T010000"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(icsTimeLines(c.shift), c.lines) << c.name;

    // A date or stamp the calendar cannot hold is refused, not written with five or more digits.
    EXPECT_THROW(icstext::buildIcs({shift(u"C"_s, QDate(10000, 1, 1), u"D"_s, u"09:00"_s, u"10:00"_s)}, u"s1"_s,
                                   u"Ann"_s, stamp),
                 std::out_of_range);
    // A null date has no digits to write, so it is refused in the same way as a year past 9999.
    EXPECT_THROW(icstext::buildIcs({shift(u"C"_s, QDate(), u"D"_s, u"09:00"_s, u"10:00"_s)}, u"s1"_s, u"Ann"_s, stamp),
                 std::out_of_range);
    // The shift list is empty, so the stamp alone must cause the throw: it is checked even when no
    // event would use it.
    EXPECT_THROW(icstext::buildIcs({}, u"s1"_s, u"Ann"_s, QDateTime(QDate(12000, 1, 1), QTime(0, 0), Qt::UTC)),
                 std::out_of_range);
}

TEST(Ics, DigestIsFnv1a)
{
    // Published FNV-1a 32-bit vectors.
    EXPECT_EQ(icstext::stableDigest(QString()), u"811c9dc5"_s);
    // The digest is text: eight lowercase hex digits for the 32-bit hash.
    EXPECT_EQ(icstext::stableDigest(u"a"_s), u"e40c292c"_s);
    EXPECT_EQ(icstext::stableDigest(u"foobar"_s), u"bf9cf968"_s);
    // Over UTF-8 bytes.
    EXPECT_EQ(icstext::stableDigest(u"\u00E9"_s), icstext::stableDigest(QString::fromUtf8("\xC3\xA9")));
}

TEST(Ics, IdentityEscapesPipesAndBackslashes)
{
    // Without escaping, client "A|B" with shift "Day" would join to the same text as client "A"
    // with shift "B|Day", and two different shifts could share an identifier. The times are
    // unreadable on purpose, as they play no part in the identity.
    const QList<MyShift> piped{shift(u"A|B"_s, QDate(2026, 3, 7), u"Day"_s, u"x"_s, u"y"_s)};
    const QString text = icstext::buildIcs(piped, u"s\\1"_s, u"N"_s, stamp);
    // In C++ source each backslash is doubled: the staff id is s\1, which enters the identity as
    // s\\1, and the client enters it as A\|B.
    EXPECT_TRUE(text.contains(icstext::stableDigest(u"20260307|s\\\\1|A\\|B|Day|0"_s)));
    // Pipe escaping belongs to the identity only; the visible summary keeps the plain A|B.
    EXPECT_TRUE(text.contains(u"SUMMARY:Day \u2014 A|B\r\n"_s));
}

TEST(Ics, EscapesTextAndDropsControls)
{
    // The backslash already in the text is doubled, but those added before the semicolon, comma
    // and n are not, so a replacement done in steps must treat backslashes first.
    EXPECT_EQ(icstext::escapeText(u"a\\b;c,d\ne"_s), u"a\\\\b\\;c\\,d\\ne"_s);
    // A CRLF pair counts as one line break, not two, and a lone CR counts as one as well.
    EXPECT_EQ(icstext::escapeText(u"one\r\ntwo\rthree"_s), u"one\\ntwo\\nthree"_s);
    // Tab is the control character that survives here; U+0001 and U+007F are removed without
    // leaving a gap.
    EXPECT_EQ(icstext::escapeText(u"x\u0001y\tz\u007F"_s), u"xy\tz"_s);
}

TEST(Ics, FoldsWithoutSplittingCharacters)
{
    // The letters take 2, 3 and 4 bytes in UTF-8, and the last is also a surrogate pair in UTF-16.
    // With the 8 bytes of "SUMMARY:", sixty copies make 128, 188 and 248 bytes, all well past one
    // line, so cuts fall at different offsets within the characters.
    for (const QString &letter : {u"\u00E9"_s, u"\u20AC"_s, u"\U0001F600"_s}) {
        SCOPED_TRACE(letter.toStdString());
        QString line = u"SUMMARY:"_s;
        for (int i = 0; i < 60; ++i)
            line += letter;
        const QByteArray folded = icstext::writeContentLine(line);
        ASSERT_TRUE(folded.endsWith("\r\n"));
        // Only the final CRLF is chopped off. Splitting at \n then leaves a \r at the end of each
        // piece but the last, which the loop strips.
        const QList<QByteArray> pieces = folded.chopped(2).split('\n');
        QByteArray joined;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            QByteArray piece = pieces[i];
            if (piece.endsWith('\r'))
                piece.chop(1);
            // The limit counts bytes, not characters, and includes the leading space of a
            // continuation line, so this check must come before that space is removed.
            EXPECT_LE(piece.size(), 75);
            if (i > 0) {
                ASSERT_TRUE(piece.startsWith(' '));
                piece = piece.mid(1);
            }
            // A character cut in half would decode to U+FFFD and encode back to other bytes, so
            // the round trip would differ.
            EXPECT_EQ(QString::fromUtf8(piece).toUtf8(), piece); // whole characters only
            EXPECT_FALSE(QString::fromUtf8(piece).contains(QChar::ReplacementCharacter));
            joined += piece;
        }
        EXPECT_GT(pieces.size(), 1);
        // Folding must be reversible: with the line breaks and single leading spaces removed,
        // nothing may be lost or added.
        EXPECT_EQ(QString::fromUtf8(joined), line);
    }
    EXPECT_EQ(icstext::writeContentLine(u"SHORT"_s), QByteArray("SHORT\r\n"));
}

} // namespace TAVRIN_UNIT
} // namespace
