// The bulk delete outcome: the summary line, the explanation, and one row per record with its name,
// icon and error text.
#include "app/models/staff_client_results.h"
#include "app/ui/dialogs/bulk_delete_result_dialog.h"

#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Checks the report shown after a bulk delete at two levels: the summary string made from bare
// counts, and the dialog with its rows. bulkDeleteCounts builds a result without rows for both,
// and the row test then adds records to it. The dialog is read back through object names and
// properties into plain BulkRowSeen values, which a matcher compares in order. The last test
// awaits the dialog as a coroutine and ends it with the close button.
BulkDeleteResult bulkDeleteCounts(qint64 deleted, qint64 blocked, qint64 notFound)
{
    BulkDeleteResult r;
    r.deletedCount = deleted;
    r.blockedCount = blocked;
    r.notFoundCount = notFound;
    return r;
}

struct BulkSummaryCase
{
    qint64 deleted, blocked, notFound;
    QString summary;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the struct; a failing case is then shown by its expected summary.
void PrintTo(const BulkSummaryCase &c, std::ostream *os)
{
    *os << c.summary.toStdString();
}

class BulkDeleteSummaryTest : public ::testing::TestWithParam<BulkSummaryCase>
{};

TEST_P(BulkDeleteSummaryTest, JoinsTheCountsAboveZero)
{
    const BulkSummaryCase &c = GetParam();
    EXPECT_EQ(bulkDeleteSummary(bulkDeleteCounts(c.deleted, c.blocked, c.notFound)), c.summary);
}

// The deleted part is there even at zero, while the other parts drop out: 0, 0, 0 gives "0
// deleted", and 2, 0, 4 goes straight from deleted to already gone.
INSTANTIATE_TEST_SUITE_P(Counts, BulkDeleteSummaryTest,
                         ::testing::Values(BulkSummaryCase{0, 0, 0, u"0 deleted"_s},
                                           BulkSummaryCase{3, 1, 0, u"3 deleted · 1 kept"_s},
                                           BulkSummaryCase{2, 0, 4, u"2 deleted · 4 already gone"_s},
                                           BulkSummaryCase{1, 2, 3, u"1 deleted · 2 kept · 3 already gone"_s}));

struct BulkRowSeen
{
    QString status, icon, name, error;
};

// Reads every row in the order findChildren returns it. A row without an error label is recorded
// as "-", which keeps it apart from one whose label is there but empty. The icon and name labels
// are used unchecked, so each row must have both.
std::vector<BulkRowSeen> bulkRowsOf(const QWidget &dialog)
{
    std::vector<BulkRowSeen> rows;
    for (QWidget *row : dialog.findChildren<QWidget *>(u"bulkDeleteRow"_s)) {
        const QLabel *error = row->findChild<QLabel *>(u"bulkDeleteRowError"_s);
        rows.push_back({row->property("status").toString(),
                        row->findChild<QLabel *>(u"bulkDeleteRowIcon"_s)->property("icon").toString(),
                        row->findChild<QLabel *>(u"bulkDeleteRowName"_s)->text(), error ? error->text() : u"-"_s});
    }
    return rows;
}

// The empty description lets GoogleMock word a mismatch from the matcher's name and its four
// values.
MATCHER_P4(BulkRowIs, status, icon, name, error, "")
{
    return arg.status == status && arg.icon == icon && arg.name == name && arg.error == error;
}

TEST(BulkDeleteResultDialog, ListsEveryRecordInTheResultsOrder)
{
    // The counts are set apart from the records and do not add up to them: 2 + 1 + 1 is 4, with
    // five rows below. The summary therefore has to come from the counts, and the failed record
    // has no part in it.
    BulkDeleteResult result = bulkDeleteCounts(2, 1, 1);
    // The name comes from the record, then from the lookup, then falls back to "Unknown record",
    // and an empty string counts as missing in both places. A deleted record shows no error even
    // when it has one, and the empty error of "d" makes no label.
    result.results = {
        {u"a"_s, u"Ann"_s, u"deleted"_s, u"ignored for a deleted record"_s},
        {u"b"_s, std::nullopt, u"blocked"_s, u"Has shifts this week"_s},
        {u"c"_s, u""_s, u"not_found"_s, std::nullopt},
        {u"d"_s, std::nullopt, u"failed"_s, u""_s},
        {u"e"_s, std::nullopt, u"deleted"_s, std::nullopt},
    };
    const BulkDeleteNameLookup lookup = [](const QString &id) -> std::optional<QString> {
        if (id == u"b"_s)
            return u"Bea (from the lookup)"_s;
        if (id == u"e"_s)
            return QString(); // an empty answer counts as none
        return std::nullopt;
    };
    BulkDeleteResultDialog dialog(u"Delete staff"_s, result, u"Kept records still have shifts."_s, lookup);

    EXPECT_EQ(dialog.findChild<QLabel *>(u"bulkDeleteSummary"_s)->text(), u"2 deleted · 1 kept · 1 already gone"_s);
    EXPECT_EQ(dialog.findChild<QLabel *>(u"bulkDeleteExplanation"_s)->text(), u"Kept records still have shifts."_s);
    EXPECT_EQ(dialog.width(), 420);
    EXPECT_THAT(bulkRowsOf(dialog),
                ::testing::ElementsAre(
                    BulkRowIs(u"deleted"_s, u"check_circle"_s, u"Ann"_s, u"-"_s),
                    BulkRowIs(u"blocked"_s, u"lock"_s, u"Bea (from the lookup)"_s, u"Has shifts this week"_s),
                    BulkRowIs(u"not_found"_s, u"help"_s, u"Unknown record"_s, u"-"_s),
                    BulkRowIs(u"failed"_s, u"error"_s, u"Unknown record"_s, u"-"_s),
                    BulkRowIs(u"deleted"_s, u"check_circle"_s, u"Unknown record"_s, u"-"_s)));
}

TEST(BulkDeleteResultDialog, NothingKeptShowsNoExplanationAndCloseEndsTheWait)
{
    QWidget host;
    host.show();
    auto task = showBulkDeleteResultDialog(&host, u"Delete clients"_s, bulkDeleteCounts(0, 0, 0), u"unused"_s);
    // Declared outside the lambda so that the dialog found by the last poll is still at hand after
    // the wait.
    BulkDeleteResultDialog *dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            dialog = host.findChild<BulkDeleteResultDialog *>();
            return dialog && dialog->isVisible();
        },
        2000));
    EXPECT_EQ(dialog->findChild<QLabel *>(u"bulkDeleteSummary"_s)->text(), u"0 deleted"_s);
    // An explanation was passed in, but with nothing blocked the label is not even created.
    EXPECT_EQ(dialog->findChild<QLabel *>(u"bulkDeleteExplanation"_s), nullptr);
    // The click comes before the task is run to its end, because the task finishes only once the
    // dialog has closed.
    dialog->findChild<QPushButton *>(u"bulkDeleteClose"_s)->click();
    testsupport::runTask(std::move(task));
    EXPECT_TRUE(testsupport::waitUntil([&] { return host.findChild<BulkDeleteResultDialog *>() == nullptr; }, 2000));
}

} // namespace TAVRIN_UNIT
} // namespace
