// The staff sheet: its readers, the sheet reading and the import that creates the new people.
#include "app/services/workbook_import/excel_service.h"

#include "app/base/app_clock.h"
#include "app/models/leave/annual_leave_record.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "app/services/logger_service.h"
#include "app/services/workbook_import/workbook_columns.h"
#include "app/services/workbook_import/workbook_import_backend.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace excel_staff_detail {

QString rowText(int n)
{
    return u"Row "_s + QString::number(n);
}

/// Lower-cased, with every run of white space, "_" and "-" taken out. White space is the ASCII tab, line
/// feed, vertical tab, form feed, carriage return and space.
QString normalisedChoice(const QString &text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if (u != u' ' && (u < 0x09 || u > 0x0D) && u != u'_' && u != u'-')
            out += c;
    }
    return out;
}

const QStringList kContractStatuses{u"Active"_s, u"Expired"_s, u"Suspended"_s, u"Notice Period"_s};

const QList<QPair<QString, QString>> &importEmploymentTypes()
{
    static const QList<QPair<QString, QString>> types{
        {u"permanent"_s, u"Permanent"_s}, {u"fixed_term"_s, u"Fixed-term"_s}, {u"zero_hours"_s, u"Zero-hours"_s},
        {u"low_hours"_s, u"Low-hours"_s}, {u"agency"_s, u"Agency"_s},         {u"bank"_s, u"Bank"_s},
        {u"casual"_s, u"Casual"_s},
    };
    return types;
}

const QStringList kWorkerLeaveTypes{u"regular"_s, u"irregular_hours"_s, u"part_year"_s};

QString sharedEnding()
{
    return u" — they may be the same person entered twice. They WERE still imported; check both records and delete one if that was a mistake."_s;
}

int dataRows(const WorkbookSheet *sheet)
{
    return sheet && sheet->rows.size() > 1 ? int(sheet->rows.size()) - 1 : 0;
}

/// A choice column's values (code, label) with both normalised once, and its labels joined for the warning.
struct ChoiceTable
{
    struct Entry
    {
        QString code, normalisedCode, normalisedLabel;
    };
    QList<Entry> entries;
    QString labels;

    explicit ChoiceTable(const QList<QPair<QString, QString>> &choices)
    {
        QStringList all;
        for (const auto &[code, label] : choices) {
            entries.append({code, normalisedChoice(code), normalisedChoice(label)});
            all << label;
        }
        labels = all.join(u", "_s);
    }
    /// The code of the first choice whose code or label reads as `cell` once normalised.
    std::optional<QString> match(const QString &cell) const
    {
        const QString normalised = normalisedChoice(cell);
        for (const Entry &e : entries)
            if (normalised == e.normalisedCode || normalised == e.normalisedLabel)
                return e.code;
        return std::nullopt;
    }
};

const ChoiceTable &employmentTypeTable()
{
    static const ChoiceTable table(importEmploymentTypes());
    return table;
}

const ChoiceTable &workerLeaveTypeTable()
{
    static const ChoiceTable table([] {
        QList<QPair<QString, QString>> choices;
        for (const QString &code : kWorkerLeaveTypes)
            choices.append({code, workerLeaveTypeLabel(code)});
        return choices;
    }());
    return table;
}

/// The workforce data set columns by field key, and each fixed-choice column's codes by lower-cased label.
struct AscWdsTables
{
    QHash<QString, const AscWdsColumn *> columns;
    QHash<QString, QMap<QString, QString>> choicesByLabel;

    static const AscWdsTables &instance()
    {
        static const AscWdsTables tables = [] {
            AscWdsTables t;
            for (const AscWdsColumn &c : ascWdsColumns()) {
                if (!t.columns.contains(c.fieldKey))
                    t.columns.insert(c.fieldKey, &c);
                if (c.kind == AscWdsColumnKind::fixedChoice)
                    t.choicesByLabel.insert(c.fieldKey, ascWdsChoiceByLabel(c.fieldKey));
            }
            return t;
        }();
        return tables;
    }
};

