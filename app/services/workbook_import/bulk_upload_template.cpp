/*
 * Builds the sample workbook a user fills in for a bulk upload, turns it into xlsx bytes and hands
 * those over for delivery. `generateBulkUploadTemplate` gathers the organisation, its sites and
 * the code tables, `buildBulkUploadTemplateWorkbook` lays the sheets out in memory as cells, and
 * `writeBulkUploadTemplate` turns that model into a file and reads it back. Two facts steer the
 * layout: whether there is more than one site, and whether there are code tables. They are worked
 * out once per workbook and passed to the README, the guide and the data sheets, so that the text
 * and the columns agree.
 */
#include "app/services/workbook_import/bulk_upload_template.h"

#include "app/base/system_library.h"

#include "app/base/app_clock.h"
#include "app/models/leave/annual_leave_record.h"
#include "app/models/organization_model.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/file_delivery_service.h"
#include "app/services/rota_api/rota_api_workforce.h"
#include "app/services/workbook_import/excel_service.h"
#include "app/services/workbook_import/workbook_columns.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

// Empty text gives a default cell, not a text cell. That lets the sample functions pass QString()
// for "leave this blank": `templateSheet` trims such cells from the end of a row, and the writer
// skips them elsewhere.
TemplateCell TemplateCell::of(const QString &text)
{
    if (text.isEmpty())
        return {};
    return {Kind::text, text, 0};
}

// A number makes a number cell whatever its value, so 0 is written as 0 and not left blank. A
// number that may be absent has to be checked first, as the `number` helper in `staffSamples`
// does.
TemplateCell TemplateCell::of(double number)
{
    return {Kind::number, QString(), number};
}

// Numbers pass through `_trimNum`, and a blank cell inside the row yields an empty string, so
// later texts keep their column index. Sample rows are stored without their trailing blanks, so
// the list can be shorter than the header's. A row number outside the sheet gives an empty list.
QStringList TemplateSheet::rowTexts(int row) const
{
    QStringList out;
    if (row < 0 || row >= rows.size())
        return out;
    for (const TemplateCell &c : rows.at(row))
        out << (c.kind == TemplateCell::Kind::number ? ExcelService::_trimNum(c.number) : c.text);
    return out;
}

// The names come in the order the sheets were added, which is also the order of the tabs in the
// written file.
QStringList BulkUploadTemplateWorkbook::sheetNames() const
{
    QStringList names;
    for (const TemplateSheet &s : sheets)
        names << s.name;
    return names;
}

// The first sheet whose name matches exactly, case included, or null when there is none. The
// pointer leads into this workbook's own list, so it must not be kept past the workbook or past a
// change to `sheets`.
const TemplateSheet *BulkUploadTemplateWorkbook::sheet(const QString &name) const
{
    for (const TemplateSheet &s : sheets)
        if (s.name == name)
            return &s;
    return nullptr;
}

namespace {

// The workbook writer's functions, found when first wanted (see app/base/system_library.h).
struct TemplateWriterCalls
{
    // Another writer function needs both an entry here and a member below, in the same order,
    // since members are initialised in the order of their declaration.
    explicit TemplateWriterCalls(const SystemLibrary &library)
        : TAVRIN_LIBRARY_FUNCTION(library, workbook_new_opt)
        , TAVRIN_LIBRARY_FUNCTION(library, workbook_add_worksheet)
        , TAVRIN_LIBRARY_FUNCTION(library, workbook_close)
        , TAVRIN_LIBRARY_FUNCTION(library, worksheet_write_string)
        , TAVRIN_LIBRARY_FUNCTION(library, worksheet_write_number)
    {
    }
    // The types are taken from the functions declared in xlsxwriter.h, so a call through one of
    // these pointers is checked against the library's header as a direct call would be. The `::`
    // picks the global function and not the member of the same name.
    decltype(&::workbook_new_opt) workbook_new_opt;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_close) workbook_close;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::worksheet_write_number) worksheet_write_number;
};

// The static is made on the first call, not at program start, and later templates reuse the same
// pointers. Should its constructor throw, nothing is kept and the next call tries again.
const TemplateWriterCalls &templateWriterCalls()
{
    static const TemplateWriterCalls calls(SystemLibrary::xlsxWriter());
    return calls;
}

using Cells = QHash<QString, TemplateCell>; ///< column key -> cell

// Decides whether a column appears in this template at all. With one site and no code tables only
// the `always` columns remain. `_columnGuideRows` goes through the same three presences by itself,
// so a new presence needs a place there too, or the guide would leave out a column that the sheet
// has.
bool templateWrites(const WorkbookColumn &c, bool multiSite, bool hasCodeTables)
{
    return c.presence == WorkbookColumnPresence::always
           || (c.presence == WorkbookColumnPresence::multiSite && multiSite)
           || (c.presence == WorkbookColumnPresence::codeTables && hasCodeTables);
}

