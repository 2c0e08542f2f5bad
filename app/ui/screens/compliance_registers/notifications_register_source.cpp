/*
 * Connects the register's abstract source to the rota server, the handover-note calls and the PDF
 * print service. The reads hand back the service's own task, while the writes await the call and
 * drop what it returns, so a caller learns of a failure from the awaited task. The screen gets its
 * source through instance(), which goes through one shared holder; that holder also decides which
 * implementation is created.
 */
#include "app/ui/screens/compliance_registers/notifications_register_source.h"

#include "app/models/care_notes/handover_note_models.h"
#include "app/models/compliance/statutory_notification_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_handover_notes.h"
#include "app/services/rota_api/rota_api_notifications.h"

#include <qcoro/qcorotask.h>

namespace {

class ServerNotificationsSource final : public NotificationsRegisterSource
{
    // Looked up at each call and not stored, so this class holds no state of its own and its
    // methods can overlap freely.
    static RotaApiNotifications &api() { return RotaApiNotifications::instance(); }

public:
    QCoro::Task<NotificationDueBoard> dueBoard() override { return api().getNotificationDueBoard(); }
    QCoro::Task<QList<RegulatoryNotification>> notifications() override { return api().getRegulatoryNotifications(); }
    QCoro::Task<DutyOfCandourBoard> outstandingCandour() override { return api().getOutstandingDutyOfCandour(); }
    QCoro::Task<QList<HandoverNoteModel>> recentNotes(int limit) override
    {
        // The three leading filters are left unset, so `limit` is the one restriction passed on.
        return RotaApiHandoverNotes::instance().getHandoverNotes(std::nullopt, std::nullopt, std::nullopt, limit);
    }
    QCoro::Task<NotificationSuggestions> suggestionsForNote(QString noteId) override
    {
        return api().getNotificationSuggestionsForNote(std::move(noteId));
    }
    QCoro::Task<PrefilledNotificationForm> form(QString notificationId) override
    {
        return api().getNotificationForm(std::move(notificationId));
    }
    QCoro::Task<void> markDue(QString notificationId) override
    {
        co_await api().updateRegulatoryNotification(std::move(notificationId));
    }
    QCoro::Task<void> recordSubmission(QString notificationId, QString channel, QDateTime filedAt,
                                       QString reference) override
    {
        // The arguments go in a different order from this method's own parameters. Three of them
        // are QStrings, so a mix-up would still compile. toUTC() keeps the instant and changes its
        // representation: 14:30 in British Summer Time is sent as 13:30 UTC.
        co_await api().recordNotificationSubmission(std::move(reference), std::move(notificationId), std::move(channel),
                                                    filedAt.toUTC());
    }
    QCoro::Task<void> markNotReportable(QString notificationId, QString reason) override
    {
        co_await api().markNotificationNotReportable(std::move(reason), std::move(notificationId));
    }
    QCoro::Task<void> recordAcknowledgement(QString notificationId, QString reference) override
    {
        co_await api().recordNotificationAcknowledgement(std::move(reference), std::move(notificationId));
    }
    QCoro::Task<void> create(RegulatoryNotificationDraft draft) override
    {
        co_await api().createRegulatoryNotification(std::move(draft));
    }
    QCoro::Task<void> createFromNote(QString noteId, RegulatoryNotificationDraft draft) override
    {
        co_await api().createNotificationFromNote(std::move(noteId), std::move(draft));
    }
    QCoro::Task<QList<DutyOfCandourRecord>> allCandourRecords() override { return api().getDutyOfCandourRecords(); }
    QCoro::Task<void> createCandourRecord(DutyOfCandourDraft draft) override
    {
        co_await api().createDutyOfCandourRecord(std::move(draft));
    }
    QCoro::Task<void> updateCandourRecord(QString recordId, CandourStepUpdate update) override
    {
        co_await api().updateDutyOfCandourRecord(std::move(recordId), std::move(update));
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // The task is returned without a co_await, so no extra coroutine frame is made and errors
        // reach the caller through the same task.
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<NotificationsRegisterSource> &NotificationsRegisterSource::holder()
{
    // A function-local static is built on the first call, which avoids depending on the order in
    // which other globals are initialised. The holder is given a factory, not a finished object.
    static ServiceHolder<NotificationsRegisterSource> h(AppServices::Tier::screens,
                                                        [] { return std::make_unique<ServerNotificationsSource>(); });
    return h;
}

NotificationsRegisterSource &NotificationsRegisterSource::instance()
{
    return holder().instance();
}
