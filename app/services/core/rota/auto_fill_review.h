// The pure helpers around a scheduler run of the planner: which slots a live rota's conflicts block and on
// which days, the refusal when the legal-rule facts are missing, the texts of the live-regeneration choice,
// the figures of the proposals' preview and the grouping of proposals for the notice preview.
#pragma once

#include "app/models/rota/pre_publish_checks.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class EmployeeModel;
class QDateTime;
class ServiceUserModel;
class ShiftPattern;
struct ScheduleResult;
struct SchedulerWarning;

namespace AutoFillReview {

/// The slot ids of the blocking warnings that name a slot, first occurrence kept.
QStringList blockingSlotIds(const QList<SchedulerWarning> &warnings);
/// `slotIds` less the slots whose shift has started by `nowUtc` (its pattern's start on its day, on the UK
/// clock): Auto-Fill never fills or clears a shift already under way. Ids without a readable date or a
/// known pattern are kept.
QStringList notStartedSlotIds(const QStringList &slotIds, const QList<ShiftPattern> &patterns, const QDateTime &nowUtc);
/// The dates of the slot ids whose second part is a "yyyy-MM-dd" date, first occurrence kept; older ids
/// with a weekday key give none.
QList<QDate> daysFromSlotIds(const QStringList &slotIds);

/// "Auto-Fill cannot run: <the missing facts> could not be loaded, ..." for the sources that failed.
QString legalRulesRefusal(bool rightToWorkFailed, bool adjustmentsFailed, bool sponsorshipFailed);

/// The text of the live-regeneration choice for `conflictedDays` days.
QString liveRegenerateChoiceText(qsizetype conflictedDays);

/// The chips of the preview: proposals, warnings, and the share of proposals that go to a worker of the
/// client's own assigned staff (rounded, halves away from zero).
struct PreviewFigures
{
    qsizetype filled = 0;
    qsizetype unfilled = 0;
    int regularPercent = 0;
};
PreviewFigures previewFigures(const ScheduleResult &result, const QList<ServiceUserModel> &clients);

/// The proposals that can be previewed for notice, grouped by client id (the slot id's first part); ids
/// without a readable date are left out.
QMap<QString, QList<NoticePreviewProposal>> noticePreviewGroups(const QMap<QString, EmployeeModel> &proposals);

} // namespace AutoFillReview