/// One sheet with its header row and sample rows laid out by the column table.
TemplateSheet templateSheet(WorkbookSheetKind kind, const QString &currency, bool multiSite, bool hasCodeTables,
                            const QList<Cells> &samples)
{
    TemplateSheet sheet{workbookSheetTitle(kind), {}};
    // Chosen once, then used for the header and for each sample row, which keeps a value under its
    // own heading. The pointers lead into the column table, so the table has to stay in place
    // while the sheet is built.
    QList<const WorkbookColumn *> columns;
    for (const WorkbookColumn &c : workbookColumns(kind))
        if (templateWrites(c, multiSite, hasCodeTables))
            columns << &c;
    QList<TemplateCell> header;
    for (const WorkbookColumn *c : columns)
        header << TemplateCell::of(c->headerFor(currency));
    sheet.rows << header;
    // Samples are keyed by column, not by position. A column the sample has no value for gets a
    // default cell, and a value whose column was not chosen is left out without notice. So the
    // sample functions need not know the column order, but a misspelt key shows up only as a blank
    // cell.
    for (const Cells &sample : samples) {
        // With five columns and values for the first and third alone, the row comes out as value,
        // blank, value: the gap stays so that the third value keeps its place, and the last two
        // cells go.
        QList<TemplateCell> row;
        for (const WorkbookColumn *c : columns)
            row << sample.value(c->key);
        // Cells after the last filled one are not written at all.
        while (!row.isEmpty() && row.last().kind == TemplateCell::Kind::none)
            row.removeLast();
        sheet.rows << row;
    }
    return sheet;
}

// A day counted from `today`, in the first of the two date forms the README names. With today at
// 2026-03-01, 25 days gives "2026-03-26" and -30 days gives "2026-01-30".
QString templateDate(const QDate &today, int days)
{
    return today.addDays(days).toString(u"yyyy-MM-dd"_s);
}

// The user name is both names in lower case joined by a dot, and the email puts it before a domain
// reserved for examples, so no sample address belongs to a real mailbox.
struct SamplePerson
{
    QString first, last, mobile, address;
    QString name() const { return first + u' ' + last; }
    QString username() const { return first.toLower() + u'.' + last.toLower(); }
    QString email() const { return username() + u"@example.com"_s; }
};

// The people of the Staff sheet, whom the client and training samples also name through this list.
// Positions matter: `staffSamples` reads six entries and keeps its own lists in this order, and
// the other samples pick people by index, so check those uses before adding or moving an entry.
const QList<SamplePerson> &sampleStaff()
{
    static const QList<SamplePerson> people{
        {u"Amelia"_s, u"Hart"_s, u"+44 7700 900123"_s, u"12 Elm Road, Leeds LS6 2AB"_s},
        {u"Ben"_s, u"Okafor"_s, u"+44 7700 900234"_s, u"4 Mill Lane, York YO1 7HH"_s},
        {u"Chloe"_s, u"Patel"_s, u"+44 7700 900345"_s, u"27 Park View, Harrogate HG1 5LQ"_s},
        {u"Daniel"_s, u"Reid"_s, u"+44 7700 900456"_s, u"9 Station Street, Wakefield WF1 1XR"_s},
        {u"Emma"_s, u"Walsh"_s, u"+44 7700 900567"_s, u"31 Church Walk, Bradford BD1 4QS"_s},
        {u"Farid"_s, u"Khan"_s, u"+44 7700 900678"_s, u"6 Orchard Close, Halifax HX1 2PG"_s},
    };
    return people;
}

