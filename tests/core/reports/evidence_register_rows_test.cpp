// The evidence files of the inspection and Fair Work Agency packs: each builder's cells, the bytes the CSV
// writer makes of them, which files a pack lists and how they are named.
#include "app/models/compliance/evidence_pack_records.h"
#include "app/models/compliance/fair_work_agency_pack.h"
#include "app/services/core/reports/evidence_register_rows.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace evidencerows;

namespace {
namespace TAVRIN_UNIT {

// The seconds are not zero, so a format that dropped them would show up in the expected
// "14:05:09".
const QDateTime kRecorded(QDate(2025, 3, 7), QTime(14, 5, 9));

// The shift id is derived from the record id, so "o1" gives "shift-o1" and each row can be told
// apart by either cell.
OfferLedgerEntry offer(const QString &id, double noticeHours, bool met)
{
    OfferLedgerEntry e;
    e.id = id;
    e.shiftId = u"shift-"_s + id;
    e.staffId = u"srv-7"_s;
    e.outcome = u"delivered"_s;
    e.noticeHours = noticeHours;
    e.metThreshold = met;
    e.channel = u"push"_s;
    e.payloadHash = u"ab12"_s;
    e.recordedAt = kRecorded;
    return e;
}

// Both arguments are optional because their absence prints differently: a missing revision is an
// empty variant, a missing reason is an empty string.
CancellationRegisterEntry cancellation(std::optional<qint64> revised, std::optional<QString> reason)
{
    CancellationRegisterEntry e;
    e.id = u"c1"_s;
    e.shiftId = u"s1"_s;
    e.staffId = u"srv-7"_s;
    e.kind = u"curtailed"_s;
    e.noticeHours = 12.5;
    e.originalMinutes = 450;
    e.revisedMinutes = revised;
    e.reason = std::move(reason);
    e.recordedAt = kRecorded;
    return e;
}

// An invalid variant and an empty string both convert to "". The marker keeps them apart, so a
// test can tell a cell without a value from one holding empty text.
QString text(const QVariant &cell)
{
    return cell.isValid() ? cell.toString() : u"<empty>"_s;
}

QStringList texts(const CsvRow &row)
{
    QStringList out;
    for (const QVariant &cell : row)
        out.append(text(cell));
    return out;
}

// The smallest pack: a period and a disclaimer, no records. The dates end up in the file names and
// the disclaimer in the last column of the rows. Tests add just the records they need.
InspectionPack pack()
{
    InspectionPack p;
    p.fromDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    p.toDate = QDateTime(QDate(2025, 3, 31), QTime(0, 0));
    p.disclaimer = u"Server figures only."_s;
    return p;
}

// Runs each register builder on one record and compares the whole row, cell by cell, before any
// CSV encoding takes place.
TEST(EvidenceRows, RegisterCellsAsTheFilesCarryThem)
{
    // The contracted hours are left unset, which must give an empty variant in their column and
    // not a zero, since zero hours would be a statement of its own.
    GuaranteedHoursAssessment assessed;
    assessed.id = u"g1"_s;
    assessed.staffId = u"srv-7"_s;
    assessed.periodStart = QDate(2024, 12, 30);
    assessed.periodEnd = QDate(2025, 3, 23);
    assessed.referenceWeeks = 12;
    assessed.avgWeeklyHours = 22.25;
    // A whole number in an hours column still prints a fraction, "16.0", while the count of weeks
    // above prints as plain "12".
    assessed.lowHoursThreshold = 16;
    assessed.qualifies = true;
    assessed.rationale = u"Worked above threshold"_s;
    assessed.assessedAt = kRecorded;

    const struct
    {
        const char *name;
        CsvTable table;
        QStringList firstRow;
        QString lastHeader;
    } cases[] = {
        {"offer",
         buildOfferLedgerRowsCsv({offer(u"o1"_s, 48, true)}, u"D"_s),
         {u"2025-03-07 14:05:09"_s, u"srv-7"_s, u"shift-o1"_s, u"delivered"_s, u"48.0"_s, u"yes"_s, u"push"_s,
          u"ab12"_s, u"o1"_s, u"D"_s},
         u"Disclaimer"_s},
        {"cancellation without revision",
         buildCancellationRowsCsv({cancellation(std::nullopt, std::nullopt)}, u"D"_s),
         {u"2025-03-07 14:05:09"_s, u"srv-7"_s, u"s1"_s, u"curtailed"_s, u"12.5"_s, u"450"_s, u"<empty>"_s, u""_s,
          u"c1"_s, u"D"_s},
         u"Disclaimer"_s},
        {"cancellation revised",
         buildCancellationRowsCsv({cancellation(240, u"Client in hospital"_s)}, u"D"_s),
         {u"2025-03-07 14:05:09"_s, u"srv-7"_s, u"s1"_s, u"curtailed"_s, u"12.5"_s, u"450"_s, u"240"_s,
          u"Client in hospital"_s, u"c1"_s, u"D"_s},
         u"Disclaimer"_s},
        {"assessment without contracted hours",
         buildGuaranteedHoursRowsCsv({assessed}, u"D"_s),
         {u"2025-03-07 14:05:09"_s, u"srv-7"_s, u"2024-12-30"_s, u"2025-03-23"_s, u"12"_s, u"22.25"_s, u"<empty>"_s,
          u"16.0"_s, u"yes"_s, u"Worked above threshold"_s, u"g1"_s, u"D"_s},
         u"Disclaimer"_s},
    };
    for (const auto &c : cases) {
        // Ends the test if the row is missing, because front() on an empty list is undefined.
        ASSERT_EQ(c.table.rows.size(), 1) << c.name;
        EXPECT_EQ(texts(c.table.rows.front()), c.firstRow) << c.name;
        // Catches a column added to the headers but not to the rows, or the other way round, which
        // would shift the cells under the wrong titles.
        EXPECT_EQ(c.table.headers.size(), c.firstRow.size()) << c.name;
        EXPECT_EQ(text(c.table.headers.back()), c.lastHeader) << c.name;
    }
}

// Follows the records the whole way: the pack is turned into items, the items into encoded files,
// and the bytes are read back.
TEST(EvidenceRows, BytesThroughTheWriter)
{
    InspectionPack p = pack();
    p.offerLedger = {offer(u"o1"_s, 48, true), offer(u"o2"_s, 0.5, false)};
    // The reason begins with an equals sign, which a spreadsheet would take as a formula. The
    // writer puts an apostrophe in front, and the test looks for exactly that.
    p.cancellationRegister = {cancellation(std::nullopt, u"=SUM(A1)"_s)};
    const QList<EncodedFile> files = encodeItems(inspectionPackItems(p));
    // One file for each of the three registers, including guaranteed hours, which has no rows
    // here.
    ASSERT_EQ(files.size(), 3);
    const QByteArray offers = files[0].bytes;
    // The file begins with the three-byte UTF-8 byte order mark. It is cut off with mid(3) before
    // decoding so that the first header can be compared exactly.
    ASSERT_TRUE(offers.startsWith("\xEF\xBB\xBF"));
    const QString body = QString::fromUtf8(offers.mid(3));
    const QStringList lines = body.split(u"\r\n"_s);
    // A header and two records give three parts. A line break after the last record would add a
    // fourth, empty part, so this also fixes that the file ends without one.
    ASSERT_EQ(lines.size(), 3) << body.toStdString();
    EXPECT_EQ(lines[0], u"Recorded at,Staff id,Shift id,Outcome,Notice hours,Met notice threshold,Channel,"
                        u"Payload hash,Record id,Disclaimer"_s);
    EXPECT_EQ(lines[1], u"2025-03-07 14:05:09,srv-7,shift-o1,delivered,48.0,yes,push,ab12,o1,Server figures only."_s);
    EXPECT_EQ(lines[2], u"2025-03-07 14:05:09,srv-7,shift-o2,delivered,0.5,no,push,ab12,o2,Server figures only."_s);
    const QString cancelled = QString::fromUtf8(files[1].bytes.mid(3));
    // The two commas in a row are the missing revised minutes: an empty variant is written as an
    // empty field, not as a word or a zero.
    EXPECT_TRUE(cancelled.contains(u",450,,'=SUM(A1),c1,"_s)) << cancelled.toStdString();
    // No rows: nothing to save.
    EXPECT_TRUE(files[2].bytes.isEmpty());
}

// One row has all its pay figures and one has none of them, with the amounts stored in pence and
// printed in pounds.
TEST(EvidenceRows, TravelTimeMoneyAndAssessment)
{
    InspectionPack p = pack();
    p.travelTimeNmwRateBasis = u"age on period start"_s;
    TravelTimeNmwRow assessed;
    assessed.staffName = u"Ann Lee"_s;
    assessed.staffId = u"srv-3"_s;
    assessed.timesheetPeriodId = u"tp1"_s;
    assessed.periodStart = QDate(2025, 3, 3);
    assessed.periodEnd = QDate(2025, 3, 9);
    // The figures agree with each other: 12000 pence over 660 minutes is 1090.91 pence an hour, 11
    // hours at 1221 is 13431, and 13431 - 12000 leaves a shortfall of 1431.
    assessed.payableMinutes = 600;
    assessed.travelMinutes = 60;
    assessed.totalMinutes = 660;
    assessed.grossPayPence = 12000;
    // The fraction of a penny is cut off, not rounded: 1090.91 prints as £10.90, where rounding
    // would give £10.91.
    assessed.averageHourlyRatePence = 1090.91;
    assessed.nmwRatePencePerHour = 1221;
    assessed.requiredPayPence = 13431;
    assessed.shortfallPence = 1431;
    assessed.underNmw = true;
    assessed.staffHasDateOfBirth = true;
    // The same shift data without the assessed values. The optional fields are cleared one by one
    // because zero would mean a real result, such as no shortfall.
    TravelTimeNmwRow unassessed = assessed;
    unassessed.averageHourlyRatePence.reset();
    unassessed.nmwRatePencePerHour.reset();
    unassessed.requiredPayPence.reset();
    unassessed.shortfallPence.reset();
    unassessed.underNmw.reset();
    unassessed.staffHasDateOfBirth = false;
    p.travelTimeNmw = {assessed, unassessed};

    const CsvTable table = buildTravelTimeNmwCsv(p);
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(texts(table.rows[0]),
              (QStringList{u"Ann Lee"_s, u"2025-03-03"_s, u"2025-03-09"_s, u"600"_s, u"60"_s, u"660"_s, u"£120.00"_s,
                           u"£10.90"_s, u"£12.21"_s, u"£134.31"_s, u"£14.31"_s, u"yes"_s, u"yes"_s,
                           u"age on period start"_s, u"tp1"_s, u"srv-3"_s, u"Server figures only."_s}));
    const QStringList second = texts(table.rows[1]);
    // Columns 7 to 12 are the four derived amounts, the verdict and whether a date of birth is
    // held. A missing verdict reads "not assessed", so it cannot be taken for "no".
    EXPECT_EQ(second.mid(7, 6), (QStringList{u"—"_s, u"—"_s, u"—"_s, u"—"_s, u"not assessed"_s, u"no"_s}));
}

// Times are printed to the minute as UK wall-clock values, and a time that was not given must
// leave its cell blank.
TEST(EvidenceRows, NotificationAndCandourTimes)
{
    InspectionPack p = pack();
    InspectionNotificationRow unidentified;
    unidentified.id = u"n1"_s;
    unidentified.notificationType = u"death"_s;
    unidentified.status = u"draft"_s;
    // Midnight on 1 January 1970 stands for no time at all, so the cell has to be empty and not
    // show that date.
    unidentified.identifiedAt = UkWallClock::at(QDate(1970, 1, 1), QTime(0, 0)); // the reader's stand-in
    // UK clocks jump from 01:00 to 02:00 on this date, so 01:30 does not exist as a real local
    // time. It must still print as "2025-03-30 01:30" and not be moved by an hour.
    unidentified.deadlineAt = UkWallClock::at(QDate(2025, 3, 30), QTime(1, 30)); // the hour BST skips
    InspectionNotificationRow identified = unidentified;
    identified.id = u"n2"_s;
    // The 40 seconds are dropped, not rounded up: the cell reads "09:15".
    identified.identifiedAt = UkWallClock::at(QDate(2025, 3, 7), QTime(9, 15, 40));
    identified.authority = u"CQC"_s;
    p.regulatoryNotifications = {unidentified, identified};
    InspectionCandourRow candour;
    candour.id = u"d1"_s;
    candour.notifiableSafetyIncident = true;
    candour.createdAt = UkWallClock::at(QDate(2025, 3, 8), QTime(10, 0));
    p.dutyOfCandourRecords = {candour};

    const CsvTable notifications = buildRegulatoryNotificationsCsv(p);
    ASSERT_EQ(notifications.rows.size(), 2);
    EXPECT_EQ(texts(notifications.rows[0]).mid(0, 7),
              (QStringList{u"death"_s, u""_s, u"draft"_s, u""_s, u""_s, u"2025-03-30 01:30"_s, u""_s}));
    EXPECT_EQ(texts(notifications.rows[1]).mid(0, 4),
              (QStringList{u"death"_s, u"CQC"_s, u"draft"_s, u"2025-03-07 09:15"_s}));
    const CsvTable candours = buildDutyOfCandourCsv(p);
    ASSERT_EQ(candours.rows.size(), 1);
    // Everything not set in the record prints as an empty string, so the row keeps its full width
    // and the id and disclaimer stay in their columns.
    EXPECT_EQ(texts(candours.rows[0]), (QStringList{u"yes"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s,
                                                    u"2025-03-08 10:00"_s, u"d1"_s, u"Server figures only."_s}));
}

// The three registers are listed even with no rows, while the duty of candour and travel time
// files appear just when the pack holds such records.
TEST(EvidenceRows, WhichFilesAPackListsAndTheirNames)
{
    InspectionPack candourOnly = pack();
    // A row with nothing filled in is enough: whether a file is listed depends on the number of
    // rows, not on what they contain.
    candourOnly.dutyOfCandourRecords = {InspectionCandourRow{}};
    InspectionPack travelOnly = pack();
    travelOnly.fromDate = QDateTime(QDate(2024, 12, 31), QTime(0, 0)); // the pack's dates, not the picked ones
    travelOnly.travelTimeNmw = {TravelTimeNmwRow{}, TravelTimeNmwRow{}};

    const struct
    {
        const char *name;
        InspectionPack pack;
        QStringList files;
        // The number of records in the pack, not of files. The empty pack still lists three files
        // but counts 0.
        qint64 records;
    } cases[] = {
        {"candour only",
         candourOnly,
         {u"offer-ledger-20250101-20250331.csv"_s, u"cancellation-register-20250101-20250331.csv"_s,
          u"guaranteed-hours-20250101-20250331.csv"_s, u"duty-of-candour-20250101-20250331.csv"_s},
         1},
        {"travel only",
         travelOnly,
         {u"offer-ledger-20241231-20250331.csv"_s, u"cancellation-register-20241231-20250331.csv"_s,
          u"guaranteed-hours-20241231-20250331.csv"_s, u"travel-time-nmw-20241231-20250331.csv"_s},
         2},
        {"empty",
         pack(),
         {u"offer-ledger-20250101-20250331.csv"_s, u"cancellation-register-20250101-20250331.csv"_s,
          u"guaranteed-hours-20250101-20250331.csv"_s},
         0},
    };
    for (const auto &c : cases) {
        QStringList names;
        for (const ExportItem &item : inspectionPackItems(c.pack))
            names.append(item.fileName);
        EXPECT_EQ(names, c.files) << c.name;
        EXPECT_EQ(inspectionPackRecordCount(c.pack), c.records) << c.name;
        // isEmpty() and the record count must agree, or a pack could be called empty while it has
        // something to export.
        EXPECT_EQ(c.pack.isEmpty(), c.records == 0) << c.name;
    }
}

// Builds a pack with one record in four of its registers, none in the cancellation register and
// two coverage notes, then checks names, count and cells.
TEST(EvidenceRows, FairWorkAgencyFiles)
{
    FairWorkAgencyPack p;
    p.fromDate = QDate(2025, 4, 1);
    p.toDate = QDate(2026, 3, 31);
    // Fields left unset here do not all print alike: one cell comes out as an empty variant and
    // the rest as empty strings, as the expected row shows.
    FairWorkAgencyLeaveRecordRow leave;
    leave.id = u"l1"_s;
    leave.staffId = u"emp-doc-1"_s;
    leave.staffName = u"Ann Lee"_s;
    leave.leaveYearStart = QDate(2025, 4, 1);
    leave.workerLeaveType = u"irregular_hours"_s;
    leave.accrualMethod = u"12.07%"_s;
    leave.accruedHours = 100;
    leave.takenHours = 37.5;
    leave.remainingHours = 62.5;
    leave.payMethod = u"rolled_up"_s;
    leave.unevidencedWeeks = 2;
    p.annualLeaveRecords = {leave};
    FairWorkAgencyRightToWorkRow check;
    check.staffId = u"emp-doc-1"_s;
    check.checkedOn = QDate(2025, 5, 1);
    check.checkType = u"share_code"_s;
    check.permissionType = u"time_limited"_s;
    check.statutoryExcuseEstablished = true;
    p.rightToWorkChecks = {check};
    WorkingTimeOptOutRow optOut;
    optOut.staffId = u"emp-doc-1"_s;
    optOut.optedOut = false;
    // Both dates lie before the pack's period, which starts on 1 April 2025. The row is printed
    // all the same, since the builder writes what the pack holds and does not filter by date.
    optOut.optOutDate = QDate(2024, 1, 5);
    optOut.optOutEndDate = QDate(2025, 3, 1);
    p.workingTimeOptOuts = {optOut};
    p.offerLedger = {offer(u"o1"_s, 72, true)};
    p.coverageNotes = {u"Timesheets not held"_s, u"Pay not held"_s};

    const QList<ExportItem> items = fairWorkAgencyItems(p);
    QStringList names;
    for (const ExportItem &item : items)
        names.append(item.fileName);
    // The names carry an "fwa-" prefix that sets them apart from the inspection pack's files. The
    // cancellation register is listed although it has no rows.
    EXPECT_EQ(
        names,
        (QStringList{u"fwa-annual-leave-records-20250401-20260331.csv"_s, u"fwa-right-to-work-20250401-20260331.csv"_s,
                     u"fwa-working-time-opt-outs-20250401-20260331.csv"_s, u"fwa-offer-ledger-20250401-20260331.csv"_s,
                     u"fwa-cancellation-register-20250401-20260331.csv"_s,
                     u"fwa-coverage-notes-20250401-20260331.csv"_s}));
    // Leave, right to work, opt-out and offer make four. The two coverage notes are remarks about
    // the pack and are not counted as records.
    EXPECT_EQ(fairWorkAgencyRecordCount(p), 4);
    // No disclaimer sent: an empty last column.
    EXPECT_EQ(texts(items[0].table.rows[0]),
              (QStringList{u"emp-doc-1"_s, u"Ann Lee"_s, u"2025-04-01"_s, u""_s, u"irregular_hours"_s, u"12.07%"_s,
                           u"100.0"_s, u"37.5"_s, u"62.5"_s, u"rolled_up"_s, u"<empty>"_s, u"2"_s, u""_s, u""_s,
                           u"l1"_s, u""_s}));
    EXPECT_EQ(texts(items[1].table.rows[0]), (QStringList{u"emp-doc-1"_s, u""_s, u"2025-05-01"_s, u"share_code"_s,
                                                          u"time_limited"_s, u""_s, u"yes"_s, u""_s}));
    EXPECT_EQ(texts(items[2].table.rows[0]),
              (QStringList{u"emp-doc-1"_s, u""_s, u"no"_s, u"2024-01-05"_s, u"2025-03-01"_s, u""_s}));
    // The offer ledger keeps its own staff id, srv-7. It is not translated into the emp-doc-1 that
    // the other files use.
    EXPECT_EQ(texts(items[3].table.rows[0])[1], u"srv-7"_s);
    EXPECT_TRUE(items[4].table.rows.isEmpty());
    // Each coverage note becomes a row of its own.
    EXPECT_EQ(items[5].table.rows.size(), 2);
    EXPECT_EQ(texts(items[5].table.headers), (QStringList{u"Coverage note"_s, u"Disclaimer"_s}));
}

// Real numbers are written with the fewest digits that read back as the same value, and a whole
// number gets ".0" so that it still looks like a real one. 0.1 + 0.2 shows the long form, and 1e21
// keeps its exponent without an added fraction.
TEST(EvidenceRows, RealNumbersKeepAFraction)
{
    const struct
    {
        double value;
        const char16_t *text;
    } cases[] = {{48, u"48.0"}, {0, u"0.0"},      {18.3, u"18.3"},
                 {-2, u"-2.0"}, {1e21, u"1e+21"}, {0.1 + 0.2, u"0.30000000000000004"}};
    for (const auto &c : cases)
        EXPECT_EQ(csvReal(c.value), QString::fromUtf16(c.text)) << c.value;
}

// A report that is filled in just in part. Fields left unset, such as the scheduled hours, are
// there to show how a missing figure prints in the sections and in the summary table.
CqcInspectionReport cqcReport()
{
    CqcInspectionReport r;
    r.organisationId = u"org-1"_s;
    r.fromDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    r.toDate = QDateTime(QDate(2025, 3, 31), QTime(0, 0));
    // Given in UTC so that the summary's "2025-04-01T11:00:00.000Z" does not depend on the
    // machine's time zone. The narrative test compares its times with this same moment.
    r.generatedAt = QDateTime(QDate(2025, 4, 1), QTime(11, 0), Qt::UTC);
    r.notCqcAccreditedNotice = u"Not accredited."_s;
    r.disclaimer = u"Figures from held records."_s;
    r.complianceRecords.asOf = QDateTime(QDate(2025, 3, 31), QTime(0, 0));
    r.staffingCoverage.regulation = u"Regulation 18"_s;
    r.staffingCoverage.totalShiftOffers = 40;
    r.staffingCoverage.coverageRate = 87.25;
    r.noticeAndCancellations.regulation = u"Regulation 18"_s;
    r.noticeAndCancellations.cancellationCounts = {{u"curtailed"_s, 2}};
    r.noticeAndCancellations.totalCancellations = 2;
    r.handoverNotes.regulation = u"Regulation 12"_s;
    return r;
}

// The same report goes through the printed sections and the CSV summary, which word the same
// figures differently.
TEST(EvidenceRows, RegulatorReportSectionsAndSummary)
{
    const CqcInspectionReport report = cqcReport();
    // Without a narrative time and text there is no narrative section, which leaves five.
    const QList<PdfReportSection> sections = buildCqcReportSections(report, std::nullopt, std::nullopt);
    QStringList titles;
    for (const PdfReportSection &section : sections)
        titles.append(section.title);
    EXPECT_EQ(titles, (QStringList{u"Report"_s, u"Compliance records (as of 31 Mar 2025)"_s, u"Staffing coverage"_s,
                                   u"Notice and cancellations"_s, u"Handover notes"_s}));
    EXPECT_EQ(sections[1].rows,
              (QList<ReportRow>{{u"By status"_s, u"none recorded"_s}, {u"By type"_s, u"none recorded"_s}}));
    // A missing figure reads "no data" in the printed section but is an empty cell in the CSV
    // summary, where a word would get in the way of sums.
    EXPECT_EQ(sections[2].rows[2], (ReportRow{u"Scheduled hours"_s, u"no data"_s}));
    // The printed rate is rounded to one decimal, while the CSV keeps the full 87.25.
    EXPECT_EQ(sections[2].rows[4], (ReportRow{u"Coverage rate"_s, u"87.3%"_s}));
    EXPECT_EQ(sections[3].rows[4], (ReportRow{u"Cancellations by kind"_s, u"Curtailed: 2"_s}));

    const CsvTable summary = buildCqcSummaryCsv(report);
    QHash<QString, QString> byMetric;
    // The key joins section and metric, because the same metric name may occur in more than one
    // section. insert() replaces an earlier entry with an equal key.
    for (const CsvRow &row : summary.rows)
        byMetric.insert(row[0].toString() + u'/' + row[1].toString(), text(row[2]));
    EXPECT_EQ(byMetric.value(u"Report/Generated at"_s), u"2025-04-01T11:00:00.000Z"_s);
    EXPECT_EQ(byMetric.value(u"Staffing & coverage/Scheduled hours"_s), u"<empty>"_s);
    EXPECT_EQ(byMetric.value(u"Staffing & coverage/Coverage rate (%)"_s), u"87.25"_s);
    // The CSV names the kind by its stored code, "curtailed". The printed section turns it into
    // "Curtailed".
    EXPECT_EQ(byMetric.value(u"Notice & cancellations/Cancellations — curtailed"_s), u"2"_s);
    EXPECT_TRUE(buildCqcComplianceRecordsCsv(report).rows.isEmpty());

    // Halves go away from zero on both sides: 87.25 gives 87.3 and -2.25 gives -2.3, where
    // rounding to even would give 87.2 and -2.2. A small negative value that rounds to zero loses
    // its minus sign.
    const struct
    {
        double value;
        const char16_t *text;
    } rounding[] = {{87.25, u"87.3"}, {0.05, u"0.1"}, {-2.25, u"-2.3"}, {96, u"96.0"}, {-0.04, u"0.0"}};
    for (const auto &r : rounding)
        EXPECT_EQ(oneDecimalAwayFromZero(r.value), QString::fromUtf16(r.text)) << r.value;
}

// A narrative written more than an hour from the figures gets a warning, worded by whether it came
// before or after them.
TEST(EvidenceRows, NarrativeNoteAnHourEitherWay)
{
    const QString before = u"This narrative was written before the figures above were produced. Where the two "
                           u"disagree, the figures are current and this narrative is not."_s;
    const QString after = u"This narrative was written after the figures above were produced. Where the two "
                          u"disagree, check the source records."_s;
    // Must stay equal to the generation time set in cqcReport(), because the builder measures the
    // gap from the report and not from this variable.
    const QDateTime figures(QDate(2025, 4, 1), QTime(11, 0), Qt::UTC);
    // The gap is counted in whole minutes and 60 is still accepted. The third case is 60 minutes
    // and 59 seconds after, which counts as 60 and gets no note, while 61 minutes does.
    const struct
    {
        const char *name;
        QDateTime narrativeAt;
        QString note; ///< empty: none
    } cases[] = {
        {"60 minutes before", figures.addSecs(-60 * 60), {}},
        {"61 minutes before", figures.addSecs(-61 * 60), before},
        {"60 minutes after", figures.addSecs(60 * 60 + 59), {}},
        {"61 minutes after", figures.addSecs(61 * 60), after},
    };
    for (const auto &c : cases) {
        const QList<PdfReportSection> sections =
            buildCqcReportSections(cqcReport(), c.narrativeAt, u"Staffing held steady."_s);
        // The five usual sections plus the narrative, which comes last, after the figures that its
        // title refers to.
        ASSERT_EQ(sections.size(), 6) << c.name;
        const PdfReportSection &narrative = sections.last();
        EXPECT_EQ(narrative.title, u"AI-generated narrative — verify against the source data above"_s) << c.name;
        EXPECT_EQ(narrative.rows[0], (ReportRow{u"Narrative"_s, u"Staffing held steady."_s})) << c.name;
        EXPECT_EQ(narrative.rows[1][0], u"Narrative generated"_s) << c.name;
        // Without a note the section has just the text and its time. With one, the note is the
        // third row, read with value(2) so that a missing row fails the comparison instead of
        // being read out of range.
        if (c.note.isEmpty())
            EXPECT_EQ(narrative.rows.size(), 2) << c.name;
        else
            EXPECT_EQ(narrative.rows.value(2), (ReportRow{u"Note"_s, c.note})) << c.name;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
