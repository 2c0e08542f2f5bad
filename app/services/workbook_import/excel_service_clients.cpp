// The clients sheet: its two cell grammars, the row reading and the import that writes the new clients.
#include "app/services/workbook_import/excel_service.h"

#include "app/base/app_clock.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "app/services/logger_service.h"
#include "app/services/workbook_import/workbook_columns.h"
#include "app/services/workbook_import/workbook_import_backend.h"

#include <QDebug>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace excel_clients_detail {

// Opening of the per-row warnings that name the client, e.g. "Row 7 ('Client A')"; the number is
// the one stored on the row, not its index in the sheet.
QString rowOf(int n, const QString &client)
{
    return u"Row "_s + QString::number(n) + u" ('"_s + client + u"')"_s;
}

// Rows below the header. A null sheet, an empty one and one with only a header all give 0, so the
// result can go straight into the progress sums.
int dataRows(const WorkbookSheet *sheet)
{
    return sheet && sheet->rows.size() > 1 ? int(sheet->rows.size()) - 1 : 0;
}

/// A staff number cut to a whole number towards zero, kept within what an int holds.
int wholeStaff(double value)
{
    // 2.9 becomes 2. The range test has to come before the cast, because converting a double that
    // does not fit an int is undefined in C++. Only the upper end is checked, so callers pass
    // values that are already zero or more.
    const double cut = std::trunc(value);
    if (cut >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(cut);
}

// Puts double quotes round each name before joining, so am and morning with " or " between them
// read "am" or "morning".
QString quoted(const QStringList &names, const QString &joiner)
{
    QStringList out;
    for (const QString &n : names)
        out << u"\""_s + n + u"\""_s;
    return out.join(joiner);
}

// One warning for the whole sheet, not per row: it depends only on which patterns exist. `which`
// is the column's prefix, AM or PM.
QString noPatternWarning(const QStringList &names, const QString &which)
{
    return u"No shift pattern named "_s + quoted(names, u" or "_s) + u" exists, so the '"_s + which
           + u" Staff Required' column was not applied to any client — import the Shifts sheet first, then assign these shifts from \"Configure Shifts\"."_s;
}

// Optional columns are read through here without a check, so `column` may be -1 for a heading the
// sheet does not have.
std::optional<QString> cellStr(const WorkbookRow &row, int column)
{
    return ExcelService::blankToNull(row.text(column));
}

} // namespace excel_clients_detail

// Turns each list entry into a pattern id and a staff number. A bad entry costs only itself: it
// adds a warning and the loop goes on to the next one. When two entries name the same pattern, the
// later number of 1 or more replaces the earlier one.
QMap<QString, int> ExcelService::parseShiftStaffingCell(const std::optional<QString> &text,
                                                        const QList<ShiftPattern> &patterns, const QString &clientName,
                                                        int rowNumber, QStringList &warnings)
{
    using namespace excel_clients_detail;
    QMap<QString, int> out;
    const QString prefix = rowOf(rowNumber, clientName);
    static const QRegularExpression whole(u"^[+-]?\\d+$"_s);
    for (const QString &entry : parseListCell(text)) {
        // Splitting at the last colon lets a shift name contain colons itself: "Shift 08:00: 2"
        // gives the name "Shift 08:00" and the number 2.
        const int colon = int(entry.lastIndexOf(u':'));
        if (colon < 0) {
            warnings << prefix + u": 'Shift Staffing' entry '"_s + entry
                            + u"' was ignored — write it as \"Shift name: number\", e.g. \"Night: 2\"."_s;
            continue;
        }
        const QString shift = entry.left(colon).trimmed();
        const QString numberText = entry.mid(colon + 1).trimmed();
        bool ok = false;
        // The pattern turns away text such as "2.5" or "two", leaving `ok` false. Digits too large
        // for an int pass the pattern but make toInt clear `ok`, and "-1" converts but is caught
        // by the test for negatives, so all of these end in the same warning.
        const int number = whole.match(numberText).hasMatch() ? numberText.toInt(&ok) : 0;
        if (!ok || number < 0) {
            warnings << prefix + u": 'Shift Staffing' entry '"_s + entry + u"' was ignored — \""_s + numberText
                            + u"\" is not a number of staff."_s;
            continue;
        }
        // The name is looked up before the number is tested for zero, so a misspelt shift is
        // reported even when its entry asks for 0 staff.
        const auto patternId = resolveShiftPatternIdByName(patterns, {shift});
        if (!patternId) {
            warnings
                << prefix + u": 'Shift Staffing' names a shift \""_s + shift
                       + u"\" that does not exist, so it was not applied — import the Shifts sheet first, or check the name matches exactly."_s;
            continue;
        }
        // Zero is accepted without a warning but stores nothing, so the map only holds counts of 1
        // or more.
        if (number >= 1)
            out.insert(*patternId, number);
    }
    return out;
}