// One row per sample person, put together from parallel lists that are read at the same index, so
// a list read for each person has to hold six values. `sites` is read only when `multiSite` is
// set, and `reference` only when there are code tables.
QList<Cells> staffSamples(const QDate &today, const QList<SiteModel> &sites, bool multiSite, bool hasCodeTables,
                          const AscWdsReference &reference)
{
    const QList<SamplePerson> &people = sampleStaff();
    const QStringList roles{u"Nurse"_s, u"Carer"_s, u"Senior Carer"_s, u"Carer"_s, u"Nurse"_s, u"Carer"_s};
    const QStringList types{u"Permanent"_s,  u"Zero-hours"_s, u"Permanent"_s,
                            u"Fixed-term"_s, u"Bank"_s,       u"Permanent"_s};
    // These dates go with the contract types above and the status set in the loop: the fourth
    // person, on a fixed term, ends 160 days from now, and the sixth, marked Expired, ended 30
    // days ago. The others have no end date.
    const QStringList expiry{
        QString(), QString(), QString(), templateDate(today, 160), QString(), templateDate(today, -30)};
    const QList<double> hours{37.5, 37.5, 30, 37.5, 22.5, 37.5};
    const QList<double> minHours{20, 20, 15, 20, 10, 20};
    const QList<double> maxHours{48, 48, 40, 48, 30, 48};
    const QStringList births{u"1990-04-12"_s, u"1992-09-03"_s, u"1988-01-25"_s,
                             u"1995-06-17"_s, u"1985-11-08"_s, u"1979-02-20"_s};
    const QStringList starts{u"2019-03-04"_s, u"2023-07-17"_s, u"2021-11-01"_s,
                             u"2026-06-15"_s, u"2018-01-08"_s, u"2015-09-22"_s};
    // These three lists decide which contact cells are filled, so the rows show that each may be
    // left out. The first person has all three, the sixth none.
    const QList<bool> hasEmail{true, true, false, true, true, false};
    const QList<bool> hasMobile{true, false, true, true, false, false};
    const QList<bool> hasAddress{true, false, true, false, false, false};
    const QStringList groups{u"General; Night Shift"_s, u"General"_s, u"Specialist"_s, u"Specialist"_s,
                             u"General; Night Shift"_s, u"General"_s};
    // The third person has two days in one cell, which shows the list form with entries separated
    // by a semicolon.
    const QStringList holidays{templateDate(today, 18),
                               QString(),
                               templateDate(today, 10) + u"; "_s + templateDate(today, 11),
                               QString(),
                               QString(),
                               QString()};
    const QList<double> leave{28, 20.5, 25.2, 28, 15, 28};
    const QList<double> rate{18.5, 12, 14, 12.5, 20, 11.5};
    // Overtime is spread over three lists that follow the README's rule of a threshold plus a
    // multiplier or a rate. The first and fourth people have 40 hours with 1.5, the third has 37.5
    // hours with a rate of 21 and no multiplier, and the other three leave it all blank.
    const QList<std::optional<double>> threshold{40, std::nullopt, 37.5, 40, std::nullopt, std::nullopt};
    const QList<std::optional<double>> multiplier{1.5, std::nullopt, std::nullopt, 1.5, std::nullopt, std::nullopt};
    const QList<std::optional<double>> otRate{std::nullopt, std::nullopt, 21, std::nullopt, std::nullopt, std::nullopt};
    // The labels are looked up from their keys and not typed here, so a change of wording reaches
    // the template too. There are three labels for six people; the size check at the end of the
    // loop leaves the last three without one.
    const QStringList leaveTypes{workerLeaveTypeLabel(u"regular"_s), workerLeaveTypeLabel(u"irregular_hours"_s),
                                 workerLeaveTypeLabel(u"part_year"_s)};
    // Turns an absent value into a blank cell. A 0 in its place would be written as a figure,
    // whereas a blank pay column means that the organisation's default applies.
    const auto number = [](const std::optional<double> &v) { return v ? TemplateCell::of(*v) : TemplateCell(); };

    QList<Cells> rows;
    for (int i = 0; i < 6; ++i) {
        const SamplePerson &p = people.at(i);
        Cells c;
        c.insert(u"name"_s, TemplateCell::of(p.name()));
        c.insert(u"role"_s, TemplateCell::of(roles[i]));
        c.insert(u"employmentType"_s, TemplateCell::of(types[i]));
        c.insert(u"contract_status"_s, TemplateCell::of(i == 5 ? u"Expired"_s : u"Active"_s));
        c.insert(u"service_end_date"_s, TemplateCell::of(expiry[i]));
        c.insert(u"contract_hours"_s, TemplateCell::of(hours[i]));
        c.insert(u"min_hours"_s, TemplateCell::of(minHours[i]));
        c.insert(u"max_hours"_s, TemplateCell::of(maxHours[i]));
        c.insert(u"date_of_birth"_s, TemplateCell::of(births[i]));
        c.insert(u"start_date"_s, TemplateCell::of(starts[i]));
        c.insert(u"email"_s, TemplateCell::of(hasEmail[i] ? p.email() : QString()));
        c.insert(u"phone"_s, TemplateCell::of(hasMobile[i] ? p.mobile : QString()));
        c.insert(u"address"_s, TemplateCell::of(hasAddress[i] ? p.address : QString()));
        c.insert(u"username"_s, TemplateCell::of(p.username()));
        c.insert(u"assigned_groups"_s, TemplateCell::of(groups[i]));
        c.insert(u"holidays"_s, TemplateCell::of(holidays[i]));
        c.insert(u"annualLeaveEntitlement"_s, TemplateCell::of(leave[i]));
        c.insert(u"hourlyRate"_s, TemplateCell::of(rate[i]));
        c.insert(u"overtimeThresholdHours"_s, number(threshold[i]));
        c.insert(u"overtimeMultiplier"_s, number(multiplier[i]));
        c.insert(u"overtimeRate"_s, number(otRate[i]));
        c.insert(u"is_general_team_leader"_s, TemplateCell::of(i == 0 ? u"Yes"_s : u"No"_s));
        c.insert(u"whatsapp_notifications_enabled_by_admin"_s, TemplateCell::of(i == 0 || i == 2 ? u"Yes"_s : u"No"_s));
        // The first two sites take turns: indexes 0, 2 and 4 get the first, and 1, 3 and 5 the
        // second. `multiSite` means at least two sites, which keeps this index within the list.
        if (multiSite)
            c.insert(u"branch"_s, TemplateCell::of(sites.at(i % 2).name()));
        // Only the first person gets values in the workforce columns. A code list column shows the
        // first option of the reference, so the sample is a value that the codes sheet lists as
        // well; a list without options gives a blank.
        if (hasCodeTables && i == 0)
            for (const AscWdsColumn &a : ascWdsColumns())
                c.insert(a.fieldKey, TemplateCell::of(
                                         ExcelService::_ascWdsSampleValue(a.fieldKey, [&reference](const QString &key) {
                                             const QList<AscWdsOption> options = reference.optionsFor(key);
                                             return options.isEmpty() ? QString() : options.first().label;
                                         })));
        if (i < leaveTypes.size())
            c.insert(u"workerLeaveType"_s, TemplateCell::of(leaveTypes[i]));
        rows << c;
    }
    return rows;
}

