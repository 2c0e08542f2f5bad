/*
 * Fetches the notes log's data by passing each request to the rota services. Most methods hand the
 * service's task straight back, so the caller awaits the service's own result and meets its
 * failures directly. The two that need one field of a larger answer await the answer and pick the
 * field out. Checklist and task queries need points in time, so their days first go through
 * localMidnight.
 */
#include "app/ui/screens/care_notes/handover_notes_source.h"

#include "app/base/app_clock.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_handover_notes.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_tasks.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// With no zone given, QDateTime takes the device's local time. An `end` of 10 March becomes 00:00
// at the start of that day, not its close.
QDateTime localMidnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

} // namespace

QCoro::Task<QList<HandoverNoteModel>> HandoverNotesSource::rangeNotes(QDate start, QDate end)
{
    return RotaApiHandoverNotes::instance().getHandoverNotes(start, end);
}

QCoro::Task<QList<HandoverNoteModel>> HandoverNotesSource::openFollowUps()
{
    // Neither date is given, so no range narrows the request and the status word alone selects the
    // notes.
    return RotaApiHandoverNotes::instance().getHandoverNotes(std::nullopt, std::nullopt, u"active"_s);
}

QCoro::Task<QList<ChecklistCompletionModel>> HandoverNotesSource::completions(QDate start, QDate end)
{
    return RotaApiTasks::instance().getChecklistCompletions(localMidnight(start), localMidnight(end));
}

QCoro::Task<QList<TaskOccurrenceModel>> HandoverNotesSource::completedTasks(QDate start, QDate end)
{
    // The status sits between the two times in this call, unlike the completions call above.
    return RotaApiTasks::instance().getTaskOccurrences(localMidnight(start), u"completed"_s, localMidnight(end));
}

QCoro::Task<std::optional<QString>> HandoverNotesSource::sectorText()
{
    const OrganisationModel organisation = co_await RotaApiOrganisation::instance().getOrganisation();
    co_return organisation.sector;
}

QCoro::Task<bool> HandoverNotesSource::summariesEnabled()
{
    const OrgFeatureToggles toggles = co_await RotaApiOrganisation::instance().getOrgFeatureToggles();
    co_return toggles.aiNotesSummaryEnabled;
}

QCoro::Task<qint64> HandoverNotesSource::intervalMinutes()
{
    return RotaApiHandoverNotes::instance().getHandoverNoteSettings();
}

QCoro::Task<qint64> HandoverNotesSource::setIntervalMinutes(qint64 minutes)
{
    return RotaApiHandoverNotes::instance().updateHandoverNoteSettings(minutes);
}

QCoro::Task<void> HandoverNotesSource::printReport(PdfReportRequest request, QString fileName)
{
    return PdfReportService::printReport(std::move(request), std::move(fileName));
}

QDateTime HandoverNotesSource::now() const
{
    return AppClock::now();
}
