/*
 * Keeps import warnings as compact records that are worded when read. Additions reach one deque
 * through items(), which first gives the list its own copy if it is shared, while reads go through
 * view() and change nothing. Kinds that name two texts are packed into one text and a number where
 * they fit, and are otherwise worded at once. Labels of workforce data set columns come from the
 * column table, by position.
 */
#include "app/services/workbook_import/import_warnings.h"

#include "app/services/workbook_import/workbook_columns.h"

using namespace Qt::StringLiterals;

QString importWarningLabel(ImportWarningField field)
{
    switch (field) {
    case ImportWarningField::none:
        return {};
    case ImportWarningField::minHours:
        return u"Min Hours"_s;
    case ImportWarningField::maxHours:
        return u"Max Hours"_s;
    case ImportWarningField::annualLeaveEntitlement:
        return u"Annual Leave Entitlement"_s;
    case ImportWarningField::dateOfBirth:
        return u"Date of Birth"_s;
    case ImportWarningField::startDate:
        return u"Start Date"_s;
    case ImportWarningField::contractExpiry:
        return u"Contract Expiry Date"_s;
    case ImportWarningField::hourlyRate:
        return u"Hourly Rate"_s;
    case ImportWarningField::overtimeThreshold:
        return u"Overtime Threshold"_s;
    case ImportWarningField::overtimeMultiplier:
        return u"Overtime Multiplier"_s;
    case ImportWarningField::overtimeRate:
        return u"Overtime Rate"_s;
    case ImportWarningField::firstAscWds:
        break;
    }
    // Values past firstAscWds match no case, so they leave the switch and arrive here too: 13 - 11
    // = 2 picks the third column's label. An index past the table gives an empty label.
    const int index = int(field) - int(ImportWarningField::firstAscWds);
    const QList<AscWdsColumn> &columns = ascWdsColumns();
    return index >= 0 && index < columns.size() ? columns[index].label : QString();
}

// The Column Guide also says 20, 48 and 0 for these three fields when blank, so a change here has
// to be made there too.
QString importWarningDefault(ImportWarningField field)
{
    switch (field) {
    case ImportWarningField::minHours:
        return u"20"_s;
    case ImportWarningField::maxHours:
        return u"48"_s;
    case ImportWarningField::annualLeaveEntitlement:
        return u"0"_s;
    default:
        return {};
    }
}

ImportWarningField ascWdsWarningField(int index)
{
    // The enum is one byte wide, so firstAscWds (11) plus the index must stay within 255: 244 is
    // the highest index that fits.
    return ImportWarningField(int(ImportWarningField::firstAscWds) + index);
}

void ImportWarnings::addNamingTwo(int row, ImportWarningKind kind, ImportWarningField field, const QString &a,
                                  const QString &b)
{
    constexpr qsizetype most = 0xFFFF;
    switch (kind) {
    case ImportWarningKind::holidaysNotDates: // names the Holiday Dates cell only
        if (a.isEmpty()) {
            items().push_back({row, kind, field, 0, b});
            return;
        }
        break;
    case ImportWarningKind::usernameChanged: {
        // The given name is the typed one with a number after it: the number is kept, not a second text.
        bool ok = false;
        const QStringView rest = QStringView(b).mid(a.size());
        const uint number = b.startsWith(a) ? rest.toUInt(&ok) : 0;
        // Only a suffix that prints back the same can be kept as a number: "ann" to "ann2" keeps
        // 2, while "ann02" or "ann70000" is worded below.
        if (ok && number > 0 && number <= most && QString::number(number) == rest) {
            items().push_back({row, kind, field, std::uint16_t(number), a});
            return;
        }
        break;
    }
    case ImportWarningKind::groupsUnscheduled:
        if (a.size() <= most) {
            items().push_back({row, kind, field, std::uint16_t(a.size()), a + b});
            return;
        }
        break;
    default:
        break;
    }
    // Whatever could not be packed is worded now, and its record keeps no row, kind or field.
    items().push_back(ImportWarning::worded(importWarningText(row, kind, field, a, b)));
}

const std::deque<ImportWarning> &ImportWarnings::view() const
{
    // begin() and end() must point into the same deque even when no list has been made yet.
    static const std::deque<ImportWarning> none;
    return m_items ? *m_items : none;
}

std::deque<ImportWarning> &ImportWarnings::items()
{
    if (!m_items)
        m_items = std::make_shared<std::deque<ImportWarning>>();
    else if (m_items.use_count() > 1)
        m_items = std::make_shared<std::deque<ImportWarning>>(*m_items);
    return *m_items;
}

ImportWarnings &ImportWarnings::operator<<(const QStringList &texts)
{
    if (texts.isEmpty())
        return *this;
    std::deque<ImportWarning> &to = items();
    for (const QString &t : texts)
        to.push_back(ImportWarning::worded(t));
    return *this;
}

ImportWarnings &ImportWarnings::operator<<(const ImportWarnings &other)
{
    if (other.isEmpty())
        return *this;
    if (isEmpty()) {
        m_items = other.m_items; // shared until either is added to
        return *this;
    }
    // A deque may not be given a range of its own elements to insert, so they are copied first.
    if (&other == this) {
        const std::deque<ImportWarning> from = view();
        std::deque<ImportWarning> &to = items();
        to.insert(to.end(), from.begin(), from.end());
    } else {
        const std::deque<ImportWarning> &from = other.view();
        // If both share one list, items() moves this one to a copy; `from` stays valid because
        // `other` still holds the old list.
        std::deque<ImportWarning> &to = items();
        to.insert(to.end(), from.begin(), from.end());
    }
    return *this;
}

QStringList ImportWarnings::texts() const
{
    QStringList out;
    out.reserve(size());
    for (const ImportWarning &w : view())
        out << w.text();
    return out;
}

// Compares sentences, not records, so a packed warning equals a text worded earlier if both read
// the same.
bool operator==(const ImportWarnings &l, const ImportWarnings &r)
{
    if (l.size() != r.size())
        return false;
    for (qsizetype i = 0; i < l.size(); ++i)
        if (l.at(i) != r.at(i))
            return false;
    return true;
}

bool operator==(const ImportWarnings &l, const QStringList &r)
{
    if (l.size() != r.size())
        return false;
    for (qsizetype i = 0; i < l.size(); ++i)
        if (l.at(i) != r.at(i))
            return false;
    return true;
}
