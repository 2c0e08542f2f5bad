// Where the notes log gets what is its own: the notes of a range and the open follow-ups, the checklist
// completions and completed tasks of the range, the organisation's sector and summary switch, and the
// periodic check-in interval. The rota server by default; tests give a scripted one.
#pragma once

#include "app/services/rota_api/poll_timer.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
struct ChecklistCompletionModel;
struct PdfReportRequest;
struct HandoverNoteModel;
struct TaskOccurrenceModel;

class HandoverNotesSource
{
public:
    virtual ~HandoverNotesSource() = default;

    virtual QCoro::Task<QList<HandoverNoteModel>> rangeNotes(QDate start, QDate end);
    /// Every note with an open follow-up, of any date.
    virtual QCoro::Task<QList<HandoverNoteModel>> openFollowUps();
    virtual QCoro::Task<QList<ChecklistCompletionModel>> completions(QDate start, QDate end);
    virtual QCoro::Task<QList<TaskOccurrenceModel>> completedTasks(QDate start, QDate end);
    /// The organisation's sector text as its profile holds it (none when not set).
    virtual QCoro::Task<std::optional<QString>> sectorText();
    virtual QCoro::Task<bool> summariesEnabled();
    virtual QCoro::Task<qint64> intervalMinutes();
    virtual QCoro::Task<qint64> setIntervalMinutes(qint64 minutes);
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName);

    /// How often the notes are asked for again, and the timers that count it.
    virtual std::chrono::milliseconds pollInterval() const { return std::chrono::seconds(120); }
    virtual PollTimerFactory pollTimers() const { return {}; }
    /// The present time and today's date where the log opens (a test fixes them).
    virtual QDateTime now() const;
    QDate today() const { return now().date(); }
};
