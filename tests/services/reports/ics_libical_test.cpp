// The calendar file read back by libical: identifiers, floating start and end, the all-day form, and
// summaries unescaped and unfolded.
#include "app/services/core/reports/ics_text.h"

#include <libical/ical.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Holds copies of the strings, so an event stays usable after readBack() has freed the parsed
// calendar.
struct Event
{
    std::string uid;
    std::string summary;
    icaltimetype start;
    // Not filled in when hasEnd is false, so check that first.
    icaltimetype end;
    bool hasEnd = false;
};

// Returns an empty list when the text does not parse, which the caller's size check then reports.
std::vector<Event> readBack(const QString &text)
{
    std::unique_ptr<icalcomponent, void (*)(icalcomponent *)> calendar(
        icalparser_parse_string(text.toUtf8().constData()), icalcomponent_free);
    std::vector<Event> events;
    if (!calendar)
        return events;
    for (icalcomponent *e = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        Event ev;
        // The getter may return null, and a std::string must not be built from that, so a missing
        // value becomes an empty string.
        ev.uid = icalcomponent_get_uid(e) ? icalcomponent_get_uid(e) : "";
        ev.summary = icalcomponent_get_summary(e) ? icalcomponent_get_summary(e) : "";
        ev.start = icalcomponent_get_dtstart(e);
        // Looks for the property itself because libical can also work out an end from a duration;
        // only a written DTEND should count.
        ev.hasEnd = icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY) != nullptr;
        if (ev.hasEnd)
            ev.end = icalcomponent_get_dtend(e);
        events.push_back(ev);
    }
    return events;
}

TEST(IcsLibical, ReadsTheCalendarBack)
{
    QString longName;
    // Each round adds a two-byte and a three-byte character: 40 rounds make 200 UTF-8 bytes, well
    // past the 75 octets of one calendar line, so the summary must be folded, and a fold inside a
    // character would spoil it.
    for (int i = 0; i < 40; ++i)
        longName += u"\u00E9\u20AC"_s;
    // The second shift's start, "nine", is no clock time, which leads to the all-day form without
    // an end.
    const QList<MyShift> shifts{
        MyShift{u"Smith; North, \\ Wing"_s, QDate(2026, 3, 7), u"Night"_s, u"20:00"_s, u"08:00"_s},
        MyShift{longName, QDate(2026, 3, 8), u"Day"_s, u"nine"_s, u"17:00"_s},
        MyShift{u"Line\r\nBreak"_s, QDate(2026, 3, 9), u"Day"_s, u"09:00"_s, u"17:00"_s},
    };
    const QString text =
        icstext::buildIcs(shifts, u"s1"_s, u"Ann"_s, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    const std::vector<Event> events = readBack(text);
    ASSERT_EQ(events.size(), 3u);

    EXPECT_EQ(events[0].summary, "Night \u2014 Smith; North, \\ Wing");
    EXPECT_EQ(events[0].uid.rfind("rota-20260307-", 0), 0u);
    EXPECT_TRUE(events[0].uid.ends_with("@norvane"));
    EXPECT_TRUE(events[0].start.zone == nullptr || icaltime_is_utc(events[0].start) == 0);
    EXPECT_EQ(events[0].start.is_date, 0);
    EXPECT_EQ(events[0].start.hour, 20);
    ASSERT_TRUE(events[0].hasEnd);
    // 08:00 is earlier than the 20:00 start, so the shift of 7 March ends on the 8th.
    EXPECT_EQ(events[0].end.day, 8);
    EXPECT_EQ(events[0].end.hour, 8);
    EXPECT_EQ(icaltime_is_utc(events[0].end), 0); // floating: no "Z", no zone

    EXPECT_EQ(events[1].summary, QString(u"Day \u2014 "_s + longName).toStdString()); // unfolded whole
    EXPECT_EQ(events[1].start.is_date, 1);
    EXPECT_EQ(events[1].start.day, 8);
    EXPECT_FALSE(events[1].hasEnd);

    // The CR LF pair comes back as a single line feed.
    EXPECT_EQ(events[2].summary, "Day \u2014 Line\nBreak");
    EXPECT_NE(events[0].uid, events[2].uid);
}

} // namespace TAVRIN_UNIT
} // namespace
