// The changes to the duties this application helps record, written here by hand (nothing is fetched):
// each notice with its law, what it asks of an employer and the day it takes effect, judged against one
// as-of instant. The dates are the ones the leave-records and right-to-work rules already use.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

enum class RegulatoryNoticeStatus { inForce, commencing, awaitingDetail };

struct RegulatoryNotice
{
    QString title;
    QString whatChanged;
    QString instrument;
    QString whatItAsks;
    QString effectiveDateLabel;
    std::optional<QDate> effectiveDate;
    bool dateNotYetFixed = false;
    QString whereHandled;

    /// Awaiting detail when the date is not fixed or there is none; otherwise commencing before the
    /// effective day and in force from it (the calendar day of `asOf`, times of day play no part).
    RegulatoryNoticeStatus statusOn(const QDateTime &asOf) const;
};

namespace RegulatoryChangeFeed {

/// The four notices: leave records, the Fair Work Agency, right to work, guaranteed hours.
const QList<RegulatoryNotice> &notices();

/// The notices in display order: every notice not yet in force before every notice in force; among those
/// not yet in force the soonest date first and undated ones last; among those in force the most recent
/// first.
QList<RegulatoryNotice> orderedFor(const QDateTime &asOf);

/// Whether the notice belongs under "Still to come" on `asOf` (not fixed, undated or not yet reached).
bool stillToCome(const RegulatoryNotice &notice, const QDateTime &asOf);

} // namespace RegulatoryChangeFeed
