// Scripted sources for the compliance register screens: answers from fields, a record of every call,
// a throw where told, and an answer held back until the test lets it go. Lists go back as copies.
#pragma once

#include "app/models/care_notes/handover_note_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/statutory_notification_records.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/credential_type_models.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/poll_timer.h"
#include "app/services/rota_api/rota_api_notifications.h"
#include "app/ui/screens/compliance_registers/compliance_registers_source.h"
#include "app/ui/screens/compliance_registers/notifications_register_source.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace registerstest {

/// A call held back until `release()`.
class Gate
{
public:
    // The promise is started on construction, so a future taken before `release()` counts as
    // running and a `co_await` on it suspends.
    Gate() { m_promise.start(); }
    // Futures taken from one promise share its state: several calls can wait on one gate, and a
    // call that arrives after the release goes straight through.
    QFuture<void> future() { return m_promise.future(); }
    // A gate opens once and does not close again; holding a later call needs a new Gate.
    void release() { m_promise.finish(); }

private:
    // QPromise cannot be copied, so neither can a Gate. The sources below hold theirs by shared
    // pointer, which lets the test and the waiting call use the same one.
    QPromise<void> m_promise;
};

/// Rethrows `error` when set.
inline void failIf(const std::exception_ptr &error)
{
    // A null pointer means success. The same error is thrown on each call until the test clears
    // it, and from a coroutine it reaches whoever awaits the task.
    if (error)
        std::rethrow_exception(error);
}

// One filing that went through. It is filled by position from `recordSubmission`, and three of its
// members are strings, so a change of order here would still compile and mix them up.
struct Filed
{
    QString id, channel;
    QDateTime at;
    QString reference;
};

// Answers are read when a call runs, so a test can change them between two loads. Methods that can
// be told to fail write to `calls` first and keep their arguments only after the error check: a
// refused call is counted there but leaves nothing in `filings`, `reasons` or the drafts.
class ScriptedNotifications final : public NotificationsRegisterSource
{
public:
    NotificationDueBoard board;
    QList<RegulatoryNotification> list;
    // Holds an empty board from the start, so tests without candour records need no setup. Calling
    // `reset()` on it makes `outstandingCandour` throw.
    std::optional<DutyOfCandourBoard> candour = DutyOfCandourBoard{};
    QList<HandoverNoteModel> notes;
    QHash<QString, NotificationSuggestions> suggestions;
    // Keyed by note id; a note without a gate is answered at once.
    QHash<QString, std::shared_ptr<Gate>> suggestionGates;
    PrefilledNotificationForm prefilled;
    QList<DutyOfCandourRecord> allCandour;
    // `loadError` fails the due board alone, `actionError` the writes, and the other two one read
    // each.
    std::exception_ptr loadError, actionError, formError, allCandourError;

    QStringList calls;
    QList<Filed> filings;
    // Shared by two calls: the reasons for not reporting and the acknowledgement references, in
    // the order they arrived.
    QStringList reasons;
    QList<QByteArray> createdBodies; ///< the draft bodies as they would go out
    // Runs level with `createdBodies`: the same index is the same draft, with no value where it
    // was raised without a note.
    QList<std::optional<QString>> createdFromNotes;
    QList<std::pair<QString, CandourStepUpdate>> candourUpdates;
    QList<QByteArray> candourDrafts;
    QList<PdfReportRequest> printed;
    QStringList printedNames;