// Four clients, again from parallel lists. Staff are named through `sampleStaff` because these
// names have to match the Staff sheet, and a name typed here a second time could drift from it.
QList<Cells> clientSamples(const QDate &today, const QList<SiteModel> &sites, bool multiSite)
{
    const QList<SamplePerson> &staff = sampleStaff();
    const QStringList names{u"Grace Miller"_s, u"Harold Jones"_s, u"Irene Cole"_s, u"James Dunn"_s};
    const QStringList addresses{u"3 Rosebank Gardens, Leeds LS7 3JT"_s, u"18 Abbey Road, York YO30 6AU"_s,
                                u"Flat 2, 44 Queen Street, Ripon HG4 1EB"_s, u"71 Moor Lane, Otley LS21 1DE"_s};
    const QList<double> am{1, 2, 1, 1};
    // The last client's 0 is written as a real zero, which asks for nobody in the afternoon; it is
    // not the same as an empty cell.
    const QList<double> pm{1, 1, 1, 0};
    // "Night" is the name of a row made by `shiftSamples`. The README tells users that the two
    // must match exactly, so renaming one means renaming the other.
    const QStringList staffing{u"Night: 1"_s, u"Night: 2"_s, QString(), QString()};
    const QStringList groups{u"General"_s, u"General"_s, u"Specialist"_s, u"Specialist"_s};
    const QStringList regular{staff[0].name() + u"; "_s + staff[1].name(), staff[1].name(), staff[2].name(), QString()};
    const QStringList leader{staff[0].name(), staff[0].name(), QString(), QString()};
    const QStringList keyWorker{staff[0].name(), QString(), staff[2].name(), QString()};
    // Both shapes the README describes: a single day with a type and a requirement, and a range
    // joined by "to" with a type alone. The offsets 21, 30 and 32 are also those of the README's
    // examples, so both places show the same dates.
    const QStringList dates{templateDate(today, 21) + u" | Medical Review | Nurse Only"_s,
                            templateDate(today, 30) + u" to "_s + templateDate(today, 32) + u" | Hospital Stay"_s,
                            QString(), QString()};
    QList<Cells> rows;
    for (int i = 0; i < 4; ++i) {
        Cells c;
        c.insert(u"name"_s, TemplateCell::of(names[i]));
        // The first letter of each word in capitals, so a first and a last name give two letters.
        // `SkipEmptyParts` matters because `front` must not be called on the empty part that a
        // double space would produce.
        QString initials;
        for (const QString &part : names[i].split(u' ', Qt::SkipEmptyParts))
            initials += part.front().toUpper();
        c.insert(u"initials"_s, TemplateCell::of(initials));
        c.insert(u"address"_s, TemplateCell::of(addresses[i]));
        c.insert(u"staff_required_am"_s, TemplateCell::of(am[i]));
        c.insert(u"staff_required_pm"_s, TemplateCell::of(pm[i]));
        c.insert(u"shift_staffing_requirements"_s, TemplateCell::of(staffing[i]));
        c.insert(u"group"_s, TemplateCell::of(groups[i]));
        c.insert(u"assigned_staff_ids"_s, TemplateCell::of(regular[i]));
        c.insert(u"team_leader_id"_s, TemplateCell::of(leader[i]));
        c.insert(u"key_worker_staff_id"_s, TemplateCell::of(keyWorker[i]));
        c.insert(u"important_dates"_s, TemplateCell::of(dates[i]));
        if (multiSite)
            c.insert(u"branch"_s, TemplateCell::of(sites.at(i % 2).name()));
        rows << c;
    }
    return rows;
}

// The night shift ends at an earlier clock time than it starts, 20:00 to 08:00, which is how a
// shift over midnight is entered. The three shifts together cover the whole day without a gap or
// an overlap.
QList<Cells> shiftSamples()
{
    QList<Cells> rows;
    for (const auto &[id, name, start, end] :
         {std::tuple{u"am"_s, u"AM"_s, u"08:00"_s, u"14:00"_s}, std::tuple{u"pm"_s, u"PM"_s, u"14:00"_s, u"20:00"_s},
          std::tuple{u"night"_s, u"Night"_s, u"20:00"_s, u"08:00"_s}}) {
        Cells c;
        c.insert(u"id"_s, TemplateCell::of(id));
        c.insert(u"name"_s, TemplateCell::of(name));
        c.insert(u"start_time"_s, TemplateCell::of(start));
        c.insert(u"end_time"_s, TemplateCell::of(end));
        rows << c;
    }
    return rows;
}

// The first training has no `end_date` entry, so that cell stays blank, as for an event of one
// day. The second runs from day 40 to day 41 and shows the column in use.
QList<Cells> trainingSamples(const QDate &today)
{
    const QList<SamplePerson> &staff = sampleStaff();
    Cells first;
    first.insert(u"name"_s, TemplateCell::of(u"Manual Handling"_s));
    first.insert(u"date"_s, TemplateCell::of(templateDate(today, 25)));
    first.insert(u"location"_s, TemplateCell::of(u"Head Office"_s));
    first.insert(u"assigned_staff_ids"_s, TemplateCell::of(staff[0].name() + u"; "_s + staff[1].name()));
    Cells second;
    second.insert(u"name"_s, TemplateCell::of(u"First Aid Refresher"_s));
    second.insert(u"date"_s, TemplateCell::of(templateDate(today, 40)));
    second.insert(u"end_date"_s, TemplateCell::of(templateDate(today, 41)));
    second.insert(u"location"_s, TemplateCell::of(u"Training Room 2"_s));
    second.insert(u"assigned_staff_ids"_s, TemplateCell::of(staff[2].name()));
    return {first, second};
}

