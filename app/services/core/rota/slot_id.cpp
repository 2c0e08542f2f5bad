#include "app/services/core/rota/slot_id.h"

#include "app/models/record_error.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString RotaSlotId::build(const QString &clientId, const QDate &day, const QString &shiftPatternId,
                          qint64 position)
{
    QString id = clientId + u'_' + day.toString(u"yyyy-MM-dd"_s) + u'_' + shiftPatternId;
    if (position > 0)
        id += u'_' + QString::number(position);
    return id;
}

std::optional<RotaSlotId> RotaSlotId::tryParse(const QString &slotId)
{
    QStringList parts = slotId.split(u'_');
    if (parts.size() < 3)
        return std::nullopt;
    RotaSlotId slot;
    slot.clientId = parts[0];
    slot.date = parts[1];
    parts.remove(0, 2);
    if (parts.size() > 1) {
        bool whole = false;
        const qint64 n = parts.last().toLongLong(&whole);
        if (whole) {
            slot.position = n;
            parts.removeLast();
        }
    }
    slot.shiftPatternId = parts.join(u'_');
    return slot;
}

RotaSlotId RotaSlotId::parse(const QString &slotId)
{
    if (std::optional<RotaSlotId> slot = tryParse(slotId))
        return *std::move(slot);
    throw RecordFormatError(QString(),
                            u"Not a valid rota grid slotId (expected at least siteId_date_patternId): \""_s
                                + slotId + u'"');
}

std::optional<QDate> RotaSlotId::day() const
{
    if (date.size() != 10)
        return std::nullopt;
    const QDate d = QDate::fromString(date, u"yyyy-MM-dd"_s);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<RotaSlotId> RotaSlotIdCache::get(const QString &slotId)
{
    auto it = m_parsed.find(slotId);
    if (it == m_parsed.end())
        it = m_parsed.insert(slotId, RotaSlotId::tryParse(slotId));
    return *it;
}