// Cuts the cell at ";" into entries and each entry at "|" into date, label and requirement.
// "2026-03-01 to 2026-03-05 | Holiday | Two staff" gives one record with a start, an end, a label
// and a requirement. An entry is dropped only when its start date is blank or unreadable; a bad
// range end merely reduces it to a single day.
QList<ImportantDateModel> ExcelService::parseImportantDatesCell(const std::optional<QString> &text,
                                                                const QString &idPrefix, int rowNumber,
                                                                QStringList &warnings)
{
    QList<ImportantDateModel> out;
    // `text` is dereferenced further down, so a cell without a value has to leave here.
    if (!blankToNull(text))
        return out;
    const QString prefix = u"Row "_s + QString::number(rowNumber) + u": the Important Date '"_s;
    // White space is needed on both sides of the word, so the "to" inside "October" does not split
    // a date.
    static const QRegularExpression rangeWord(u"\\s+to\\s+"_s, QRegularExpression::CaseInsensitiveOption);
    const QStringList entries = text->split(u';');
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const QString entry = entries[index].trimmed();
        QStringList pieces = entries[index].split(u'|');
        for (QString &p : pieces)
            p = p.trimmed();
        // value() gives an empty string for a piece that is not there, so an entry may stop after
        // its date. An empty date part is passed over without a warning, which lets a cell end in
        // ";".
        const QString datePart = pieces.value(0);
        if (datePart.isEmpty())
            continue;
        const QStringList ends = datePart.split(rangeWord);
        const auto start = parseDateString(ends.value(0));
        if (!start) {
            warnings << prefix + entry + u"' was left out — '"_s + datePart
                            + u"' is not a date. Use yyyy-MM-dd, or \"yyyy-MM-dd to yyyy-MM-dd\" for a range."_s;
            continue;
        }
        // From here on the entry is kept whatever its end looks like. An unreadable end or one
        // before the start leaves this empty and adds a warning; an end equal to the start is
        // kept.
        std::optional<QDateTime> end;
        if (ends.size() > 1) {
            const QString endText = ends[1].trimmed();
            end = parseDateString(endText);
            if (!end)
                warnings << prefix + entry + u"' was imported as a single day — '"_s + endText
                                + u"' is not a date, so the range end was ignored."_s;
            else if (*end < *start) {
                warnings << prefix + entry + u"' ends before it starts, so the end date was ignored."_s;
                end.reset();
            }
        }
        // The label fills both the type and the description of the record, so the fallback text
        // appears in both when the entry has none.
        const QString label = pieces.value(1).isEmpty() ? u"Important Date"_s : pieces.value(1);
        ImportantDateModel::Fields f;
        // The index counts the entries passed over as well, so the ids within one cell stay
        // distinct: "a;;b" with two valid dates ends in _0 and _2.
        f.id = idPrefix + u"_"_s + QString::number(index);
        f.date = *start;
        f.endDate = end;
        f.type = label;
        f.description = label;
        f.requirement = pieces.value(2);
        out << ImportantDateModel(f);
    }
    return out;
}

const WorkbookSheet *ExcelService::clientsSheet(const Workbook &workbook)
{
    if (const WorkbookSheet *sheet = sheetNamed(workbook, {u"client"_s, u"service"_s}))
        return sheet;
    // This pointer leads into `workbook`, which must outlive every use of it.
    return workbook.sheets.empty() ? nullptr : &workbook.sheets.front();
}

// Runs the clients sheet alone, with a progress count that starts at 0 and a total of just this
// sheet's data rows. The coroutine keeps only a reference to `workbook`, so the caller must keep
// it alive until the task has finished.
QCoro::Task<SheetImportResult> ExcelService::importServiceUsers(const Workbook &workbook,
                                                                WorkbookImportProgress progress)
{
    const WorkbookSheet *sheet = clientsSheet(workbook);
    int done = 0;
    co_return co_await importServiceUsersCounted(sheet, progress, done, excel_clients_detail::dataRows(sheet));
}