/// Reads workforce data set cells against one set of code tables, each table indexed on first use.
class AscWdsCellReader
{
public:
    AscWdsCellReader(const AscWdsReference &codes, const QDate &today) : m_codes(codes), m_today(today) {}

    /// `trimmed` is the cell's trimmed, non-empty text.
    DocValue read(const AscWdsColumn &column, const QString &trimmed)
    {
        const QString lower = trimmed.toLower();
        switch (column.kind) {
        case AscWdsColumnKind::codeList: {
            // In option order, the first option whose code is the text or whose label reads as it.
            const CodeTable &table = codeTable(column.fieldKey);
            const qsizetype byCode = table.byCode.value(trimmed, -1);
            const qsizetype byLabel = table.byLabel.value(lower, -1);
            const qsizetype first = byCode < 0 ? byLabel : byLabel < 0 ? byCode : std::min(byCode, byLabel);
            return first < 0 ? DocValue() : DocValue(table.options[first].code);
        }
        case AscWdsColumnKind::fixedChoice: {
            const auto &tables = AscWdsTables::instance();
            const auto known = tables.choicesByLabel.constFind(column.fieldKey);
            const QMap<QString, QString> byLabel =
                known != tables.choicesByLabel.constEnd() ? *known : ascWdsChoiceByLabel(column.fieldKey);
            if (const auto it = byLabel.constFind(lower); it != byLabel.constEnd())
                return DocValue(*it);
            for (const AscWdsChoice &choice : ascWdsFixedChoices(column.fieldKey))
                if (choice.code == lower)
                    return DocValue(choice.code);
            return DocValue();
        }
        case AscWdsColumnKind::year: {
            const auto value = ExcelService::parsePlainNumber(trimmed);
            if (!value || *value != std::trunc(*value) || *value < 1900 || *value > m_today.year())
                return DocValue();
            return DocValue(qint64(*value));
        }
        case AscWdsColumnKind::yesNo:
            if (lower == u"yes"_s || lower == u"y"_s || lower == u"true"_s || lower == u"1"_s)
                return DocValue(true);
            if (lower == u"no"_s || lower == u"n"_s || lower == u"false"_s || lower == u"0"_s)
                return DocValue(false);
            return DocValue();
        }
        return DocValue();
    }

private:
    struct CodeTable
    {
        QList<AscWdsOption> options;
        QHash<QString, qsizetype> byCode;  ///< each code's first option
        QHash<QString, qsizetype> byLabel; ///< each lower-cased label's first option
    };

    const CodeTable &codeTable(const QString &fieldKey)
    {
        if (const auto it = m_tables.constFind(fieldKey); it != m_tables.constEnd())
            return *it;
        CodeTable table;
        table.options = m_codes.optionsFor(fieldKey);
        for (qsizetype i = 0; i < table.options.size(); ++i) {
            if (!table.byCode.contains(table.options[i].code))
                table.byCode.insert(table.options[i].code, i);
            const QString label = table.options[i].label.toLower();
            if (!table.byLabel.contains(label))
                table.byLabel.insert(label, i);
        }
        return *m_tables.insert(fieldKey, std::move(table));
    }

    const AscWdsReference &m_codes;
    QDate m_today;
    QHash<QString, CodeTable> m_tables;
};

} // namespace excel_staff_detail

// --- staff-only readers ---------------------------------------------------------------------------------

std::optional<double> ExcelService::parseRequiredHours(const std::optional<QString> &text, int rowNumber,
                                                       QStringList &warnings)
{
    const QString prefix = excel_staff_detail::rowText(rowNumber) + u": 'Contract Hours'"_s;
    const auto trimmed = blankToNull(text);
    if (!trimmed) {
        warnings << prefix + u" is required but was blank"_s;
        return std::nullopt;
    }
    const auto value = parsePlainNumber(*trimmed);
    if (!value) {
        warnings << prefix + u" could not be read as a number ('"_s + *trimmed
                        + u"') — enter a number of hours, e.g. 37.5"_s;
        return std::nullopt;
    }
    if (*value < 0) {
        warnings << prefix + u" cannot be negative ("_s + *trimmed + u")"_s;
        return std::nullopt;
    }
    if (*value > 168) {
        warnings << prefix + u" was "_s + *trimmed + u" — a week has only 168 hours"_s;
        return std::nullopt;
    }
    return *value;
}

