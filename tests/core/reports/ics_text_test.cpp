// The calendar text: a golden file, FNV-1a digests, folding of multi-byte characters, escaping, identifiers.
#include "app/services/core/reports/ics_text.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

const QDateTime stamp(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::UTC);

MyShift shift(const QString &client, QDate date, const QString &name, const QString &start, const QString &end)
{
    return MyShift{client, date, name, start, end};
}

TEST(Ics, GoldenCalendar)
{
    const QList<MyShift> shifts{
        shift(u"Mrs Smith, North"_s, QDate(2026, 3, 7), u"Night"_s, u"20:00"_s, u"08:00"_s),
        shift(u"Mr Jones"_s, QDate(2026, 3, 8), u"Day"_s, u"09:00"_s, u"09:00"_s),
        shift(u"Mr Jones"_s, QDate(2026, 3, 8), u"Day"_s, u"9"_s, u"17:30"_s),
    };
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
    more.prepend(shift(u"Other"_s, QDate(2026, 3, 1), u"Day"_s, u"08:00"_s, u"16:00"_s));
    const QString again = icstext::buildIcs(more, u"s1"_s, u"Ann Hughes"_s, stamp);
    for (const QString &uid : {u"20260307|s1|Mrs Smith, North|Night|0"_s, u"20260308|s1|Mr Jones|Day|1"_s})
        EXPECT_TRUE(again.contains(icstext::stableDigest(uid)));
}

TEST(Ics, DigestIsFnv1a)
{
    // Published FNV-1a 32-bit vectors.
    EXPECT_EQ(icstext::stableDigest(QString()), u"811c9dc5"_s);
    EXPECT_EQ(icstext::stableDigest(u"a"_s), u"e40c292c"_s);
    EXPECT_EQ(icstext::stableDigest(u"foobar"_s), u"bf9cf968"_s);
    // Over UTF-8 bytes.
    EXPECT_EQ(icstext::stableDigest(u"\u00E9"_s), icstext::stableDigest(QString::fromUtf8("\xC3\xA9")));
}

TEST(Ics, IdentityEscapesPipesAndBackslashes)
{
    const QList<MyShift> piped{shift(u"A|B"_s, QDate(2026, 3, 7), u"Day"_s, u"x"_s, u"y"_s)};
    const QString text = icstext::buildIcs(piped, u"s\\1"_s, u"N"_s, stamp);
    EXPECT_TRUE(text.contains(icstext::stableDigest(u"20260307|s\\\\1|A\\|B|Day|0"_s)));
    EXPECT_TRUE(text.contains(u"SUMMARY:Day \u2014 A|B\r\n"_s));
}

TEST(Ics, EscapesTextAndDropsControls)
{
    EXPECT_EQ(icstext::escapeText(u"a\\b;c,d\ne"_s), u"a\\\\b\\;c\\,d\\ne"_s);
    EXPECT_EQ(icstext::escapeText(u"one\r\ntwo\rthree"_s), u"one\\ntwo\\nthree"_s);
    EXPECT_EQ(icstext::escapeText(u"x\u0001y\tz\u007F"_s), u"xy\tz"_s);
}

TEST(Ics, FoldsWithoutSplittingCharacters)
{
    for (const QString &letter : {u"\u00E9"_s, u"\u20AC"_s, u"\U0001F600"_s}) {
        SCOPED_TRACE(letter.toStdString());
        QString line = u"SUMMARY:"_s;
        for (int i = 0; i < 60; ++i)
            line += letter;
        const QByteArray folded = icstext::writeContentLine(line);
        ASSERT_TRUE(folded.endsWith("\r\n"));
        const QList<QByteArray> pieces = folded.chopped(2).split('\n');
        QByteArray joined;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            QByteArray piece = pieces[i];
            if (piece.endsWith('\r'))
                piece.chop(1);
            EXPECT_LE(piece.size(), 75);
            if (i > 0) {
                ASSERT_TRUE(piece.startsWith(' '));
                piece = piece.mid(1);
            }
            EXPECT_EQ(QString::fromUtf8(piece).toUtf8(), piece); // whole characters only
            EXPECT_FALSE(QString::fromUtf8(piece).contains(QChar::ReplacementCharacter));
            joined += piece;
        }
        EXPECT_GT(pieces.size(), 1);
        EXPECT_EQ(QString::fromUtf8(joined), line);
    }
    EXPECT_EQ(icstext::writeContentLine(u"SHORT"_s), QByteArray("SHORT\r\n"));
}

} // namespace TAVRIN_UNIT
} // namespace