// One string per row, wrapped by hand because each line lands in a single cell of the first
// column. Apart from the dates and the site names the text is fixed and nothing in it is read from
// the column table, so a changed column or import rule has to be changed here as well.
QStringList readmeLines(const QDate &today, const QList<SiteModel> &sites, bool multiSite, bool hasCodeTables)
{
    QStringList lines{
        u"Tavrin — Bulk Upload Template"_s,
        QString(),
        u"HOW TO USE"_s,
        u"1. Fill in (or replace) the sample rows in each sheet. Keep the header rows."_s,
        u"2. In the app: Bulk Data Operations → \"Import Full Workbook\" imports every sheet"_s,
        u"   in the right order (Shifts → Staff → Clients → Training)."_s,
        u"   You can also import Staff or Clients individually."_s,
        u"3. Rows whose Name already exists in the app are skipped (no duplicates), and the"_s,
        u"   import tells you which ones."_s,
        u"4. THE \"Column Guide\" SHEET lists every column on every sheet: what it means,"_s,
        u"   whether it is required, the exact format, and what happens if you leave it"_s,
        u"   blank. Read that sheet if you are unsure about any column."_s,
    };
    // Step 5 points at a sheet that exists only when there are code tables. It stands last in the
    // numbering, so leaving it out makes no gap.
    if (hasCodeTables)
        lines << u"5. THE \"Skills for Care Codes\" SHEET lists every value the Skills for Care"_s
              << u"   columns on the Staff sheet accept. Copy a value from its Value column into"_s
              << u"   the Staff sheet — or paste the BUDI code from its Code column if you are"_s
              << u"   working from a file Skills for Care gave you."_s;
    // This blank line ends the numbered steps in both cases. The section that may follow brings a
    // closing blank line of its own, so FORMATS is set apart in the same way with or without it.
    lines << QString();
    if (hasCodeTables)
        lines << u"SKILLS FOR CARE (ASC-WDS)"_s
              << u"- The last fifteen columns on the Staff sheet fill in the ASC-WDS Export file,"_s
              << u"  which you upload to Skills for Care. They are all OPTIONAL."_s
              << u"- A blank is exported blank and counted as missing on the ASC-WDS Export screen."_s
              << u"  Nothing is guessed for you, and no blank stops a rota, an import or an export."_s
              << u"- A value that is not on the \"Skills for Care Codes\" sheet is reported by row"_s
              << u"  number and left blank — it is never matched to the closest one, because a"_s
              << u"  near-miss would put a wrong answer about a real person into a workforce return."_s
              << u"- You can also fill these in one person at a time: Staff → the ⋮ menu →"_s
              << u"  \"Skills for Care record\", which is also where you attach documents to their"_s
              << u"  staff file."_s << QString();
    // The example dates are worked out from `today`: on 2026-03-01 the first reads 2026-03-15, and
    // the range runs from 2026-03-31 to 2026-04-02.
    lines << u"FORMATS"_s << u"- Dates: yyyy-MM-dd (e.g. "_s + templateDate(today, 14) + u") or dd/MM/yyyy."_s
          << u"- Times: HH:mm 24-hour (e.g. 08:00, 20:30)."_s
          << u"- Lists (Groups, Holiday Dates, Regular Staff, Assigned Staff): separate entries with \";\"."_s
          << u"- Numbers: plain digits only — no currency symbol, and a dot for decimals (12.50,"_s
          << u"  never £12.50 and never 12,50). Anything else is reported and left blank."_s
          << u"- Yes/No columns: Yes or No (blank counts as No)."_s
          << u"- Important Dates: entries separated by \";\", fields separated by \"|\":"_s
          << u"    date | Type | Requirement(optional)"_s
          << u"    e.g.  "_s + templateDate(today, 21) + u" | Medical Review | Nurse Only"_s
          << u"    Ranges: "_s + templateDate(today, 30) + u" to "_s + templateDate(today, 32) + u" | Hospital Stay"_s
          << u"  A requirement written as \"<Job title> Only\" (e.g. Nurse Only, Security Guard"_s
          << u"  Only) is enforced by the auto-scheduler against the Staff sheet's Role column;"_s
          << u"  anything else is just a note. Staff in \"Regular Staff\" are preferred for that"_s << u"  client."_s
          << u"- Shift Staffing (Clients sheet): \"Shift name: number\", entries separated by \";\","_s
          << u"    e.g.  Night: 2; Twilight: 1"_s
          << u"  This is how you assign any shift that is not AM or PM. The shift name must match"_s
          << u"  a row on the Shifts sheet exactly (import Shifts first)."_s << QString()
          << u"WHAT THE IMPORT WILL TELL YOU"_s
          << u"- Anything it could not read is reported back to you by ROW NUMBER after the"_s
          << u"  import, with the column named and what was wrong. Nothing is dropped silently."_s
          << u"- Rows missing something genuinely required (a name; a staff member's Contract"_s
          << u"  Hours; a shift's times; a training's Start Date) are NOT imported, and are"_s
          << u"  listed by row so you can fix and re-import just those."_s << QString() << u"NOTES"_s
          << u"- Roles: free text — use your own job titles (Carer, Nurse, Security Guard,"_s
          << u"  Housekeeper, Duty Manager...). A more specific title satisfies a broader"_s
          << u"  requirement, so \"Senior Carer\" meets a \"Carer Only\" requirement."_s
          << u"- Contract Status: Active, Expired, Suspended or Notice Period. Expired and"_s
          << u"  Suspended staff are never auto-scheduled. Anything else is imported as written"_s
          << u"  and treated as schedulable — so a typo here quietly puts a leaver back on the"_s
          << u"  rota, and the import warns you about any value it does not recognise."_s
          << u"- Employment Type (optional): Permanent, Fixed-term, Zero-hours, Low-hours,"_s
          << u"  Agency, Bank, or Casual. Leave blank if unknown — it can be set later from"_s
          << u"  each employee's edit screen."_s
          << u"- Email / Mobile Number / Address are all optional. An employee needs an email"_s
          << u"  on file before \"Send Connect Instructions\" (Ostrail onboarding) can be used"_s
          << u"  for them, and a mobile number before WhatsApp notifications can be switched on."_s
          << u"- Annual Leave Entitlement: this employee's yearly paid-holiday allowance, in"_s
          << u"  your organisation's holiday unit (days or hours — see Organisation Profile)."_s
          << u"  Leave blank for 0 (set later once you've worked it out)."_s
          << u"- General Team Leader: Yes or No (blank = No). A team leader can be reassigned"_s
          << u"  at any time from the Team Leaders screen — this only sets the initial value."_s
          << u"- WhatsApp Notifications: Yes or No (blank = No). Needs a Mobile Number for that"_s
          << u"  person; staff also have to opt in from their own app."_s
          << u"- Pay columns (Hourly Rate, Overtime Threshold, Overtime Multiplier, Overtime"_s
          << u"  Rate) are optional — leave blank to inherit the organisation default. Overtime"_s
          << u"  applies only with a threshold plus a multiplier or rate; an explicit Overtime"_s
          << u"  Rate overrides the multiplier."_s
          << u"- Duplicate usernames are auto-corrected (a numeric suffix is added) rather than"_s
          << u"  rejected; the import reports each change."_s
          << u"- Staff names in \"Regular Staff\" / \"Assigned Staff\" / \"Team Leader\" / \"Key Worker\""_s
          << u"  must match the Staff sheet (import staff first, or use Import Full Workbook)."_s;
    // Added under the same flag as the Site column. The names are listed just as the sites carry
    // them, so that a user can copy one exactly: sites called North and South give "Your branches
    // are: North, South."
    if (multiSite) {
        QStringList names;
        for (const SiteModel &s : sites)
            names << s.name();
        lines << u"- Site (Staff and Clients sheets): the BRANCH, by name, exactly as it appears on"_s
              << u"  your Sites screen. Your branches are: "_s + names.join(u", "_s) + u'.'
              << u"  A name that is not one of them is reported, never guessed at."_s
              << u"  On the Clients sheet a blank means your default branch — a client always"_s
              << u"  belongs to exactly one branch, so there is no \"none\"."_s
              << u"  On the Staff sheet a blank means no branch, which is normal: unassigned staff"_s
              << u"  are offered on EVERY branch rather than none."_s;
    }
    return lines;
}

