#include "app/services/core/rota/slot_id.h"

#include "app/models/record_error.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// A position is plain decimal digits without a leading zero ("2", "10"), as build() writes it, within
// range. Signs, blanks and leading zeros would let several ids name one slot, so such a piece stays part
// of the pattern id.
std::optional<qint64> slotIdPosition(QStringView piece)
{
    if (piece.isEmpty() || piece.size() > 18 || piece.front() == u'0')
        return std::nullopt;
    qint64 n = 0;
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

} // namespace

QString RotaSlotId::build(const QString &clientId, const QDate &day, const QString &shiftPatternId, qint64 position)
{
    QString id = clientId + u'_' + day.toString(u"yyyy-MM-dd"_s) + u'_' + shiftPatternId;
    if (position > 0)
        id += u'_' + QString::number(position);
    return id;
}

std::optional<RotaSlotIdView> RotaSlotIdView::tryParse(QStringView slotId)
{
    // Read without splitting into a list, and with plain loops: the scheduler reads ids millions of times in a
    // large run, and the general search costs more than the short walk to the first two "_".
    const auto underscoreFrom = [&](qsizetype from) -> qsizetype {
        for (qsizetype i = from; i < slotId.size(); ++i)
            if (slotId[i] == u'_')
                return i;
        return -1;
    };
    const qsizetype first = underscoreFrom(0);
    if (first < 0)
        return std::nullopt;
    const qsizetype second = underscoreFrom(first + 1);
    if (second < 0)
        return std::nullopt;
    RotaSlotIdView slot;
    slot.clientId = slotId.left(first);
    slot.date = slotId.mid(first + 1, second - first - 1);
    QStringView rest = slotId.mid(second + 1);
    if (const qsizetype last = rest.lastIndexOf(u'_'); last >= 0) {
        if (const std::optional<qint64> n = slotIdPosition(rest.mid(last + 1))) {
            slot.position = *n;
            rest = rest.left(last);
        }
    }
    slot.shiftPatternId = rest;
    return slot;
}

std::optional<QDate> RotaSlotIdView::day() const
{
    // "yyyy-MM-dd" read by hand: the general date parser is far too slow for the scheduler's inner loops.
    if (date.size() != 10 || date[4] != u'-' || date[7] != u'-')
        return std::nullopt;
    int fields[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < lengths[f]; ++i) {
            const QChar c = date[starts[f] + i];
            if (c < u'0' || c > u'9')
                return std::nullopt;
            fields[f] = fields[f] * 10 + (c.unicode() - u'0');
        }
    const QDate d(fields[0], fields[1], fields[2]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<RotaSlotId> RotaSlotId::tryParse(const QString &slotId)
{
    const std::optional<RotaSlotIdView> view = RotaSlotIdView::tryParse(slotId);
    if (!view)
        return std::nullopt;
    return RotaSlotId{view->clientId.toString(), view->date.toString(), view->shiftPatternId.toString(),
                      view->position};
}

RotaSlotId RotaSlotId::parse(const QString &slotId)
{
    if (std::optional<RotaSlotId> slot = tryParse(slotId))
        return *std::move(slot);
    throw RecordFormatError(QString(), u"Not a valid rota grid slotId (expected at least siteId_date_patternId): \""_s
                                           + slotId + u'"');
}

std::optional<QDate> RotaSlotId::day() const
{
    return RotaSlotIdView{clientId, date, shiftPatternId, position}.day();
}

std::optional<RotaSlotId> RotaSlotIdCache::get(const QString &slotId)
{
    auto it = m_parsed.find(slotId);
    if (it == m_parsed.end())
        it = m_parsed.insert(slotId, RotaSlotId::tryParse(slotId));
    return *it;
}
