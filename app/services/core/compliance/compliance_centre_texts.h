// Small texts of the compliance centre that need no widgets (its dates are `DateText`'s, `British`): the default
// period of its reports, plurals,
// the labels of night-work instruments and retained registers, and whole-or-decimal hours.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QPair>
#include <QString>

namespace compliancetexts {

/// "worker" for 1, else "workers" (and so on for any pair).
QString plural(qint64 count, const QString &one, const QString &many);

/// The label of a night-work instrument: the three known keys have their own; any other key is split at
/// "_", empty parts dropped, each part's first letter upper-cased, joined with spaces.
QString nightRegimeLabel(const QString &regime);

/// 8.0 gives "8", 7.5 gives "7.5".
QString trimTrailingZero(double value);

/// The label of a retained evidence register ("cancellation_register" gives Cancellation register, each
/// register the server keeps has one); an unknown table name as given.
QString retentionTableLabel(const QString &table);

} // namespace compliancetexts

/// From the calendar date 90 days before today to today (both local dates), today being the date of `now`.
QPair<QDate, QDate> defaultComplianceExportRange(const QDateTime &now);
