// The right-to-work register's rows: one per staff member with the worker's position today, the verdict
// line, the five counts, the employment-type filter, the order of the rows and the printed subtitle.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/worker_checks/right_to_work_card_rules.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct RightToWorkRegisterRow
{
    EmployeeModel employee;
    RightToWorkStatus status;
    bool hasScopeRule = false;
    bool inScopeToday = false;
    std::optional<QDate> dutyStart{};
    std::optional<QString> contractBasis{};
    std::optional<QDateTime> engagementStart{};
    std::optional<QString> gapToday{};
    std::optional<QDate> followUpDue{};
};

struct RightToWorkTiles
{
    int inScope = 0;
    int validCheck = 0;
    int expiringSoon = 0;
    int noValidCheck = 0;
    int outOfScope = 0;
    bool operator==(const RightToWorkTiles &) const = default;
};

namespace RightToWorkRegister {

/// One row per staff member, in the staff list's order. `checks` are the current checks as loaded.
QList<RightToWorkRegisterRow> buildRows(const QList<EmployeeModel> &employees,
                                        const QList<RightToWorkCheckModel> &checks,
                                        const QList<RightToWorkOverrideRecord> &overrides,
                                        const QHash<QString, RightToWorkScopeFacts> &facts, const QDate &today);

/// In scope, no gap, a current check, and a follow-up due within 60 days of today (both ends included).
bool expiringSoon(const RightToWorkRegisterRow &row, const QDate &today);
/// In scope today with no gap but no current check either: the server's employment type differs from the
/// staff record's, so nothing can be said either way.
bool undecided(const RightToWorkRegisterRow &row);

RightToWorkCard::StatusLine verdict(const RightToWorkRegisterRow &row, const QDate &today);

/// "all" keeps every row; a type key keeps the rows of that status employment type.
QList<RightToWorkRegisterRow> filtered(const QList<RightToWorkRegisterRow> &rows, const QString &employmentType);
RightToWorkTiles tiles(const QList<RightToWorkRegisterRow> &rows, const QDate &today);
/// The same over rows held elsewhere (none may be null).
RightToWorkTiles tiles(const QList<const RightToWorkRegisterRow *> &rows, const QDate &today);
/// Gaps first, then expiring soon, then the rest in scope, then everyone else; by lower-cased name within.
void sortRows(QList<RightToWorkRegisterRow> &rows, const QDate &today);
/// The same order over rows held elsewhere, moving only the pointers (none may be null).
void sortRows(QList<const RightToWorkRegisterRow *> &rows, const QDate &today);

/// "1 check", "3 checks", with " · 2 of 5 workers in scope without a valid check" when a summary loaded.
QString printSubtitle(qsizetype checkCount, const std::optional<RightToWorkGapsSummary> &summary);

} // namespace RightToWorkRegister

namespace RightToWorkRegister {

/// The printed checks, one row per check, newest check first: staff name, type, date, the share code (by
/// its last three characters only) with the day it was generated or else the document type, permission, its
/// end, follow-up, the provider with its reference, outcome and "Established" or "NOT established". A value
/// that is absent prints "-".
QList<QStringList> printedRows(const QList<RightToWorkCheckModel> &checks, const QHash<QString, QString> &names);

/// The heading of the printed list of workers the subtitle counts: "Workers in scope without a valid check
/// (2 of 5, as at 3 Mar 2026)".
QString printedGapsTitle(const RightToWorkGapsSummary &summary);
/// One row per worker the server counts as a gap, in the columns of the printed checks: the name the server
/// gave, the permission end and follow-up it holds, "No valid check" as the outcome and, in the statutory
/// excuse column, "NOT established — " and the server's reason (a late check says it is late). When the
/// server lists fewer workers than it counts, a last row says how many it did not name.
QList<QStringList> printedGapRows(const RightToWorkGapsSummary &summary);

} // namespace RightToWorkRegister