// Loads the current records, turns the rows into clients in memory, then writes them with a single
// createClients call, so an error thrown while reading leaves nothing written. `done` is a
// reference used across the awaits: it must outlive the task, and it may already hold rows counted
// for other sheets.
QCoro::Task<SheetImportResult> ExcelService::importServiceUsersCounted(const WorkbookSheet *sheet,
                                                                       WorkbookImportProgress progress, int &done,
                                                                       int total)
{
    using namespace excel_clients_detail;
    SheetImportResult result;
    if (!sheet || sheet->rows.empty())
        co_return result;
    // A failed read is only logged and leaves the list empty. The import goes on, and the shift
    // names in the sheet then fail to resolve and are reported as warnings.
    QList<ShiftPattern> patterns;
    try {
        patterns = co_await m_backend->shiftPatterns();
    } catch (const std::exception &) {
        qDebug().noquote() << (u"Could not load shift patterns for the client import: "_s
                               + LoggerService::describeForUser(std::current_exception()));
    }
    QList<SiteModel> sites;
    // Tells an organisation without branches from a failed read, since both leave `sites` empty;
    // it decides only the wording of the warning near the end.
    bool sitesRead = true;
    try {
        sites = co_await m_backend->sites();
    } catch (const std::exception &) {
        sitesRead = false;
        qDebug().noquote() << (u"Could not load branches for the client import: "_s
                               + LoggerService::describeForUser(std::current_exception()));
    }
    // Unlike patterns and branches, these two reads are not caught. Without the current clients,
    // rows for people already on record could not be recognised and would be created again, so a
    // failure ends the import before any write.
    const QList<ServiceUserModel> existing = co_await m_backend->clients();
    const QList<EmployeeModel> staff = co_await m_backend->employees();
    QSet<QString> existingKeys;
    for (const ServiceUserModel &c : existing)
        existingKeys.insert(nameMatchKey(c.name()));

    const WorkbookRow &header = sheet->rows.front();
    const int nameCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"name");
    const int initialsCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"initials");
    const int addressCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"address");
    const int locationCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"location");
    const int amCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"staff_required_am");
    const int pmCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"staff_required_pm");
    const int groupCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"group");
    const int regularCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"assigned_staff_ids");
    const int datesCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"important_dates");
    const int staffingCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"shift_staffing_requirements");
    const int leaderCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"team_leader_id");
    const int keyWorkerCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"key_worker_staff_id");
    const int siteCol = findWorkbookColumn(header, WorkbookSheetKind::clients, u"branch");
    // Past this point `nameCol` is a real column, while the others may still be -1.
    requireNameColumnFound(nameCol, sheet->name);

    QStringList w;
    const QStringList amNames{u"am"_s, u"morning"_s}, pmNames{u"pm"_s, u"afternoon"_s};
    // Resolved once for the whole sheet. The warning needs the column to be present, but the
    // pattern is used either way: without the column, each new client still gets the default of 1
    // on that pattern.
    const auto amPattern = resolveShiftPatternIdByName(patterns, amNames);
    const auto pmPattern = resolveShiftPatternIdByName(patterns, pmNames);
    if (amCol != -1 && !amPattern)
        w << noPatternWarning(amNames, u"AM"_s);
    if (pmCol != -1 && !pmPattern)
        w << noPatternWarning(pmNames, u"PM"_s);

    // Site names are looked up only when there are at least two branches to choose between.
    // Otherwise they are set aside and answered with one warning after the loop.
    const bool branchLookup = sites.size() >= 2;
    // Used only in the texts of warnings; clients without a matched site are passed on with no
    // branch id, not with this branch's.
    const QString defaultBranch = _defaultBranch(sites) ? _defaultBranch(sites)->name() : QString();
    // One time stamp serves the whole run, in microseconds but only to the millisecond. The row
    // number and entry index added later keep the important date ids apart.
    const qint64 micros = AppClock::nowUtc().toMSecsSinceEpoch() * 1000;
    QList<ServiceUserModel> built;
    QList<std::optional<QString>> branchIds;
    QStringList existingNames, earlierNames, sitesAside;
    int blankSites = 0;
    QSet<QString> seenKeys;
    for (std::size_t i = 1; i < sheet->rows.size(); ++i) {
        const WorkbookRow &row = sheet->rows[i];
        const int n = row.number;
        const auto name = cellStr(row, nameCol);
        if (!name) {
            // A row with no text at all passes silently; one with text but no name is reported, so
            // its data does not vanish unnoticed.
            if (row.hasNonBlankText())
                w << u"Row "_s + QString::number(n) + u": skipped — it has data in it but no name in the '"_s
                         + sheet->name + u"' sheet's Client Name column."_s;
            continue;
        }
        const QString key = nameMatchKey(*name);
        // Tested before the names seen in this sheet, so a client already on record who appears in
        // two rows is listed as existing both times, not as a repeat.
        if (existingKeys.contains(key)) {
            existingNames << *name;
            continue;
        }
        if (seenKeys.contains(key)) {
            earlierNames << *name;
            continue;
        }
        // Recorded as soon as the row is accepted, so the first row for a name wins and later ones
        // are skipped, even if their other cells differ.
        seenKeys.insert(key);
        const QString rn = rowOf(n, *name);

        ServiceUserModel::Fields f;
        f.name = *name;
        f.initials = cellStr(row, initialsCol).value_or(QString());
        f.address = cellStr(row, addressCol).value_or(QString());
        if (const auto location = cellStr(row, locationCol))
            w << u"Row "_s + QString::number(n)
                     + u": the Location column is no longer used — a client belongs to a branch through the Site column instead. '"_s
                     + *location + u"' was ignored."_s;
        // A sheet without the column means 1 staff member per client, whereas with the column the
        // fallback for a cell is 0. The same holds for PM.
        f.staffRequiredAm =
            amCol == -1 ? 1 : wholeStaff(parseNonNegativeOrDefault(row.text(amCol), u"AM Staff Required"_s, n, w, 0));
        f.staffRequiredPm =
            pmCol == -1 ? 1 : wholeStaff(parseNonNegativeOrDefault(row.text(pmCol), u"PM Staff Required"_s, n, w, 0));

        const auto group = cellStr(row, groupCol);
        // An unfamiliar group is still stored as typed and only warned about; a blank one becomes
        // General without a warning.
        f.group = group.value_or(u"General"_s);
        if (group && !SchedulingRuleCatalog::isClientGroupCategory(*group))
            w << rn + u": Group '"_s + *group + u"' is not one of the categories this app schedules by ("_s
                     + SchedulingRuleCatalog::clientGroupCategories().join(u", "_s)
                     + u"). It has been imported as typed, but Group matching will not use it."_s;

        // Only names that match exactly one person end up in `ids`. Ambiguous and unknown names
        // are left off, each kind with its own warning, and the client is still imported.
        const StaffNameResolution regular = resolveStaffIds(parseListCell(row.text(regularCol)), staff);
        if (const auto a =
                staffNameAmbiguityWarning(regular.ambiguous, u"row "_s + QString::number(n) + u"'s Regular Staff"_s))
            w << *a;
        if (!regular.unknown.isEmpty())
            w << rn + u": these Regular Staff names are not in your staff list and were left off: "_s
                     + regular.unknown.join(u", "_s)
                     + u". Import the Staff sheet first (or use Import Full Workbook), and check the spelling matches."_s;
        f.assignedStaffIds = regular.ids;

        f.importantDates = parseImportantDatesCell(
            row.text(datesCol), u"imp_"_s + QString::number(micros) + u"_"_s + QString::number(n - 1), n, w);

        // The order of these three steps matters, because insert replaces an earlier value: the AM
        // and PM columns go in first, then the Shift Staffing cell. With 2 in the AM column and
        // "AM: 3" in the cell, the client ends up with 3 for that pattern.
        if (amPattern && f.staffRequiredAm > 0)
            f.shiftStaffingRequirements.insert(*amPattern, f.staffRequiredAm);
        if (pmPattern && f.staffRequiredPm > 0)
            f.shiftStaffingRequirements.insert(*pmPattern, f.staffRequiredPm);
        const QMap<QString, int> staffing = parseShiftStaffingCell(row.text(staffingCol), patterns, *name, n, w);
        for (auto it = staffing.constBegin(); it != staffing.constEnd(); ++it)
            f.shiftStaffingRequirements.insert(it.key(), it.value());

        f.teamLeaderId = _resolveOneStaffName(row.text(leaderCol), staff, u"Team Leader"_s, n, w);
        if (const auto keyWorker = cellStr(row, keyWorkerCol)) {
            const auto id = _resolveOneStaffName(keyWorker, staff, u"Key Worker"_s, n, w);
            // This relies on `assignedStaffIds` being filled above, as a key worker must be one of
            // the regular staff. A name that gave no id falls to the else branch, which leaves the
            // field empty.
            if (id && !f.assignedStaffIds.contains(*id))
                w << rn + u": Key Worker '"_s + *keyWorker
                         + u"' is not one of this client's Regular Staff, so they were not set as key worker. Add them to Regular Staff first."_s;
            else
                f.keyWorkerStaffId = id;
        }

        // Set only when the site matches one branch. For a blank, unknown or ambiguous site it
        // stays empty and the row is still imported.
        std::optional<QString> branchId;
        if (const auto site = cellStr(row, siteCol)) {
            if (branchLookup) {
                const auto [id, match] = resolveBranchIdByName(sites, *site);
                if (match == BranchNameMatch::matched)
                    branchId = id;
                else if (match == BranchNameMatch::unknown)
                    w << rn + u": Site '"_s + *site + u"' is not one of your branches, so this client was left in '"_s
                             + defaultBranch + u"', your default branch. Your branches are: "_s + _branchNameList(sites)
                             + u"."_s;
                else
                    w << rn + u": Site '"_s + *site
                             + u"' matches more than one of your branches, so this client was left in '"_s
                             + defaultBranch
                             + u"', your default branch. Rename one of them on the Sites screen, then move the client from its own screen."_s;
            } else {
                sitesAside << *site;
            }
        } else if (siteCol != -1 && branchLookup) {
            // Counted only when the sheet has a Site column and there is a real choice of branch,
            // so a sheet without the column draws no warning.
            ++blankSites;
        }

        // The two lists run in parallel, entry for entry. Every `continue` in the loop comes
        // before this point; one placed between the two appends would shift later clients to the
        // wrong branch.
        built << ServiceUserModel(f);
        branchIds << branchId;
    }

    if (!existingNames.isEmpty())
        w << QString::number(existingNames.size())
                 + u" row(s) were skipped because a client with the same name already exists: "_s
                 + existingNames.join(u", "_s) + u". Nothing about those clients was changed."_s;
    if (!earlierNames.isEmpty())
        w << QString::number(earlierNames.size())
                 + u" row(s) were skipped because an EARLIER row of this sheet already names the same client: "_s
                 + earlierNames.join(u", "_s)
                 + u". Only the first row was imported — check whether the sheet was pasted in twice, or whether these are genuinely different people who need telling apart."_s;
    if (!branchLookup) {
        if (sites.isEmpty() && !sitesAside.isEmpty()) {
            w << u"The Site column on the Clients sheet was ignored — "_s
                     + (sitesRead ? u"your organisation has no branches yet"_s : u"your branches could not be read"_s)
                     + u", so every client was left in the branch Ostrail put it in. Set each client's branch from its own screen."_s;
        } else if (sites.size() == 1) {
            const QString only = nameMatchKey(sites.front().name());
            // With a single branch, only rows naming some other site are worth a warning. If the
            // branch is "Oak House" and three rows say "Oak House", "Oak House" and "Elm", the
            // count is 1; with no differing name nothing is said.
            const auto different = std::count_if(sitesAside.begin(), sitesAside.end(),
                                                 [&only](const QString &s) { return nameMatchKey(s) != only; });
            if (different > 0)
                w << u"The Site column on the Clients sheet was ignored — your organisation has one branch, '"_s
                         + sites.front().name() + u"', so every client is provably in it already. "_s
                         + QString::number(different) + u" row(s) named a different site."_s;
        }
    } else if (blankSites > 0) {
        w << QString::number(blankSites) + u" client row(s) left Site blank, so they went into '"_s + defaultBranch
                 + u"', your default branch. A client always belongs to exactly one branch — move any that should be elsewhere from their own screen."_s;
    }

    result.warnings << w;

    const int rows = dataRows(sheet);
    // Rows that gave no client count as done at once. With 10 data rows, 7 clients built and
    // `done` at 0, base is 3 and the writing covers 3 to 10. It must be worked out before the next
    // call, which moves `done`.
    const int base = done + rows - int(built.size());
    advanceProgress(done, base, total, progress);
    // With nothing built, base already equals all of this sheet's rows, so progress is complete
    // and no write is needed.
    if (built.isEmpty())
        co_return result;
    const std::function<void(int)> pushed = progressFrom(done, base, total, progress);
    // `pushed` takes the number of clients written so far and adds it to base. It refers to
    // `done`, so it must not be called after that counter has gone.
    const ImportedRecordsOutcome written = co_await m_backend->createClients(built, staff, branchIds, pushed);
    advanceProgress(done, base + int(built.size()), total, progress);
    // The count comes from the writer's outcome, not from the size of `built`. Its warnings follow
    // those from reading the rows, which keeps them in the order they arose.
    result.count = written.created;
    result.warnings << written.warnings;
    co_return result;
}
