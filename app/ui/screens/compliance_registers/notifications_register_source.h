// Where the statutory notifications register reads and writes: the rota server's notifications, their
// board and forms, the duty-of-candour records, the recent care notes and the print preview. The
// organisation for the printed header comes from the directory. Replaceable by tests.
#pragma once

#include "app/base/service_holder.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
struct CandourStepUpdate;
struct DutyOfCandourBoard;
struct DutyOfCandourDraft;
struct DutyOfCandourRecord;
struct HandoverNoteModel;
struct NotificationDueBoard;
struct NotificationSuggestions;
struct PdfReportRequest;
struct PrefilledNotificationForm;
struct RegulatoryNotification;
struct RegulatoryNotificationDraft;

class NotificationsRegisterSource
{
public:
    virtual ~NotificationsRegisterSource() = default;

    virtual QCoro::Task<NotificationDueBoard> dueBoard() = 0;
    virtual QCoro::Task<QList<RegulatoryNotification>> notifications() = 0;
    virtual QCoro::Task<DutyOfCandourBoard> outstandingCandour() = 0;
    /// The most recent care notes, at most `limit`.
    virtual QCoro::Task<QList<HandoverNoteModel>> recentNotes(int limit) = 0;
    virtual QCoro::Task<NotificationSuggestions> suggestionsForNote(QString noteId) = 0;
    virtual QCoro::Task<PrefilledNotificationForm> form(QString notificationId) = 0;

    virtual QCoro::Task<void> markDue(QString notificationId) = 0;
    /// The reference goes only when it is not blank.
    virtual QCoro::Task<void> recordSubmission(QString notificationId, QString channel, QDateTime filedAt,
                                               QString reference) = 0;
    virtual QCoro::Task<void> markNotReportable(QString notificationId, QString reason) = 0;
    virtual QCoro::Task<void> recordAcknowledgement(QString notificationId, QString reference) = 0;
    virtual QCoro::Task<void> create(RegulatoryNotificationDraft draft) = 0;
    virtual QCoro::Task<void> createFromNote(QString noteId, RegulatoryNotificationDraft draft) = 0;

    virtual QCoro::Task<QList<DutyOfCandourRecord>> allCandourRecords() = 0;
    virtual QCoro::Task<void> createCandourRecord(DutyOfCandourDraft draft) = 0;
    virtual QCoro::Task<void> updateCandourRecord(QString recordId, CandourStepUpdate update) = 0;

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static NotificationsRegisterSource &instance();
    static ServiceHolder<NotificationsRegisterSource> &holder();
};
