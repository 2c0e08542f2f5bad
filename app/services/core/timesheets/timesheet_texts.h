// The words of the timesheets screen and the timesheet detail that follow from their records alone: the
// default range, the answers to generating, the lines of a row, the checks of the hours entered for a
// shift, the texts of a discarded pay record and of the printed reports. Pure: no widgets, no clock.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

struct PayRecord;
struct PayRecordGenerateResult;
struct TimesheetEntry;
struct TimesheetGenerateResult;
struct TimesheetPeriod;

namespace timesheet_texts {

struct DateRange
{
    QDate start;
    QDate end;
    bool operator==(const DateRange &) const = default;
};

/// The Monday-to-Sunday week before the week that holds `now`'s local calendar date.
DateRange lastCompleteWeekFor(const QDateTime &now);

/// "Timesheets: 1 created, 2 already approved (left alone), 1 already paid (delete the pay record to rebuild)."
QString generatedText(const TimesheetGenerateResult &result);
/// "Pay records: 4 created, 2 with no pay rate set."
QString payGeneratedText(const PayRecordGenerateResult &result);

/// "4 Mar – 10 Mar" and "Scheduled 8h · Payable 7h 30m · Variance -30m".
QStringList periodRowLines(const TimesheetPeriod &period);
/// "2 shift(s) need hours", or empty when none does.
QString needsHoursLine(const TimesheetPeriod &period);
/// "Unknown staff member" for none or blank.
QString staffNameOr(const std::optional<QString> &name);
/// "4 Mar 2024 – 10 Mar 2024" (separator as given).
QString rangeLabel(const QDate &start, const QDate &end, const QString &separator);

/// "Sleep-in", "On call", "Live-in day", else the key with blanks for "_".
QString shiftTypeLabel(const QString &shiftType);
/// An entry's error line when it needs hours; `worker` is the organisation's word for a worker.
QString manualEntryText(const TimesheetEntry &entry, const QString &worker);

/// What the hours dialog sends: the minutes and the trimmed reason, with whether it must first ask
/// "Record zero hours?".
struct AdjustAnswer
{
    qint64 minutes = 0;
    QString reason;
    bool needsZeroConfirmation = false;
};
/// The checks of the hours dialog in order: hours given, whole numbers, at most a day, a reason. The
/// error text of the first that fails, else the answer.
std::variant<AdjustAnswer, QString> checkAdjustment(const QString &hours, const QString &minutes,
                                                    const QString &reason);

/// "timesheet-Night-team-A-B-2025-03-03.pdf"; "staff" without a name.
QString timesheetFileName(const std::optional<QString> &staffName, const QDate &periodStart);
/// The detail's printed subtitle: range, status, decision date, entries needing hours, note.
QString timesheetPrintSubtitle(const TimesheetPeriod &period);
/// The screen's printed subtitles.
QString timesheetsPrintSubtitle(const QDate &start, const QDate &end, const QList<TimesheetPeriod> &periods,
                                bool truncated);
QString payRecordsPrintSubtitle(const QDate &start, const QDate &end, qsizetype records, bool truncated);

/// "2024-03-04|2024-03-10".
QString periodKey(const QDate &start, const QDate &end);

/// Whether a period's export state could be confirmed before a discard.
enum class ExportCheck { exported, notExported, unverified };
/// The paragraphs of the discard confirmation.
QStringList discardParagraphs(const PayRecord &record, ExportCheck check);

} // namespace timesheet_texts