std::optional<double> ExcelService::parseOptionalPayCell(const std::optional<QString> &text, const QString &label,
                                                         int rowNumber, QStringList &warnings)
{
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return std::nullopt;
    const QString prefix = excel_staff_detail::rowText(rowNumber) + u": '"_s + label + u"'"_s;
    const auto value = parsePlainNumber(*trimmed);
    if (!value) {
        warnings
            << prefix + u" could not be read as a number ('"_s + *trimmed
                   + u"') — left blank, so this person is on the organisation default. Enter a plain number, e.g. 12.50 (no currency symbol)."_s;
        return std::nullopt;
    }
    if (*value < 0) {
        warnings << prefix + u" was negative ("_s + *trimmed
                        + u") — left blank, so this person is on the organisation default."_s;
        return std::nullopt;
    }
    return *value;
}

QString ExcelService::parseContractStatus(const std::optional<QString> &text, QStringList &warnings, int rowNumber)
{
    using namespace excel_staff_detail;
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return u"Active"_s;
    for (const QString &status : kContractStatuses)
        if (trimmed->compare(status, Qt::CaseInsensitive) == 0)
            return status;
    warnings << rowText(rowNumber) + u": unrecognized Contract Status '"_s + *trimmed
                    + u"' — imported as written, and treated as schedulable. Valid values: "_s
                    + kContractStatuses.join(u", "_s);
    return *trimmed;
}

std::optional<QString> ExcelService::parseEmploymentType(const std::optional<QString> &text, QStringList &warnings,
                                                         int rowNumber)
{
    using namespace excel_staff_detail;
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return std::nullopt;
    const ChoiceTable &types = employmentTypeTable();
    if (auto code = types.match(*trimmed))
        return code;
    warnings << rowText(rowNumber) + u": unrecognized Employment Type '"_s + *trimmed
                    + u"' — left unset (valid values: "_s + types.labels + u")"_s;
    return std::nullopt;
}

std::optional<QString> ExcelService::parseWorkerLeaveType(const std::optional<QString> &text, QStringList &warnings,
                                                          int rowNumber)
{
    using namespace excel_staff_detail;
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return std::nullopt;
    const ChoiceTable &types = workerLeaveTypeTable();
    if (auto code = types.match(*trimmed))
        return code;
    warnings << rowText(rowNumber) + u": unrecognised Worker Leave Type '"_s + *trimmed
                    + u"' — left unset (valid values: "_s + types.labels + u")"_s;
    return std::nullopt;
}

DocValue ExcelService::_parseAscWdsCell(const QString &fieldKey, const std::optional<QString> &text,
                                        const AscWdsReference &codes, const QDate &today)
{
    using namespace excel_staff_detail;
    const auto trimmed = blankToNull(text);
    if (!trimmed)
        return DocValue();
    const AscWdsColumn *column = AscWdsTables::instance().columns.value(fieldKey);
    if (!column)
        return DocValue();
    return AscWdsCellReader(codes, today).read(*column, *trimmed);
}

QString ExcelService::emailKey(const std::optional<QString> &email)
{
    return email.value_or(QString()).trimmed().toLower();
}

QString ExcelService::mobileKey(const std::optional<QString> &mobile)
{
    QString digits;
    for (const QChar c : mobile.value_or(QString()))
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits.size() > 9 ? digits.right(9) : digits;
}

// --- the sheet ------------------------------------------------------------------------------------------

