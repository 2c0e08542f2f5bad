/*
 * Turns keys, counts, numbers and dates into the values the compliance centre displays. The
 * functions are independent of one another and keep no state apart from two constant label tables,
 * each built on first use. A key is looked up in its table from the top, and an unlisted one still
 * gives something readable.
 */
#include "app/services/core/compliance/compliance_centre_texts.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString compliancetexts::plural(qint64 count, const QString &one, const QString &many)
{
    return count == 1 ? one : many;
}

QString compliancetexts::nightRegimeLabel(const QString &regime)
{
    static const QList<std::pair<QString, QString>> known = {
        {u"wtr_young_worker"_s, u"Young workers (under 18)"_s},
        {u"road_transport_goods"_s, u"Goods vehicle drivers"_s},
        {u"road_transport_passenger"_s, u"Passenger vehicle drivers"_s}};
    for (const auto &[key, label] : known)
        if (key == regime)
            return label;
    // An unlisted key is made presentable from its own words, so "night_care__staff" gives "Night
    // Care Staff". Dropping empty parts matters, because part[0] below needs at least one
    // character.
    QStringList words;
    for (QString part : regime.split(u'_', Qt::SkipEmptyParts)) {
        part[0] = part[0].toUpper();
        words << part;
    }
    return words.join(u' ');
}

QString compliancetexts::trimTrailingZero(double value)
{
    if (value == static_cast<double>(static_cast<qint64>(value)))
        return QString::number(static_cast<qint64>(value));
    // Fifteen significant digits hide binary rounding noise: a sum of 0.1 and 0.2 prints as "0.3".
    return QString::number(value, 'g', 15);
}

QString compliancetexts::retentionTableLabel(const QString &table)
{
    static const QList<std::pair<QString, QString>> labels = {
        {u"shift_offer_ledger"_s, u"Shift-offer ledger"_s},
        {u"cancellation_register"_s, u"Cancellation register"_s},
        {u"guaranteed_hours_assessments"_s, u"Guaranteed-hours assessments"_s},
        {u"guaranteed_hours_offers"_s, u"Guaranteed-hours offers"_s},
        {u"wtr_opt_outs"_s, u"Working-time opt-outs"_s},
        {u"right_to_work_checks"_s, u"Right-to-work checks"_s},
        {u"compliance_records"_s, u"Compliance records"_s},
        {u"regulatory_notifications"_s, u"Regulatory notifications"_s},
        {u"duty_of_candour_records"_s, u"Duty of candour records"_s},
        {u"policy_documents"_s, u"Policy documents"_s}};
    for (const auto &[key, label] : labels)
        if (key == table)
            return label;
    return table;
}

QPair<QDate, QDate> defaultComplianceExportRange(const QDateTime &now)
{
    // The conversion to local time comes before the date is taken, because the two can fall on
    // different days. With British local time, 23:30 UTC on 30 June is already 1 July, so the
    // range runs from 2 April to 1 July.
    const QDate today = now.toLocalTime().date();
    return {today.addDays(-90), today};
}
