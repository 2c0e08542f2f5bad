/*
 * Holds the column tables of the four importable sheets and answers questions from them: where a
 * column sits in an uploaded header row, and which headers a template gets. Builder functions make
 * the tables on first use, and callers then share them by reference for the life of the program.
 * The Staff table takes in the workforce columns from their own list, so a change there reaches
 * both lookup and template. A lookup goes from sheet and key to a table entry, and from that
 * entry's words to an index.
 */
#include "app/services/workbook_import/workbook_columns.h"

#include "app/models/workbook.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/services/workbook_import/excel_service.h"

using namespace Qt::StringLiterals;

namespace workbook_columns_detail {

using P = WorkbookColumnPresence;
using S = WorkbookSheetKind;

// Row order matters: makeStaffColumns copies the rows in sequence and the template writes them
// that way. The codeList rows name the code table they draw on, and the others leave it empty.
QList<AscWdsColumn> makeAscWdsColumns()
{
    using K = AscWdsColumnKind;
    // Labels are the record's own field names, so the card and the import's warnings read alike.
    const auto col = [](const QString &key, const QString &header, const QStringList &candidates,
                        const QStringList &noneOf, K kind, const QString &table = {}) {
        return AscWdsColumn{key, header, candidates, noneOf, AscWdsRecord::labelOf(key), kind, table};
    };
    // The plain care certificate row excludes "level 2" because the header "Level 2 Adult Social
    // Care Certificate" also holds the words "care certificate"; without that, both rows could
    // land on one column.
    return {
        col(u"main_job_role_code"_s, u"ASC-WDS Main Job Role"_s, {u"main job role"_s}, {}, K::codeList,
            u"MAINJOBROLE"_s),
        col(u"cwp_category"_s, u"Care Workforce Pathway Category"_s, {u"workforce pathway"_s}, {}, K::fixedChoice),
        col(u"started_in_sector_year"_s, u"Year Started in Adult Social Care"_s, {u"started in adult social care"_s},
            {}, K::year),
        col(u"recruited_from_code"_s, u"Recruited From"_s, {u"recruited from"_s}, {}, K::codeList, u"RECSOURCE"_s),
        col(u"recruited_inside_uk"_s, u"Recruited Inside the UK"_s, {u"recruited inside"_s}, {}, K::yesNo),
        col(u"care_certificate_status"_s, u"Care Certificate"_s, {u"care certificate"_s}, {u"level 2"_s},
            K::fixedChoice),
        col(u"l2_care_certificate_status"_s, u"Level 2 Adult Social Care Certificate"_s, {u"level 2"_s}, {},
            K::fixedChoice),
        col(u"delegated_healthcare_activities"_s, u"Delegated Healthcare Activities"_s, {u"delegated healthcare"_s}, {},
            K::yesNo),
        col(u"ethnicity_code"_s, u"Ethnicity"_s, {u"ethnicity"_s}, {}, K::codeList, u"ETHNICITY"_s),
        col(u"nationality_code"_s, u"Nationality"_s, {u"nationality"_s}, {}, K::codeList, u"NATIONALITY"_s),
        col(u"country_of_birth_code"_s, u"Country of Birth"_s, {u"country of birth"_s}, {}, K::codeList,
            u"COUNTRYOFBIRTH"_s),
        col(u"british_citizenship"_s, u"British Citizenship"_s, {u"british citizenship"_s}, {}, K::fixedChoice),
        col(u"year_of_entry"_s, u"Year of Entry to the UK"_s, {u"year of entry"_s}, {}, K::year),
        col(u"health_and_care_visa"_s, u"Health and Care Worker Visa"_s, {u"health and care worker visa"_s}, {},
            K::yesNo),
        col(u"disability_status"_s, u"Disability Status"_s, {u"disability"_s}, {}, K::fixedChoice),
    };
}

// A row that stops after its candidates has no exclusions and is written in every template of its
// sheet.
WorkbookColumn column(S sheet, const QString &key, const QString &header, const QStringList &candidates,
                      const QStringList &noneOf = {}, P presence = P::always)
{
    WorkbookColumn c;
    c.sheet = sheet;
    c.key = key;
    c.header = header;
    c.candidates = candidates;
    c.noneOf = noneOf;
    c.presence = presence;
    return c;
}

QList<WorkbookColumn> makeStaffColumns()
{
    const S s = S::staff;
    // Exclusions keep a short candidate from claiming a longer header that contains it: "name" is
    // inside "Username", "role" inside "ASC-WDS Main Job Role", "status" inside "Disability
    // Status" and "birth" inside "Country of Birth". Before adding a column, compare its header
    // with the candidates of the others and exclude where they overlap.
    QList<WorkbookColumn> cols{
        column(s, u"name"_s, u"Full Name"_s, {u"name"_s}, {u"user"_s}),
        column(s, u"role"_s, u"Role"_s, {u"role"_s}, {u"job role"_s}),
        column(s, u"employmentType"_s, u"Employment Type"_s, {u"employment type"_s, u"employment"_s}),
        column(s, u"contract_status"_s, u"Contract Status"_s, {u"status"_s}, {u"disability"_s}),
        column(s, u"service_end_date"_s, u"Contract Expiry Date"_s, {u"expiry"_s, u"end date"_s}),
        column(s, u"contract_hours"_s, u"Contract Hours"_s, {u"contract hours"_s}),
        column(s, u"min_hours"_s, u"Min Hours"_s, {u"min"_s}),
        column(s, u"max_hours"_s, u"Max Hours"_s, {u"max"_s}),
        column(s, u"date_of_birth"_s, u"Date of Birth"_s, {u"birth"_s, u"dob"_s}, {u"country"_s}),
        column(s, u"start_date"_s, u"Start Date"_s, {u"start"_s},
               {u"time"_s, u"shift"_s, u"holiday"_s, u"expiry"_s, u"year"_s, u"sector"_s}),
        column(s, u"email"_s, u"Email"_s, {u"email"_s}),
        column(s, u"phone"_s, u"Mobile Number"_s, {u"mobile"_s, u"phone"_s}),
        column(s, u"address"_s, u"Address"_s, {u"address"_s}),
        column(s, u"username"_s, u"Username"_s, {u"user"_s}),
        column(s, u"assigned_groups"_s, u"Groups"_s, {u"group"_s}),
        column(s, u"holidays"_s, u"Holiday Dates"_s, {u"holiday"_s}),
        column(s, u"annualLeaveEntitlement"_s, u"Annual Leave Entitlement"_s,
               {u"annual leave"_s, u"leave entitlement"_s}),
        column(s, u"hourlyRate"_s, u"Hourly Rate ({currency})"_s, {u"hourly"_s}),
        column(s, u"overtimeThresholdHours"_s, u"Overtime Threshold (hrs/wk)"_s, {u"threshold"_s}),
        column(s, u"overtimeMultiplier"_s, u"Overtime Multiplier"_s, {u"multiplier"_s}),
        column(s, u"overtimeRate"_s, u"Overtime Rate ({currency})"_s, {u"overtime rate"_s, u"ot rate"_s}),
        column(s, u"is_general_team_leader"_s, u"General Team Leader"_s, {u"team leader"_s}),
        column(s, u"whatsapp_notifications_enabled_by_admin"_s, u"WhatsApp Notifications"_s, {u"whatsapp"_s},
               {u"has whatsapp"_s}),
        column(s, u"branch"_s, u"Site"_s, {u"site"_s, u"branch"_s}, {}, P::multiSite),
    };
    // These sit between the Site column and the last template columns, since list order is
    // template order. The field key becomes the column key, so workbookColumn finds them like the
    // rest; label, kind and table stay behind in the AscWdsColumn entry.
    for (const AscWdsColumn &a : ascWdsColumns())
        cols << column(s, a.fieldKey, a.header, a.candidates, a.noneOf, P::codeTables);
    cols << column(s, u"workerLeaveType"_s, u"Worker Leave Type"_s,
                   {u"worker leave type"_s, u"leave type"_s, u"leave regime"_s})
         << column(s, u"has_whatsapp"_s, u"Has WhatsApp"_s, {u"has whatsapp"_s})
         << column(s, u"location"_s, QString(), {u"location"_s, u"deployment"_s, u"place"_s}, {}, P::importOnly);
    return cols;
}

QList<WorkbookColumn> makeClientColumns()
{
    const S s = S::clients;
    // The name row shuts out words for people other than the client, so that a header such as
    // "Staff Name" is not read as the client's own name.
    return {
        column(s, u"name"_s, u"Client Name"_s, {u"name"_s}, {u"staff"_s, u"regular"_s, u"worker"_s, u"leader"_s}),
        column(s, u"initials"_s, u"Initials"_s, {u"initial"_s}),
        column(s, u"address"_s, u"Address"_s, {u"address"_s}),
        column(s, u"staff_required_am"_s, u"AM Staff Required"_s, {u"am"_s}),
        column(s, u"staff_required_pm"_s, u"PM Staff Required"_s, {u"pm"_s}),
        column(s, u"shift_staffing_requirements"_s, u"Shift Staffing"_s, {u"shift staffing"_s, u"other shifts"_s}),
        column(s, u"group"_s, u"Group"_s, {u"group"_s}),
        column(s, u"assigned_staff_ids"_s, u"Regular Staff"_s, {u"regular"_s}),
        column(s, u"team_leader_id"_s, u"Team Leader"_s, {u"team leader"_s}),
        column(s, u"key_worker_staff_id"_s, u"Key Worker"_s, {u"key worker"_s}),
        column(s, u"important_dates"_s, u"Important Dates"_s, {u"important"_s}),
        column(s, u"branch"_s, u"Site"_s, {u"site"_s, u"branch"_s}, {}, P::multiSite),
        column(s, u"location"_s, QString(), {u"location"_s}, {}, P::importOnly),
    };
}

QList<WorkbookColumn> makeShiftColumns()
{
    const S s = S::shifts;
    return {
        // The template's id column is written for the user's own reference; the import does not read it.
        column(s, u"id"_s, u"Shift ID"_s, {}),
        column(s, u"name"_s, u"Name"_s, {u"name"_s}),
        column(s, u"start_time"_s, u"Start Time"_s, {u"start"_s}),
        column(s, u"end_time"_s, u"End Time"_s, {u"end"_s}),
    };
}

QList<WorkbookColumn> makeTrainingColumns()
{
    const S s = S::training;
    // Excluding "end" stops the "date" candidate from claiming "End Date", while a sheet headed
    // just "Date" can still supply the start.
    return {
        column(s, u"name"_s, u"Training Name"_s, {u"name"_s}, {u"staff"_s}),
        column(s, u"date"_s, u"Start Date"_s, {u"start"_s, u"date"_s}, {u"end"_s}),
        column(s, u"end_date"_s, u"End Date"_s, {u"end"_s}),
        column(s, u"location"_s, u"Location"_s, {u"location"_s}),
        column(s, u"assigned_staff_ids"_s, u"Assigned Staff"_s, {u"staff"_s, u"assigned"_s}),
    };
}

} // namespace workbook_columns_detail