// Lists what each workforce column accepts, column by column in the order of `ascWdsColumns`. Code
// lists come from the reference, so a list without options adds no row, while the other kinds do
// not depend on it. `year` is the upper limit shown for year columns.
TemplateSheet codesSheet(const AscWdsReference &reference, int year)
{
    TemplateSheet sheet{u"Skills for Care Codes"_s, {}};
    sheet.rows << QList<TemplateCell>{TemplateCell::of(u"Column"_s), TemplateCell::of(u"Value"_s),
                                      TemplateCell::of(u"Code"_s), TemplateCell::of(u"Group"_s)};
    // Adds one row without its trailing blanks. A value with neither code nor group makes two
    // cells; one with a group but no code keeps an empty third cell, so that the group stays in
    // the fourth column.
    const auto row = [&sheet](const QString &header, const QString &value, const QString &code = {},
                              const QString &group = {}) {
        QList<TemplateCell> cells{TemplateCell::of(header), TemplateCell::of(value), TemplateCell::of(code),
                                  TemplateCell::of(group)};
        while (!cells.isEmpty() && cells.last().kind == TemplateCell::Kind::none)
            cells.removeLast();
        sheet.rows << cells;
    };
    for (const AscWdsColumn &a : ascWdsColumns()) {
        switch (a.kind) {
        case AscWdsColumnKind::codeList:
            for (const AscWdsOption &o : reference.optionsFor(a.fieldKey))
                row(a.header, o.label, o.code, o.group.value_or(QString()));
            break;
        case AscWdsColumnKind::fixedChoice:
            for (const AscWdsChoice &c : ascWdsFixedChoices(a.fieldKey))
                row(a.header, c.label);
            break;
        // Years are not listed one by one; a single row states the limits instead. With `year` at
        // 2026 it reads "A four-digit year, 1900 to 2026".
        case AscWdsColumnKind::year:
            row(a.header, u"A four-digit year, 1900 to "_s + QString::number(year));
            break;
        case AscWdsColumnKind::yesNo:
            row(a.header, u"Yes"_s);
            row(a.header, u"No"_s);
            break;
        }
    }
    return sheet;
}

// An empty line still adds a row, holding one blank cell. The writer places rows by their index,
// so it comes out as an empty line in the sheet and the lines after it keep their distance.
TemplateSheet textLinesSheet(const QString &name, const QStringList &lines)
{
    TemplateSheet sheet{name, {}};
    for (const QString &line : lines)
        sheet.rows << QList<TemplateCell>{TemplateCell::of(line)};
    return sheet;
}

} // namespace

