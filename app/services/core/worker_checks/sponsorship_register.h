// What the sponsorship register says about its records, as plain texts: the sponsored-worker cards and
// the open record's detail, the reportable-event cards, the self-check lines, the disclaimer at the top,
// the printed register's subtitle and rows. The screen only lays these out; every wording lives here.
#pragma once

#include "app/models/worker_checks/sponsor_event_records.h"
#include "app/models/worker_checks/sponsorship_records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace SponsorshipRegister {

/// How a line is set: plain, in bold, muted, in the error colour, or as a warning.
enum class Tone { plain, bold, muted, error, warning };

struct Line
{
    QString text{};
    Tone tone = Tone::plain;
    QString name{}; ///< the object name of the line where it has one
    bool operator==(const Line &) const = default;
};

/// "05 Mar 2026": day with two digits, English month, whatever the locale.
QString day(const QDate &date);
/// "£29,600.00": pounds grouped by commas, two decimals, whatever the locale.
QString money(qint64 pence);
/// 37.5, 40, 37.25: rounded to two decimals, no trailing zeros.
QString hours(double value);

/// A date, set, on or before today plus 90 calendar days (past dates included).
bool expiryWorthShowing(const std::optional<QDate> &date, const QDate &today);
/// "Permission on file expired <day>" before today, else "Permission on file expires <day>".
QString expiryLine(const QDate &expires, const QDate &today);

// --- sponsored workers ----------------------------------------------------------------------------

QString workerName(const std::optional<QString> &staffName);
/// The muted line of a card: "Ended <day>" once ended before today, else "Sponsored since <day>".
QString sinceLine(const SponsorshipModel &sponsorship, const QDate &today);
/// The card's warning, when the permission on file is worth showing (ended sponsorships too).
std::optional<QString> cardExpiry(const SponsorshipModel &sponsorship, const QDate &today);
QString sponsoredWorkersHeading(qsizetype count);

/// The record detail above its two report blocks: the CoS, the permission, the retention and notes.
QList<Line> detailLines(const SponsorshipModel &sponsorship);
QString appendixDStatusLabel(const QString &status);
/// The heading, the "Checked ..." line, the caveat, then per item its title, its status line (named
/// "appendixDItem_" + section) and its detail. Empty without a report.
QList<Line> appendixDLines(const std::optional<AppendixDReport> &report);
/// The heading, then the not-reconcilable note (named "salaryNotReconcilable") alone, or the summary,
/// the caveat and per period its dates (named "salaryPeriod_" + pay record id) and flags. Empty without
/// a report.
QList<Line> salaryLines(const std::optional<SalaryEvidenceReport> &report);

// --- reportable events ----------------------------------------------------------------------------

/// True for the status "detected"; every other status, unknown ones too, is closed.
bool isOpen(const SponsorEventModel &event);
/// The evidence's "rests_on_roster_evidence" when it is a boolean; none otherwise.
std::optional<bool> restsOnRosterEvidence(const SponsorEventModel &event);
QString deadlineLine(const std::optional<qint64> &workingDaysRemaining);
/// The card's lines after the worker's name, in order (open events: the deadline and the closing note).
QList<Line> eventLines(const SponsorEventModel &event);

// --- self-check -------------------------------------------------------------------------------------

QString selfCheckSummary(const SponsorSelfCheckReport &report);
/// The card's lines after the worker's name.
QList<Line> selfCheckLines(const SponsorSelfCheckWorker &worker, const QDate &today);

// --- the screen and the printed register -----------------------------------------------------------

/// The first sponsorship's, else the first event's, else the report's, else the built-in disclaimer.
QString disclaimer(const QList<SponsorshipModel> &sponsorships, const QList<SponsorEventModel> &events,
                   const std::optional<SponsorSelfCheckReport> &report);
/// Running sponsorships whose permission on file lies before `now` plus 90 days (expired ones included).
qsizetype expiringWithin90Days(const QList<SponsorshipModel> &sponsorships, const QDateTime &now);
/// "3 records · 1 with permission expiring within 90 days"; "1 record"; "0 records".
QString printSubtitle(const QList<SponsorshipModel> &sponsorships, const QDateTime &now);
QStringList printHeaders();
/// One row of 15 texts per sponsorship, in the given order; "-" for anything missing or blank.
QList<QStringList> buildSponsorshipRows(const QList<SponsorshipModel> &sponsorships);

} // namespace SponsorshipRegister