    QCoro::Task<NotificationDueBoard> dueBoard() override
    {
        calls << QStringLiteral("board");
        failIf(loadError);
        co_return NotificationDueBoard(board);
    }
    QCoro::Task<QList<RegulatoryNotification>> notifications() override
    {
        calls << QStringLiteral("notifications");
        co_return QList<RegulatoryNotification>(list);
    }
    QCoro::Task<DutyOfCandourBoard> outstandingCandour() override
    {
        calls << QStringLiteral("candour");
        if (!candour)
            throw std::runtime_error("candour unavailable");
        co_return DutyOfCandourBoard(*candour);
    }
    QCoro::Task<QList<HandoverNoteModel>> recentNotes(int limit) override
    {
        // The limit shows up only in the record, as in "notes 20" for 20; the answer is not cut to
        // it.
        calls << QStringLiteral("notes ") + QString::number(limit);
        co_return QList<HandoverNoteModel>(notes);
    }
    QCoro::Task<NotificationSuggestions> suggestionsForNote(QString noteId) override
    {
        calls << QStringLiteral("suggestions ") + noteId;
        // A missing key gives a null pointer and skips the wait. The local copy keeps the gate
        // alive while the call is suspended, even if the test empties the hash meanwhile.
        if (const auto gate = suggestionGates.value(noteId))
            co_await gate->future();
        // Looked up after the wait, so a held call answers with what is scripted at its release. A
        // note with nothing scripted gets default suggestions.
        co_return NotificationSuggestions(suggestions.value(noteId));
    }
    QCoro::Task<PrefilledNotificationForm> form(QString id) override
    {
        calls << QStringLiteral("form ") + id;
        failIf(formError);
        co_return PrefilledNotificationForm(prefilled);
    }
    QCoro::Task<void> markDue(QString id) override
    {
        calls << QStringLiteral("markDue ") + id;
        failIf(actionError);
        co_return;
    }
    QCoro::Task<void> recordSubmission(QString id, QString channel, QDateTime at, QString reference) override
    {
        calls << QStringLiteral("filed ") + id;
        failIf(actionError);
        filings << Filed{id, channel, at, reference};
        co_return;
    }
    QCoro::Task<void> markNotReportable(QString id, QString reason) override
    {
        calls << QStringLiteral("notReportable ") + id;
        failIf(actionError);
        reasons << reason;
        co_return;
    }
    QCoro::Task<void> recordAcknowledgement(QString id, QString reference) override
    {
        calls << QStringLiteral("ack ") + id;
        failIf(actionError);
        reasons << reference;
        co_return;
    }
    QCoro::Task<void> create(RegulatoryNotificationDraft draft) override
    {
        calls << QStringLiteral("create");
        failIf(actionError);
        // `dump()` without an indent writes compact JSON, so tests can compare a whole body and
        // notice a field that should have been left out.
        createdBodies << QByteArray::fromStdString(draft.toJson().dump());
        createdFromNotes << std::nullopt;
        co_return;
    }
    QCoro::Task<void> createFromNote(QString noteId, RegulatoryNotificationDraft draft) override
    {
        calls << QStringLiteral("createFromNote ") + noteId;
        failIf(actionError);
        createdBodies << QByteArray::fromStdString(draft.toJson().dump());
        createdFromNotes << noteId;
        co_return;
    }
    QCoro::Task<QList<DutyOfCandourRecord>> allCandourRecords() override
    {
        calls << QStringLiteral("allCandour");
        failIf(allCandourError);
        co_return QList<DutyOfCandourRecord>(allCandour);
    }
    QCoro::Task<void> createCandourRecord(DutyOfCandourDraft draft) override
    {
        calls << QStringLiteral("createCandour");
        failIf(actionError);
        candourDrafts << QByteArray::fromStdString(draft.toJson().dump());
        co_return;
    }
    QCoro::Task<void> updateCandourRecord(QString id, CandourStepUpdate update) override
    {
        calls << QStringLiteral("updateCandour ") + id;
        failIf(actionError);
        candourUpdates.append({id, update});
        co_return;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // Prints are recorded here and not in `calls`. The request and its file name share an
        // index.
        printed << request;
        printedNames << fileName;
        co_return;
    }
};

// Creates and updates pass through `saving`, where the test can hold them; a withdrawal or a
// deletion can fail but does not wait at the gate.
class ScriptedRegisters final : public ComplianceRegistersSource
{
public:
    QList<CredentialTypeOption> types;
    QList<ComplianceRecordModel> records;
    QList<TrainingModel> sessions;
    // `recordsError` fails the reads of both records and trainings; `saveError` fails any write.
    std::exception_ptr recordsError, saveError;
    std::shared_ptr<Gate> saveGate;

    QStringList calls;
    QList<ComplianceRecordModel> savedRecords;
    QList<TrainingModel> savedTrainings;
    QList<PdfReportRequest> printed;
    QStringList printedNames;