// Picks a sample that suits the column's kind. The options of a code list depend on the reference,
// so the caller passes `label` to look them up; the other kinds are answered here. A field key
// that is not in the column table ends at the last line and gives "No".
QString ExcelService::_ascWdsSampleValue(const QString &fieldKey, const std::function<QString(const QString &)> &label)
{
    for (const AscWdsColumn &a : ascWdsColumns()) {
        if (a.fieldKey != fieldKey)
            continue;
        switch (a.kind) {
        case AscWdsColumnKind::codeList:
            return label(fieldKey);
        case AscWdsColumnKind::fixedChoice: {
            const QList<AscWdsChoice> &choices = ascWdsFixedChoices(fieldKey);
            return choices.isEmpty() ? QString() : choices.first().label;
        }
        case AscWdsColumnKind::year:
            // Six years before the current one, for instance "2020" in 2026, which stays within
            // the range that the codes sheet states.
            return QString::number(AppClock::now().date().year() - 6);
        case AscWdsColumnKind::yesNo:
            return u"No"_s;
        }
    }
    return u"No"_s;
}

// Gives five texts per row in the order sheet, column, required, what to put, if blank. The
// headings are written separately in `buildBulkUploadTemplateWorkbook`, so the two orders have to
// be kept in step by hand.
QList<QStringList> ExcelService::_columnGuideRows(const QString &currencySymbol, bool hasCodeTables, bool multiSite)
{
    const SectorVocabulary &words = SectorVocabulary::instance();
    // The guide texts take the currency symbol and the sector's own words for staff from this
    // context, so they are not fixed in the column table.
    const WorkbookGuideContext context{currencySymbol, words.workerLower(), words.workerPluralLower()};
    QList<QStringList> rows;
    // The heading comes from the same `headerFor` call that `templateSheet` uses, so the guide
    // names a column just as the sheet shows it.
    const auto add = [&](WorkbookSheetKind sheet, const WorkbookColumn &c) {
        const WorkbookColumnGuide guide = workbookColumnGuide(c, context);
        rows << QStringList{workbookSheetTitle(sheet), c.headerFor(currencySymbol), guide.required, guide.whatToPut,
                            guide.ifBlank};
    };
    for (const WorkbookSheetKind sheet : {WorkbookSheetKind::staff, WorkbookSheetKind::clients,
                                          WorkbookSheetKind::shifts, WorkbookSheetKind::training}) {
        const QList<WorkbookColumn> &columns = workbookColumns(sheet);
        // The columns every template has, in the sheet's order except that "Has WhatsApp" is explained
        // beside the WhatsApp notifications it qualifies; then the Site row; then the data set's rows.
        for (const WorkbookColumn &c : columns) {
            // The skip applies on each sheet, but the column is put back on the Staff sheet alone.
            // A column with this key on another sheet would need its own place here to get a row.
            if (c.presence != WorkbookColumnPresence::always || c.key == u"has_whatsapp"_s)
                continue;
            if (sheet == WorkbookSheetKind::staff && c.key == u"whatsapp_notifications_enabled_by_admin"_s)
                add(sheet, workbookColumn(sheet, u"has_whatsapp"));
            add(sheet, c);
        }
        // Because these rows come after the others, a column may stand later in the guide than in
        // its sheet, where `templateSheet` keeps the order of the table.
        if (multiSite)
            for (const WorkbookColumn &c : columns)
                if (c.presence == WorkbookColumnPresence::multiSite)
                    add(sheet, c);
        if (hasCodeTables)
            for (const WorkbookColumn &c : columns)
                if (c.presence == WorkbookColumnPresence::codeTables)
                    add(sheet, c);
    }
    return rows;
}

// Lays out the whole workbook in memory without touching a file or the network. The sheets are
// added in tab order: README, guide, codes when there are any, then staff, clients, shifts and
// training.
BulkUploadTemplateWorkbook ExcelService::buildBulkUploadTemplateWorkbook(const QString &currencySymbol,
                                                                         const AscWdsReference &reference,
                                                                         const QList<SiteModel> &sites)
{
    // Read once and handed on, so that the README and the sample rows count from the same day even
    // if midnight passes in between.
    const QDate today = AppClock::now().date();
    // More than one, not one or more: with a single site the Site column is left out, and the
    // samples rely on there being at least two entries when this is true.
    const bool multiSite = sites.size() > 1;
    const bool hasCodeTables = !reference.isEmpty();
    BulkUploadTemplateWorkbook book;
    book.sheets << textLinesSheet(u"README"_s, readmeLines(today, sites, multiSite, hasCodeTables));
    TemplateSheet guide{u"Column Guide"_s, {}};
    guide.rows << QList<TemplateCell>{TemplateCell::of(u"Sheet"_s), TemplateCell::of(u"Column"_s),
                                      TemplateCell::of(u"Required?"_s), TemplateCell::of(u"What to put in it"_s),
                                      TemplateCell::of(u"If you leave it blank"_s)};
    for (const QStringList &row : _columnGuideRows(currencySymbol, hasCodeTables, multiSite)) {
        QList<TemplateCell> cells;
        for (const QString &text : row)
            cells << TemplateCell::of(text);
        guide.rows << cells;
    }
    book.sheets << guide;
    if (hasCodeTables)
        book.sheets << codesSheet(reference, today.year());
    book.sheets << templateSheet(WorkbookSheetKind::staff, currencySymbol, multiSite, hasCodeTables,
                                 staffSamples(today, sites, multiSite, hasCodeTables, reference));
    book.sheets << templateSheet(WorkbookSheetKind::clients, currencySymbol, multiSite, hasCodeTables,
                                 clientSamples(today, sites, multiSite));
    book.sheets << templateSheet(WorkbookSheetKind::shifts, currencySymbol, multiSite, hasCodeTables, shiftSamples());
    book.sheets << templateSheet(WorkbookSheetKind::training, currencySymbol, multiSite, hasCodeTables,
                                 trainingSamples(today));
    return book;
}

