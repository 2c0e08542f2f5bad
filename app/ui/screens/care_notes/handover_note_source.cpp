/*
 * Answers what the handover note screens ask for by passing each request on to the rota server's
 * API singletons, the PDF report service or the app clock. Most methods hand back the callee's
 * task unchanged; the few that await it first do so to narrow or drop its result. No method
 * catches anything, so an exception from a request surfaces where the caller awaits the task.
 */
#include "app/ui/screens/care_notes/handover_note_source.h"

#include "app/base/app_clock.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/care_notes/handover_note_summary.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/core/care_notes/handover_note_draft.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_handover_notes.h"
#include "app/services/rota_api/rota_api_organisation.h"

#include <qcoro/qcorotask.h>

HandoverNoteSource &HandoverNoteSource::standard()
{
    // Built on the first call and kept until the program ends, so callers borrow the reference and
    // must not delete it.
    static HandoverNoteSource source;
    return source;
}

QCoro::Task<HandoverNoteModel> HandoverNoteSource::note(QString noteId)
{
    // Not a coroutine itself: the id is moved into the API call and that call's own task goes to
    // the caller.
    return RotaApiHandoverNotes::instance().getHandoverNote(std::move(noteId));
}

QCoro::Task<HandoverNoteModel> HandoverNoteSource::saveNote(HandoverNoteSave save)
{
    return RotaApiHandoverNotes::instance().saveHandoverNote(std::move(save));
}

QCoro::Task<void> HandoverNoteSource::deleteNote(QString noteId)
{
    return RotaApiHandoverNotes::instance().deleteHandoverNote(std::move(noteId));
}

QCoro::Task<void> HandoverNoteSource::completeFollowUp(QString noteId)
{
    // Awaited rather than returned, so whatever the call yields is dropped and the caller learns
    // only that it finished or threw.
    co_await RotaApiHandoverNotes::instance().completeHandoverFollowUp(std::move(noteId));
}

QCoro::Task<QList<HandoverNotePhotoModel>> HandoverNoteSource::photos(QString noteId)
{
    return RotaApiHandoverNotes::instance().getHandoverNotePhotos(std::move(noteId));
}

QCoro::Task<QByteArray> HandoverNoteSource::photoBytes(QString noteId, QString photoId)
{
    return RotaApiHandoverNotes::instance().getHandoverNotePhotoBytes(std::move(noteId), std::move(photoId));
}

QCoro::Task<QList<HandoverNoteAuditEntryModel>> HandoverNoteSource::auditLog(QString noteId)
{
    return RotaApiHandoverNotes::instance().getHandoverNoteAuditLog(std::move(noteId));
}

QCoro::Task<std::optional<QString>> HandoverNoteSource::sectorText()
{
    const OrganisationModel organisation = co_await RotaApiOrganisation::instance().getOrganisation();
    // The sector leaves as the server's text; turning it into an OrganisationSector is left to the
    // caller.
    co_return organisation.sector;
}

QCoro::Task<bool> HandoverNoteSource::summariesEnabled()
{
    // An exception here reaches the caller and is not turned into false, so "off" and "could not
    // ask" stay distinct.
    const OrgFeatureToggles toggles = co_await RotaApiOrganisation::instance().getOrgFeatureToggles();
    co_return toggles.aiNotesSummaryEnabled;
}

QCoro::Task<HandoverNoteSummary> HandoverNoteSource::summarize(std::optional<QString> shiftEntryId,
                                                               std::optional<QString> brokerClientId,
                                                               std::optional<QDate> startDate,
                                                               std::optional<QDate> endDate)
{
    // An absent filter is passed on as absent, with no default filled in here.
    return RotaApiHandoverNotes::instance().summarizeHandoverNotes(std::move(shiftEntryId), std::move(brokerClientId),
                                                                   startDate, endDate);
}

QCoro::Task<void> HandoverNoteSource::printReport(PdfReportRequest request, QString fileName)
{
    return PdfReportService::printReport(std::move(request), std::move(fileName));
}

QDateTime HandoverNoteSource::now() const
{
    return AppClock::now();
}
