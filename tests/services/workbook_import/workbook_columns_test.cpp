// The shared column table: the headers the template writes are the ones the import finds, each column
// at its own place, whichever of the optional columns are present.
#include "app/models/workbook.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/services/workbook_import/workbook_columns.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Builds the header as row 1 with text cells numbered from 0, so a column's position in the list
// is also the cell position that findIn should return.
WorkbookRow headerOf(const QStringList &texts)
{
    WorkbookRow row{1, {}};
    for (int i = 0; i < texts.size(); ++i)
        row.cells.push_back(WorkbookCell{i, WorkbookCellKind::Text, texts[i]});
    return row;
}

// Four sheets, each with and without the branch column and the code tables, make 16 headers, and
// every column of the table is looked up in each of them.
TEST(WorkbookColumns, EveryTemplateHeaderIsFoundAsItsOwnColumn)
{
    for (const WorkbookSheetKind sheet :
         {WorkbookSheetKind::staff, WorkbookSheetKind::clients, WorkbookSheetKind::shifts, WorkbookSheetKind::training})
        for (const bool multiSite : {false, true})
            for (const bool codeTables : {false, true}) {
                const QStringList headers = workbookTemplateHeaders(sheet, u"£"_s, multiSite, codeTables);
                const WorkbookRow header = headerOf(headers);
                for (const WorkbookColumn &c : workbookColumns(sheet)) {
                    // The position is -1 when this combination leaves the column out, or when its
                    // header is not written by the template at all.
                    const int at = headers.indexOf(c.headerFor(u"£"_s));
                    if (c.candidates.isEmpty() || c.presence == WorkbookColumnPresence::importOnly || at < 0) {
                        // Not written, or written but not read (the shift id): found nowhere.
                        EXPECT_EQ(c.findIn(header), -1) << qPrintable(c.key);
                        continue;
                    }
                    // The exact position is compared, not just that something was found, so a
                    // column whose accepted names also fit another column's header fails here.
                    EXPECT_EQ(c.findIn(header), at)
                        << qPrintable(workbookSheetTitle(sheet) + u" "_s + c.key + u" multi-site "_s
                                      + QString::number(multiSite) + u" code tables "_s + QString::number(codeTables));
                }
            }
}

TEST(WorkbookColumns, TemplateHeadersStandInTheTemplatesOrder)
{
    // The flags stand for multi-site and code tables, in that order. The currency sign passed in
    // has to show up in both rate headers.
    const QStringList plain = workbookTemplateHeaders(WorkbookSheetKind::staff, u"€"_s, false, false);
    EXPECT_EQ(plain.size(), 25);
    EXPECT_EQ(plain.front(), u"Full Name"_s);
    EXPECT_EQ(plain[17], u"Hourly Rate (€)"_s);
    EXPECT_EQ(plain[20], u"Overtime Rate (€)"_s);
    EXPECT_EQ(plain.mid(22), (QStringList{u"WhatsApp Notifications"_s, u"Worker Leave Type"_s, u"Has WhatsApp"_s}));

    const QStringList full = workbookTemplateHeaders(WorkbookSheetKind::staff, u"£"_s, true, true);
    // The size is asserted because the lines below index into the list. The 16 columns beyond the
    // plain 25 are Site at 23 and the 15 code columns from 24 to 38, which push the last two plain
    // headers to the end.
    ASSERT_EQ(full.size(), 41);
    EXPECT_EQ(full[23], u"Site"_s);
    EXPECT_EQ(full[24], u"ASC-WDS Main Job Role"_s);
    EXPECT_EQ(full[38], u"Disability Status"_s);

    EXPECT_EQ(workbookTemplateHeaders(WorkbookSheetKind::clients, u"£"_s, true, false).last(), u"Site"_s);
    // Code tables are switched on here with multi-site off, which pins the number of client
    // headers for that case.
    EXPECT_EQ(workbookTemplateHeaders(WorkbookSheetKind::clients, u"£"_s, false, true).size(), 11);
    EXPECT_EQ(workbookTemplateHeaders(WorkbookSheetKind::shifts, u"£"_s, false, false),
              (QStringList{u"Shift ID"_s, u"Name"_s, u"Start Time"_s, u"End Time"_s}));
    EXPECT_EQ(workbookTemplateHeaders(WorkbookSheetKind::training, u"£"_s, false, false),
              (QStringList{u"Training Name"_s, u"Start Date"_s, u"End Date"_s, u"Location"_s, u"Assigned Staff"_s}));
}

TEST(WorkbookColumns, AscWdsColumnsFollowTheRecordsFieldOrder)
{
    QStringList keys;
    for (const AscWdsColumn &c : ascWdsColumns()) {
        keys << c.fieldKey;
        EXPECT_FALSE(c.label.isEmpty()) << qPrintable(c.fieldKey);
        // Comparing the two conditions checks both directions: a code list column must name its
        // table, and a column of another kind must not.
        EXPECT_EQ(c.kind == AscWdsColumnKind::codeList, !c.table.isEmpty()) << qPrintable(c.fieldKey);
    }
    // Lists are compared in order, so a field added to the record but not to the columns, or put
    // in another place, fails here.
    EXPECT_EQ(keys, AscWdsRecord::keys());
}

} // namespace TAVRIN_UNIT
} // namespace