// Each early return gives empty bytes, which `generateBulkUploadTemplate` takes as failure. That
// cannot be mistaken for a result, since even the smallest xlsx file is a zip archive with
// content.
QByteArray ExcelService::writeBulkUploadTemplate(const BulkUploadTemplateWorkbook &workbook)
{
    // The writer only writes to a file: it works in a private folder of its own (its scratch files
    // too), the bytes are read back and the folder goes with everything in it.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    // Both byte arrays are named and not temporaries, because raw pointers into them are handed to
    // the writer and have to stay valid through the calls.
    const QByteArray path = QDir(folder.path()).filePath(u"bulk_upload_template.xlsx"_s).toUtf8();
    const QByteArray scratch = folder.path().toUtf8();
    lxw_workbook_options options{};
    // With constant memory off, the writer keeps the cells until the close; the other mode flushes
    // rows as it goes and takes them only in ascending order. The cast below is needed because the
    // option field is a plain `char *`.
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char *>(scratch.constData());
    lxw_workbook *book = templateWriterCalls().workbook_new_opt(path.constData(), &options);
    if (!book)
        return {};
    for (const TemplateSheet &s : workbook.sheets) {
        const QByteArray name = s.name.toUtf8();
        lxw_worksheet *sheet = templateWriterCalls().workbook_add_worksheet(book, name.constData());
        // The writer refuses a sheet name that is longer than 31 characters or already used, for
        // example. The workbook still has to be closed, since that is what frees it; the result of
        // that close is ignored because the file will not be read.
        if (!sheet) {
            templateWriterCalls().workbook_close(book);
            return {};
        }
        for (int r = 0; r < s.rows.size(); ++r) {
            const QList<TemplateCell> &row = s.rows.at(r);
            for (int c = 0; c < row.size(); ++c) {
                const TemplateCell &cell = row.at(c);
                // A blank cell matches neither branch, so nothing is written for it, and the
                // explicit row and column keep the following cells in place. The null format means
                // default formatting: dates and times go into the file as plain text, exactly as
                // the samples spell them.
                if (cell.kind == TemplateCell::Kind::text)
                    templateWriterCalls().worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                                                 cell.text.toUtf8().constData(), nullptr);
                else if (cell.kind == TemplateCell::Kind::number)
                    templateWriterCalls().worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), cell.number,
                                                                 nullptr);
            }
        }
    }
    // The finished file exists only after the close, so reading has to wait for it. The close also
    // frees the workbook, so `book` must not be used after this line, whatever the result.
    if (templateWriterCalls().workbook_close(book) != LXW_NO_ERROR)
        return {};
    // Declared after `folder`, so it is destroyed and thereby closed first; Windows does not
    // delete a file that is still open this way. The bytes have been read into the result by then.
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Only the organisation is essential: its fetch stands outside the try blocks, so a failure there
// passes on to the caller. Sites and code tables can each fail without stopping the template,
// which then has fewer columns and a sentence in `missing` for the user.
QCoro::Task<BulkUploadTemplateResult> ExcelService::generateBulkUploadTemplate()
{
    OrgDirectory &directory = OrgDirectory::instance();
    const OrganizationModel organisation = co_await directory.fetchOrganization();
    QStringList missing;
    QList<SiteModel> sites;
    // A failed read leaves `sites` empty, and the builder then makes no Site column. An
    // organisation with one site gets none either, but no sentence is added, because nothing
    // failed.
    try {
        sites = co_await directory.fetchSites();
    } catch (...) {
        const QString error = LoggerService::describeForUser(std::current_exception());
        qDebug().noquote() << u"Could not load branches for the bulk upload template: "_s + error;
        missing << u"It has no Site column, because your branches could not be read ("_s + error + u")."_s;
    }
    AscWdsReference reference;
    // Kept apart from the sites, so that a failure of one does not cost the template the other's
    // columns. A reference that arrives empty also leaves the workforce columns out, but without a
    // sentence.
    try {
        reference = co_await RotaApiWorkforce::instance().ascWdsReference();
    } catch (...) {
        const QString error = LoggerService::describeForUser(std::current_exception());
        qDebug().noquote()
            << u"No Skills for Care columns on the bulk upload template — the code tables were not available for this organisation: "_s
                   + error;
        missing << u"It has no Skills for Care columns, because the code tables could not be read ("_s + error
                       + u")."_s;
    }
    const QByteArray bytes =
        writeBulkUploadTemplate(buildBulkUploadTemplateWorkbook(organisation.currencySymbol(), reference, sites));
    // No bytes means that the writer failed: the default result goes back and no delivery is
    // started.
    if (bytes.isEmpty())
        co_return BulkUploadTemplateResult{};
    co_await FileDeliveryService::shareBytes(bytes, u"bulk_upload_template.xlsx"_s, u"Bulk upload template"_s);
    // Reached once the delivery call has finished. Each entry of `missing` is a complete sentence,
    // so a space is enough to join them, and the text is empty when nothing was left out.
    co_return BulkUploadTemplateResult{true, missing.join(u' ')};
}