QString WorkbookColumn::headerFor(const QString &currencySymbol) const
{
    // QString::replace changes the string it is called on, so it works on a copy and the shared
    // table keeps its placeholder. With "£", "Hourly Rate ({currency})" becomes "Hourly Rate (£)";
    // a header without the placeholder comes back unchanged.
    return QString(header).replace(u"{currency}"_s, currencySymbol);
}

int WorkbookColumn::findIn(const WorkbookRow &headerRow) const
{
    // A column with no candidates, such as Shift ID or the empty fallback of workbookColumn,
    // counts as absent without asking ExcelService.
    if (candidates.isEmpty())
        return -1;
    return ExcelService::findColumn(headerRow, candidates, noneOf);
}

const QList<AscWdsColumn> &ascWdsColumns()
{
    // Being a local static, the list is built on the first call, thread-safely. This also settles
    // the order of construction: makeStaffColumns calls this function and so gets a finished list.
    static const QList<AscWdsColumn> columns = workbook_columns_detail::makeAscWdsColumns();
    return columns;
}

const QList<WorkbookColumn> &workbookColumns(WorkbookSheetKind sheet)
{
    using namespace workbook_columns_detail;
    // The first call builds all four tables, whichever sheet it asks for.
    static const QList<WorkbookColumn> staff = makeStaffColumns();
    static const QList<WorkbookColumn> clients = makeClientColumns();
    static const QList<WorkbookColumn> shifts = makeShiftColumns();
    static const QList<WorkbookColumn> training = makeTrainingColumns();
    switch (sheet) {
    case WorkbookSheetKind::staff:
        return staff;
    case WorkbookSheetKind::clients:
        return clients;
    case WorkbookSheetKind::shifts:
        return shifts;
    case WorkbookSheetKind::training:
        return training;
    }
    // Reached only when the value is none of the four enumerators. With no default label in the
    // switch, compilers can warn when a new sheet kind has no case.
    return staff;
}

