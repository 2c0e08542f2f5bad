// What the workplace adjustments register shows, worked out from the loaded records: its sections and
// their order, the painted rows, and the texts of a request, a constraint and the print.
#pragma once

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace workplaceadjustments {

enum class Section { awaiting, dueForReview, agreed, declined };

/// One painted row of the register: a section's heading, the line of a section without requests, or a
/// request's card, its texts worked out once per load.
struct RegisterRow
{
    enum class Kind { heading, empty, card };
    Kind kind = Kind::card;
    Section section = Section::awaiting;
    QString key; ///< unique in the list: a request shows in two sections when agreed and due for review
    QString name;
    QString adjustmentId;
    QString title;
    QString trailing;
    QString subtitle;
    QString accent;
    QStringList accentTones;
    QStringList buttons;
    QStringList buttonTips;
    QStringList buttonNames;
};

/// The register's rows: each section's heading ("Awaiting a decision (2)"), then its cards in the
/// section's order or the line that says it has none. The constraints are grouped by request once.
QList<RegisterRow> registerRows(const QList<WorkplaceAdjustment> &all, const QList<AdjustmentConstraint> &constraints,
                                const QDate &today, const std::function<QString(const WorkplaceAdjustment &)> &nameOf);

/// The adjustments of one section in its order: awaiting a decision by days since the request, most
/// first; due for review (agreed or expired, due on or before `today`) earliest review first; agreed and
/// declined as sent.
QList<const WorkplaceAdjustment *> sectionOf(Section section, const QList<WorkplaceAdjustment> &all,
                                             const QDate &today);
/// A constraint's value: two decimals at most, halves away from zero, none when whole (8, 7.5, 7.33).
QString valueText(double value);
/// "Maximum weekly hours — 37.5 hours", with " (warning only)" when it does not block.
QString constraintLine(const AdjustmentConstraint &constraint);
/// The ageing line of a request awaiting a decision: "3 days since the request", "— past the internal target".
QString ageingLine(const WorkplaceAdjustment &adjustment);
/// "Requested 05 Jan 2026 by The worker." and the review date when one is set.
QString requestLine(const WorkplaceAdjustment &adjustment);
/// The texts of an opened confidential box, top to bottom.
QStringList confidentialLines(const WorkplaceAdjustment &revealed);
/// A section's title ("Awaiting a decision").
QString sectionTitle(Section section);
/// A day as the register writes it ("05 Jan 2026").
QString dayText(const QDate &day);
/// "1 request", "3 requests".
QString countText(qsizetype n, const QString &word);
/// The printed register's subtitle; `constraintCount` none when the constraints could not be read.
QString printSubtitle(const QList<WorkplaceAdjustment> &adjustments, std::optional<qsizetype> constraintCount);

} // namespace workplaceadjustments