StaffSheetReading ExcelService::parseStaffSheet(const WorkbookSheet &sheet, const AscWdsReference &codes,
                                                const QList<SiteModel> &branches, QHash<QString, QString> &emailOwners,
                                                const QSet<QString> &existingNameKeys,
                                                QHash<QString, QString> &mobileOwners, const QString &sheetName,
                                                QSet<QString> &existingUsernames, const QDate &today)
{
    using namespace excel_staff_detail;
    StaffSheetReading out;
    if (sheet.rows.empty())
        return out;
    const WorkbookRow &header = sheet.rows.front();
    const int nameCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"name");
    const int roleCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"role");
    const int hoursCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"contract_hours");
    const int minCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"min_hours");
    const int maxCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"max_hours");
    const int birthCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"date_of_birth");
    const int startCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"start_date");
    const int locationCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"location");
    const int usernameCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"username");
    const int statusCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"contract_status");
    const int endCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"service_end_date");
    const int groupsCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"assigned_groups");
    const int holidaysCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"holidays");
    const int hourlyCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"hourlyRate");
    const int thresholdCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"overtimeThresholdHours");
    const int multiplierCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"overtimeMultiplier");
    const int overtimeRateCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"overtimeRate");
    const int emailCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"email");
    const int phoneCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"phone");
    const int addressCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"address");
    const int leaveTypeCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"workerLeaveType");
    const int employmentCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"employmentType");
    const int entitlementCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"annualLeaveEntitlement");
    const int leaderCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"is_general_team_leader");
    const int whatsappCol =
        findWorkbookColumn(header, WorkbookSheetKind::staff, u"whatsapp_notifications_enabled_by_admin");
    const int hasWhatsappCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"has_whatsapp");
    const int siteCol = findWorkbookColumn(header, WorkbookSheetKind::staff, u"branch");
    QList<QPair<const AscWdsColumn *, int>> ascCols;
    for (const AscWdsColumn &a : ascWdsColumns())
        ascCols.append({&a, ExcelService::findColumn(header, a.candidates, a.noneOf)});
    requireNameColumnFound(nameCol, sheetName);
    AscWdsCellReader ascWdsCells(codes, today);
    // Per lower-cased typed user name, the first number not yet tried after it: the taken names only grow,
    // so a name typed again carries on from there.
    QHash<QString, int> nextUsernameNumber;

    const bool branchLookup = branches.size() >= 2;
    QStringList existingNames, earlierNames, sitesAside;
    int blankSites = 0;
    QSet<QString> seenKeys;
    QStringList &w = out.warnings;
    for (std::size_t i = 1; i < sheet.rows.size(); ++i) {
        const WorkbookRow &row = sheet.rows[i];
        const int n = row.number;
        const QString rn = rowText(n);
        const auto name = blankToNull(row.text(nameCol));
        if (!name) {
            if (row.hasNonBlankText())
                w << rn + u": skipped — it has data in it but no name in the '"_s + sheetName
                         + u"' sheet's Name column."_s;
            continue;
        }
        const QString key = nameMatchKey(*name);
        if (existingNameKeys.contains(key)) {
            existingNames << *name;
            continue;
        }
        const bool repeat = seenKeys.contains(key);

        EmployeeModel::Fields f;
        f.name = *name;
        f.role = blankToNull(row.text(roleCol)).value_or(QString());
        if (hoursCol == -1) {
            f.contractHours = 37.5;
        } else {
            const auto hours = parseRequiredHours(row.text(hoursCol), n, w);
            if (!hours) {
                w << rn + u": '"_s + *name + u"' was NOT imported (see above)."_s;
                continue;
            }
            f.contractHours = *hours;
        }
        f.minHours = parseNonNegativeOrDefault(row.text(minCol), u"Min Hours"_s, n, w, 20);
        f.maxHours = parseNonNegativeOrDefault(row.text(maxCol), u"Max Hours"_s, n, w, 48);
        if (const auto location = blankToNull(row.text(locationCol)))
            w << rn + u": the Location column is no longer used — staff are assigned to a branch through the Site column instead. '"_s
                     + *location + u"' was ignored."_s;
        f.contractStatus = parseContractStatus(row.text(statusCol), w, n);
        f.dateOfBirth = parseDateCell(row.text(birthCol), u"Date of Birth"_s, n, w);
        f.startDate = parseDateCell(row.text(startCol), u"Start Date"_s, n, w);
        f.serviceEndDate = parseDateCell(row.text(endCol), u"Contract Expiry Date"_s, n, w);

        const QStringList groups = parseListCell(row.text(groupsCol));
        QStringList unscheduled;
        for (const QString &g : groups)
            if (!SchedulingRuleCatalog::isClientGroupCategory(g))
                unscheduled << g;
        if (!unscheduled.isEmpty())
            w << rn + u" ('"_s + *name
                     + u"'): these Groups are not categories this app schedules by and will not be used for Group matching: "_s
                     + unscheduled.join(u", "_s) + u"."_s;
        f.assignedGroups = groups.isEmpty() ? QStringList{u"General"_s} : groups;

        QStringList notDates;
        for (const QString &piece : parseListCell(row.text(holidaysCol))) {
            if (const auto date = parseDateString(piece))
                f.holidays << *date;
            else
                notDates << piece;
        }
        if (!notDates.isEmpty())
            w << rn + u": 'Holiday Dates' entries that are not dates were left out: "_s + notDates.join(u", "_s)
                     + u". Use yyyy-MM-dd, separated with \";\"."_s;

        f.hourlyRate = parseOptionalPayCell(row.text(hourlyCol), u"Hourly Rate"_s, n, w);
        f.overtimeThresholdHours = parseOptionalPayCell(row.text(thresholdCol), u"Overtime Threshold"_s, n, w);
        f.overtimeMultiplier = parseOptionalPayCell(row.text(multiplierCol), u"Overtime Multiplier"_s, n, w);
        f.overtimeRate = parseOptionalPayCell(row.text(overtimeRateCol), u"Overtime Rate"_s, n, w);
        f.email = blankToNull(row.text(emailCol));
        f.phone = blankToNull(row.text(phoneCol));
        f.address = blankToNull(row.text(addressCol));
        f.workerLeaveType = parseWorkerLeaveType(row.text(leaveTypeCol), w, n);
        f.employmentType = parseEmploymentType(row.text(employmentCol), w, n);
        f.annualLeaveEntitlement =
            parseNonNegativeOrDefault(row.text(entitlementCol), u"Annual Leave Entitlement"_s, n, w, 0);
        f.isGeneralTeamLeader = parseYesNo(row.text(leaderCol));
        if (whatsappCol != -1)
            f.whatsappNotificationsEnabledByAdmin = parseYesNo(row.text(whatsappCol));
        // A blank Has WhatsApp cell is "not stated", not No.
        if (hasWhatsappCol != -1 && blankToNull(row.text(hasWhatsappCol)))
            f.hasWhatsapp = parseYesNo(row.text(hasWhatsappCol));

        std::optional<QString> branchId;
        if (const auto site = blankToNull(row.text(siteCol))) {
            if (branchLookup) {
                const auto [id, match] = resolveBranchIdByName(branches, *site);
                if (match == BranchNameMatch::matched)
                    branchId = id;
                else if (match == BranchNameMatch::unknown)
                    w << rn + u": '"_s + *name + u"' was imported with no branch — Site '"_s + *site
                             + u"' is not one of your branches. Unassigned staff are offered on every branch, so nobody is hidden. Your branches are: "_s
                             + _branchNameList(branches) + u"."_s;
                else
                    w << rn + u": '"_s + *name
                             + u"' was imported with no branch — more than one of your branches is called '"_s + *site
                             + u"', so we could not tell which one you meant. Rename one of them on the Sites screen, then set this person's branch from their edit screen."_s;
            } else {
                sitesAside << *site;
            }
        } else if (siteCol != -1 && branchLookup) {
            ++blankSites;
        }

        if (const auto typed = blankToNull(row.text(usernameCol))) {
            QString username = *typed;
            const QString typedKey = username.toLower();
            if (existingUsernames.contains(typedKey)) {
                int &next = nextUsernameNumber[typedKey];
                for (int k = std::max(next, 2);; ++k) {
                    username = *typed + QString::number(k);
                    if (!existingUsernames.contains(typedKey + QString::number(k))) {
                        next = k + 1;
                        break;
                    }
                }
                w << rn + u": username '"_s + *typed + u"' already used — changed to '"_s + username + u"'"_s;
            }
            existingUsernames.insert(username.toLower());
            f.username = username;
        }

        const QString eKey = emailKey(f.email);
        const QString mKey = mobileKey(f.phone);
        const auto emailOwner = eKey.isEmpty() ? emailOwners.constEnd() : emailOwners.constFind(eKey);
        const auto mobileOwner = mKey.isEmpty() ? mobileOwners.constEnd() : mobileOwners.constFind(mKey);
        const bool sharesEmail = emailOwner != emailOwners.constEnd();
        const bool sharesMobile = mobileOwner != mobileOwners.constEnd();
        if (sharesEmail && sharesMobile && *emailOwner == *mobileOwner) {
            w << rn + u": '"_s + *name + u"' shares an email address ("_s + *f.email + u") and a mobile number ("_s
                     + *f.phone + u") with '"_s + *emailOwner + u"'"_s + sharedEnding();
        } else {
            if (sharesEmail)
                w << rn + u": '"_s + *name + u"' shares an email address ("_s + *f.email + u") with '"_s + *emailOwner
                         + u"'"_s + sharedEnding();
            if (sharesMobile)
                w << rn + u": '"_s + *name + u"' shares a mobile number ("_s + *f.phone + u") with '"_s + *mobileOwner
                         + u"'"_s + sharedEnding();
        }
        if (!eKey.isEmpty() && !sharesEmail)
            emailOwners.insert(eKey, *name);
        if (!mKey.isEmpty() && !sharesMobile)
            mobileOwners.insert(mKey, *name);

        AscWdsRecord record;
        for (const auto &[column, at] : ascCols) {
            const auto cell = blankToNull(row.text(at));
            if (!cell)
                continue;
            const DocValue value = ascWdsCells.read(*column, *cell);
            if (value.isNull())
                w << rn + u": '"_s + *cell + u"' is not a recognised "_s + column->label
                         + u" — left blank. Pick a value from the \"Skills for Care Codes\" sheet, or set it on the staff member's Skills for Care record in the app."_s;
            else
                record = record.withField(column->fieldKey, value);
        }
        f.ascWds = record;

        out.staff << EmployeeModel(f);
        out.branchIds << branchId;
        seenKeys.insert(key);
        if (repeat)
            earlierNames << *name;
    }

    if (!existingNames.isEmpty())
        w << QString::number(existingNames.size())
                 + u" row(s) were skipped because someone with the same name is already in your staff list: "_s
                 + existingNames.join(u", "_s)
                 + u". Nothing about those people was changed — edit them individually if their details have moved on."_s;
    if (!earlierNames.isEmpty())
        w << QString::number(earlierNames.size())
                 + u" row(s) name someone an EARLIER row of this sheet already names: "_s + earlierNames.join(u", "_s)
                 + u". All of them were imported, because two people can genuinely share a name — check whether the sheet was pasted in twice, and delete the extra staff member if so."_s;
    if (!branchLookup) {
        if (branches.isEmpty() && !sitesAside.isEmpty()) {
            w << u"The Site column on the Staff sheet was ignored — no branches came back for your organisation, either because it has none yet or because the list could not be read. Everyone was imported unassigned, which means they are offered on every branch. Set each person's branch from their edit screen once your branches are set up."_s;
        } else if (branches.size() == 1) {
            const QString only = nameMatchKey(branches.front().name());
            const auto different = std::count_if(sitesAside.begin(), sitesAside.end(),
                                                 [&only](const QString &s) { return nameMatchKey(s) != only; });
            if (different > 0)
                w << u"The Site column on the Staff sheet was ignored — your organisation has one branch, '"_s
                         + branches.front().name() + u"', so there is nothing to choose. "_s
                         + QString::number(different) + u" row(s) named a different site."_s;
        }
    } else if (blankSites > 0) {
        w << QString::number(blankSites)
                 + u" staff row(s) left Site blank, so they were imported with no branch. That is a perfectly normal state — unassigned staff are offered on every branch rather than none — but if you meant to base them somewhere, set it from their edit screen."_s;
    }
    return out;
}