// Searches one sheet only, since a key such as "name" occurs on all four, and returns the first
// entry whose key matches exactly, case included.
const WorkbookColumn &workbookColumn(WorkbookSheetKind sheet, QStringView key)
{
    for (const WorkbookColumn &c : workbookColumns(sheet))
        if (c.key == key)
            return c;
    Q_ASSERT_X(false, "workbookColumn", "no such column in the workbook column table");
    // Static because a reference to it is returned. Its candidates are empty, so findIn on it
    // gives -1.
    static const WorkbookColumn none;
    return none;
}

int findWorkbookColumn(const WorkbookRow &headerRow, WorkbookSheetKind sheet, QStringView key)
{
    return workbookColumn(sheet, key).findIn(headerRow);
}

QStringList workbookTemplateHeaders(WorkbookSheetKind sheet, const QString &currencySymbol, bool multiSite,
                                    bool hasCodeTables)
{
    QStringList headers;
    for (const WorkbookColumn &c : workbookColumns(sheet)) {
        // An importOnly column meets none of the three tests and is left out. Staff gets 25
        // headers with both flags false, 26 with multiSite alone and 41 with both, so a column's
        // position is not fixed and has to be looked up by header.
        const bool written = c.presence == WorkbookColumnPresence::always
                             || (c.presence == WorkbookColumnPresence::multiSite && multiSite)
                             || (c.presence == WorkbookColumnPresence::codeTables && hasCodeTables);
        if (written)
            headers << c.headerFor(currencySymbol);
    }
    return headers;
}

QString workbookSheetTitle(WorkbookSheetKind sheet)
{
    switch (sheet) {
    case WorkbookSheetKind::staff:
        return u"Staff"_s;
    case WorkbookSheetKind::clients:
        return u"Clients"_s;
    case WorkbookSheetKind::shifts:
        return u"Shifts"_s;
    case WorkbookSheetKind::training:
        return u"Training"_s;
    }
    // An unknown sheet value gets an empty title, whereas workbookColumns falls back to the Staff
    // table.
    return QString();
}
