#include "app/services/core/reports/ics_text.h"

#include <QHash>
#include <QTime>

#include <optional>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace icstext {

namespace {

QString two(int n)
{
    return u"%1"_s.arg(n, 2, 10, QChar(u'0'));
}

// A calendar date holds a four-digit year: years 1 to 9999 (the proleptic year 0 has no QDate).
bool inCalendarRange(const QDate &d)
{
    return d.isValid() && d.year() >= 1 && d.year() <= 9999;
}

QString dateDigits(const QDate &d)
{
    if (!inCalendarRange(d))
        throw std::out_of_range("a date outside the calendar's years 1 to 9999");
    return u"%1"_s.arg(d.year(), 4, 10, QChar(u'0')) + two(d.month()) + two(d.day());
}

QString utcStamp(const QDateTime &now)
{
    const QDateTime u = now.toUTC();
    return dateDigits(u.date()) + u'T' + two(u.time().hour()) + two(u.time().minute()) + two(u.time().second()) + u'Z';
}

/// "HH:mm" read leniently: two integer parts around one ":", whitespace and a sign allowed.
std::optional<std::pair<int, int>> parseHm(const QString &text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    bool okH = false;
    bool okM = false;
    const int h = parts[0].trimmed().toInt(&okH);
    const int m = parts[1].trimmed().toInt(&okM);
    if (!okH || !okM)
        return std::nullopt;
    return std::pair{h, m};
}

/// The date at hour:minute on the calendar, an hour of 24 or more rolling into later days; none when
/// that falls outside the calendar's years.
std::optional<std::pair<QDate, int>> atClock(const QDate &day, int hour, int minute)
{
    const qint64 total = qint64(hour) * 60 + minute;
    qint64 days = total / 1440;
    qint64 rest = total % 1440;
    if (rest < 0) {
        rest += 1440;
        days -= 1;
    }
    // Further than the whole calendar is wide can only land outside it (and keeps addDays in range).
    constexpr qint64 calendarDays = 9999LL * 366;
    if (days > calendarDays || days < -calendarDays)
        return std::nullopt;
    const QDate date = day.addDays(days);
    if (!inCalendarRange(date))
        return std::nullopt;
    return std::pair{date, int(rest)};
}

QString localForm(const std::pair<QDate, int> &at)
{
    return dateDigits(at.first) + u'T' + two(at.second / 60) + two(at.second % 60) + u"00"_s;
}

QString escapeIdentity(const QString &text)
{
    QString out = text;
    out.replace(u"\\"_s, u"\\\\"_s);
    out.replace(u"|"_s, u"\\|"_s);
    return out;
}

} // namespace

QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\";
            break;
        case u';':
            out += u"\\;";
            break;
        case u',':
            out += u"\\,";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\n";
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            break;
        case u'\t':
            out += c;
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                break; // a raw control character would break the line or hide a property
            out += c;
        }
    }
    return out;
}

QString stableDigest(const QString &text)
{
    quint32 hash = 0x811c9dc5u;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return u"%1"_s.arg(hash, 8, 16, QChar(u'0'));
}

QByteArray writeContentLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    if (bytes.size() <= 75)
        return bytes + "\r\n";
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 74 * 3 + 4);
    qsizetype pos = 0;
    bool first = true;
    while (pos < bytes.size()) {
        const qsizetype limit = first ? 75 : 74;
        qsizetype cut = std::min(bytes.size(), pos + limit);
        // Never cut before a continuation byte (10xxxxxx): move back to the start of its character.
        while (cut < bytes.size() && cut > pos + 1 && (static_cast<quint8>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        if (!first)
            out += ' ';
        out += bytes.mid(pos, cut - pos);
        out += "\r\n";
        pos = cut;
        first = false;
    }
    return out;
}

QString buildIcs(const QList<MyShift> &shifts, const QString &staffId, const QString &staffName, const QDateTime &now)
{
    const QString stamp = utcStamp(now);
    QByteArray out;
    auto line = [&out](const QString &text) { out += writeContentLine(text); };
    line(u"BEGIN:VCALENDAR"_s);
    line(u"VERSION:2.0"_s);
    line(u"PRODID:-//Norvane Pro//Rota Export//EN"_s);
    line(u"CALSCALE:GREGORIAN"_s);
    line(u"X-WR-CALNAME:"_s + escapeText(staffName + u" \u2014 Rota"_s));
    QHash<QString, int> seen; // date, client and shift name -> shifts before this one
    for (const MyShift &shift : shifts) {
        const QString d = dateDigits(shift.date);
        const QString identityKey = d + QChar(0) + shift.clientName + QChar(0) + shift.shiftName;
        const int n = seen.value(identityKey, 0);
        seen.insert(identityKey, n + 1);
        const QString identity = d + u'|' + escapeIdentity(staffId) + u'|' + escapeIdentity(shift.clientName) + u'|'
                                 + escapeIdentity(shift.shiftName) + u'|' + QString::number(n);
        line(u"BEGIN:VEVENT"_s);
        line(u"UID:rota-"_s + d + u'-' + stableDigest(identity) + u"@norvane"_s);
        line(u"SEQUENCE:0"_s);
        line(u"DTSTAMP:"_s + stamp);
        line(u"SUMMARY:"_s + escapeText(shift.shiftName + u" \u2014 "_s + shift.clientName));
        const auto start = parseHm(shift.startTime);
        const auto end = parseHm(shift.endTime);
        // Times that land outside the calendar's years cannot be written: read as times that cannot be read.
        const auto from = start ? atClock(shift.date, start->first, start->second) : std::nullopt;
        auto to = end ? atClock(shift.date, end->first, end->second) : std::nullopt;
        if (from && to && !(*from < *to)) {
            to->first = to->first.addDays(1);
            if (!inCalendarRange(to->first))
                to.reset();
        }
        if (from && to) {
            line(u"DTSTART:"_s + localForm(*from));
            line(u"DTEND:"_s + localForm(*to));
        } else {
            line(u"DTSTART;VALUE=DATE:"_s + d);
        }
        line(u"END:VEVENT"_s);
    }
    line(u"END:VCALENDAR"_s);
    return QString::fromUtf8(out);
}

} // namespace icstext