    QCoro::Task<QList<CredentialTypeOption>> credentialTypes() override
    {
        calls << QStringLiteral("types");
        co_return QList<CredentialTypeOption>(types);
    }
    QList<bool> historyAsked; ///< per read of the records, whether the history was asked for
    QCoro::Task<QList<ComplianceRecordModel>> complianceRecords(bool includeHistory) override
    {
        calls << QStringLiteral("records");
        // Noted before the error check, so a failed read is listed too.
        historyAsked << includeHistory;
        failIf(recordsError);
        co_return QList<ComplianceRecordModel>(records);
    }
    QCoro::Task<void> createComplianceRecord(ComplianceRecordModel record) override
    {
        // An error thrown in `saving` leaves through this await, so `savedRecords` holds just the
        // records whose save succeeded.
        co_await saving(QStringLiteral("createRecord"));
        savedRecords << record;
    }
    QStringList reasons;
    QCoro::Task<void> updateComplianceRecord(ComplianceRecordModel record, QString reason) override
    {
        co_await saving(QStringLiteral("updateRecord"));
        savedRecords << record;
        reasons << reason;
    }
    QCoro::Task<void> withdrawComplianceRecord(QString id, QString reason) override
    {
        calls << QStringLiteral("withdrawRecord ") + id;
        // Kept before the error check, unlike the reason of an update, which is kept after a
        // successful save.
        reasons << reason;
        failIf(saveError);
        co_return;
    }
    QCoro::Task<QList<TrainingModel>> trainings() override
    {
        calls << QStringLiteral("trainings");
        failIf(recordsError);
        co_return QList<TrainingModel>(sessions);
    }
    QCoro::Task<void> createTraining(TrainingModel training) override
    {
        co_await saving(QStringLiteral("createTraining"));
        savedTrainings << training;
    }
    QCoro::Task<void> updateTraining(TrainingModel training) override
    {
        co_await saving(QStringLiteral("updateTraining"));
        savedTrainings << training;
    }
    QCoro::Task<void> deleteTraining(QString id) override
    {
        calls << QStringLiteral("deleteTraining ") + id;
        failIf(saveError);
        co_return;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed << request;
        printedNames << fileName;
        co_return;
    }

private:
    // The order matters: the call is noted before the wait, so a test can see it is under way, and
    // the error is read after it, so a test can decide on failure while the call is still held.
    QCoro::Task<void> saving(QString call)
    {
        calls << call;
        if (const auto gate = saveGate)
            co_await gate->future();
        failIf(saveError);
    }
};

/// Poll timers a test steps by hand: `tick()` runs the poll of every timer still running, once.
class ManualTimers
{
public:
    // The factory and its timers keep a plain pointer to this object, so it must outlive them: a
    // timer's destructor still reaches into `m_ticks`.
    PollTimerFactory factory()
    {
        return [this] { return std::make_unique<Timer>(this); };
    }
    void tick()
    {
        // Works on a copy because a poll may start or stop timers and so change `m_ticks` during
        // the loop. The shared pointers also keep a function alive while it stops its own timer.
        const QList<std::shared_ptr<std::function<void()>>> ticks = m_ticks;
        for (const auto &t : ticks)
            if (t && *t)
                (*t)();
    }

private:
    class Timer final : public PollTimer
    {
    public:
        explicit Timer(ManualTimers *owner) : m_owner(owner) {}
        ~Timer() override { stop(); }
        // The interval is ignored; time passes when the test calls `tick()`.
        void start(std::chrono::milliseconds, std::function<void()> tick) override
        {
            // A restart replaces the earlier poll; without this the old one would stay registered
            // and run as well.
            stop();
            // A `std::function` cannot be compared with another, so the pointer serves as the
            // identity by which `stop()` finds its entry.
            m_tick = std::make_shared<std::function<void()>>(std::move(tick));
            m_owner->m_ticks.append(m_tick);
        }
        void stop() override
        {
            // Makes a second stop harmless, as when the destructor follows an explicit one.
            if (m_tick) {
                m_owner->m_ticks.removeAll(m_tick);
                m_tick.reset();
            }
        }

    private:
        ManualTimers *m_owner;
        std::shared_ptr<std::function<void()>> m_tick;
    };
    QList<std::shared_ptr<std::function<void()>>> m_ticks;
};

} // namespace registerstest