// --- the import -----------------------------------------------------------------------------------------

void ExcelService::advanceProgress(int &done, int to, int total, const WorkbookImportProgress &progress)
{
    while (done < to) {
        ++done;
        if (progress)
            progress(done, total);
    }
}

std::function<void(int)> ExcelService::progressFrom(int &done, int base, int total, WorkbookImportProgress progress)
{
    return [&done, base, total, progress](int through) { advanceProgress(done, base + through, total, progress); };
}

const WorkbookSheet *ExcelService::staffSheet(const Workbook &workbook)
{
    if (const WorkbookSheet *sheet = sheetNamed(workbook, {u"staff"_s}))
        return sheet;
    return workbook.sheets.empty() ? nullptr : &workbook.sheets.front();
}

QCoro::Task<SheetImportResult> ExcelService::importEmployees(const Workbook &workbook, WorkbookImportProgress progress)
{
    const WorkbookSheet *sheet = staffSheet(workbook);
    int done = 0;
    co_return co_await importEmployeesCounted(sheet, progress, done, excel_staff_detail::dataRows(sheet));
}

QCoro::Task<SheetImportResult>
ExcelService::importEmployeesCounted(const WorkbookSheet *sheet, WorkbookImportProgress progress, int &done, int total)
{
    SheetImportResult result;
    if (!sheet || sheet->rows.empty())
        co_return result;
    const int rows = excel_staff_detail::dataRows(sheet);
    const QList<EmployeeModel> existing = co_await m_backend->employees();
    QSet<QString> nameKeys, usernames;
    QHash<QString, QString> emailOwners, mobileOwners;
    for (const EmployeeModel &e : existing) {
        nameKeys.insert(nameMatchKey(e.name()));
        if (const QString u = e.username().trimmed().toLower(); !u.isEmpty())
            usernames.insert(u);
        if (const QString k = emailKey(e.email()); !k.isEmpty() && !emailOwners.contains(k))
            emailOwners.insert(k, e.name());
        if (const QString k = mobileKey(e.phone()); !k.isEmpty() && !mobileOwners.contains(k))
            mobileOwners.insert(k, e.name());
    }
    QList<SiteModel> sites;
    try {
        sites = co_await m_backend->sites();
    } catch (const std::exception &) {
        qDebug().noquote() << (u"Could not load branches for the staff import: "_s
                               + LoggerService::describeForUser(std::current_exception()));
    }
    AscWdsReference codes;
    try {
        codes = co_await m_backend->ascWdsReference();
    } catch (const std::exception &) {
        qDebug().noquote() << (u"No Skills for Care code tables for this staff import: "_s
                               + LoggerService::describeForUser(std::current_exception()));
    }
    StaffSheetReading reading = parseStaffSheet(*sheet, codes, sites, emailOwners, nameKeys, mobileOwners, sheet->name,
                                                usernames, AppClock::today());
    result.warnings = reading.warnings;

    // The rows not built are done at once; each built person once their server steps are.
    const int base = done + rows - int(reading.staff.size());
    advanceProgress(done, base, total, progress);
    if (reading.staff.isEmpty())
        co_return result;
    const std::function<void(int)> pushed = progressFrom(done, base, total, progress);
    const ImportedRecordsOutcome created =
        co_await m_backend->createEmployees(reading.staff, reading.branchIds, pushed);
    advanceProgress(done, base + int(reading.staff.size()), total, progress);
    result.count = created.created;
    result.warnings << created.warnings;
    co_return result;
}
