// The record table: rows kept by id through new lists (one change is one dataChanged, never a reset),
// single-row changes, columns and roles, and the filter proxy in front of it. Every model runs under
// QAbstractItemModelTester, which fails the test on any inconsistent signal.
#include "app/ui/widgets/record_filter_proxy.h"
#include "app/ui/widgets/record_table_model.h"
#include "tests/support/wait_until.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

struct RecordTableRow
{
    QString id;
    QString name;
    int hours = 0;
    QString note; ///< not shown
};

class RecordTableTest : public ::testing::Test
{
protected:
    RecordTableTest()
        : model([](const RecordTableRow &r) { return r.id; },
                {{u"Name"_s, [](const RecordTableRow &r) { return QVariant(r.name); }},
                 {u"Hours"_s, [](const RecordTableRow &r) { return QVariant(u"%1 h"_s.arg(r.hours)); },
                  [](const RecordTableRow &r) { return QVariant(r.hours); }, Qt::AlignRight | Qt::AlignVCenter}})
        , tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal)
        , reset(&model, &QAbstractItemModel::modelReset)
        , changed(&model, &QAbstractItemModel::dataChanged)
        , inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , moved(&model, &QAbstractItemModel::rowsMoved)
    {
    }

    QStringList ids() const
    {
        QStringList out;
        for (const RecordTableRow &r : model.records())
            out << r.id;
        return out;
    }
    void clearSpies()
    {
        for (QSignalSpy *spy : {&reset, &changed, &inserted, &removed, &moved})
            spy->clear();
    }

    RecordTableModel<RecordTableRow> model;
    QAbstractItemModelTester tester;
    QSignalSpy reset, changed, inserted, removed, moved;
};

RecordTableRow recordRow(const QString &id, int hours = 10, const QString &name = {})
{
    return RecordTableRow{id, name.isEmpty() ? u"Name "_s + id : name, hours, {}};
}

TEST_F(RecordTableTest, ColumnsHeadersAndRoles)
{
    model.setRoleData(RecordTableRoles::firstCustomRole, [](const RecordTableRow &r) { return QVariant(r.note); });
    model.setRecords({RecordTableRow{u"a"_s, u"Ann"_s, 7, u"n"_s}});
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"Hours"_s);
    EXPECT_EQ(model.index(0, 1).data().toString(), u"7 h"_s);
    EXPECT_EQ(model.index(0, 1).data(RecordTableRoles::sortRole).toInt(), 7);
    EXPECT_EQ(model.index(0, 0).data(RecordTableRoles::sortRole).toString(), u"Ann"_s); // no sort value: the text
    EXPECT_EQ(model.index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(model.index(0, 1).data(RecordTableRoles::idRole).toString(), u"a"_s);
    EXPECT_EQ(model.index(0, 0).data(RecordTableRoles::firstCustomRole).toString(), u"n"_s);
}

TEST_F(RecordTableTest, NewListsBecomePreciseSignalsNeverAReset)
{
    model.setRecords({recordRow(u"a"_s), recordRow(u"b"_s), recordRow(u"c"_s)});
    EXPECT_EQ(inserted.size(), 3);
    clearSpies();

    // One changed row: one dataChanged over its columns, nothing else.
    model.setRecords({recordRow(u"a"_s), recordRow(u"b"_s, 12), recordRow(u"c"_s)});
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(1, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(1, 1));
    EXPECT_EQ(inserted.size() + removed.size() + moved.size() + reset.size(), 0);
    clearSpies();

    // A change nobody sees (an unshown field) sends nothing.
    RecordTableRow quiet = recordRow(u"a"_s);
    quiet.note = u"changed"_s;
    model.setRecords({quiet, recordRow(u"b"_s, 12), recordRow(u"c"_s)});
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(model.at(0).note, u"changed"_s); // but the record is the new one

    // A new first row (the newest notification): one insert at 0.
    model.setRecords({recordRow(u"n"_s), quiet, recordRow(u"b"_s, 12), recordRow(u"c"_s)});
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 0);
    clearSpies();

    // Two rows gone apart (two removals) and one moved.
    model.setRecords({recordRow(u"c"_s), quiet});
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(ids(), (QStringList{u"c"_s, u"a"_s}));
    EXPECT_EQ(reset.size(), 0);
}

TEST_F(RecordTableTest, ListTransitionsEndInTheNewOrder)
{
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{}, {u"a"_s, u"b"_s}},
        {{u"a"_s, u"b"_s, u"c"_s}, {}},
        {{u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"d"_s, u"c"_s, u"b"_s, u"a"_s}},
        {{u"a"_s, u"b"_s, u"c"_s}, {u"x"_s, u"c"_s, u"y"_s, u"a"_s}},
        {{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}, {u"b"_s, u"d"_s}},
        {{u"a"_s}, {u"b"_s}},
    };
    for (const auto &[before, after] : cases) {
        SCOPED_TRACE(QString(before.join(u',') + u" -> "_s + after.join(u',')).toStdString());
        QList<RecordTableRow> rows;
        for (const QString &id : before)
            rows << recordRow(id);
        model.setRecords(rows);
        rows.clear();
        for (const QString &id : after)
            rows << recordRow(id);
        clearSpies();
        model.setRecords(rows);
        EXPECT_EQ(ids(), after);
        EXPECT_EQ(reset.size(), 0);
        EXPECT_EQ(changed.size(), 0); // the same records, only placed differently
    }
}

TEST_F(RecordTableTest, UpsertAndRemoveById)
{
    model.setRecords({recordRow(u"a"_s), recordRow(u"b"_s)});
    clearSpies();
    model.upsert(recordRow(u"b"_s, 40));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.index(1, 1).data().toString(), u"40 h"_s);
    model.upsert(recordRow(u"c"_s));
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(model.rowOf(u"c"_s), 2);
    EXPECT_TRUE(model.removeId(u"a"_s));
    EXPECT_FALSE(model.removeId(u"a"_s));
    EXPECT_EQ(ids(), (QStringList{u"b"_s, u"c"_s}));
    EXPECT_EQ(reset.size(), 0);
}

TEST_F(RecordTableTest, ProxySortsByRawValueAndFiltersAsTheUserTypes)
{
    RecordFilterProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRecords({recordRow(u"a"_s, 9, u"Ann Smith"_s), recordRow(u"b"_s, 10, u"Bob Jones"_s),
                      recordRow(u"c"_s, 100, u"Cara Smith"_s)});

    // "9 h" < "10 h" < "100 h" by number, not by text.
    proxy.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), u"Cara Smith"_s);
    EXPECT_EQ(proxy.index(2, 0).data().toString(), u"Ann Smith"_s);

    QLineEdit search;
    proxy.followSearchField(&search);
    QTest::keyClicks(&search, u"smith"_s);
    EXPECT_EQ(proxy.rowCount(), 3); // not yet: typing pauses first
    ASSERT_TRUE(testsupport::waitUntil([&] { return proxy.rowCount() == 2; }));
    EXPECT_EQ(proxy.searchText(), u"smith"_s);

    // Every word must match, in any column; a change of the source row refilters it.
    proxy.setSearchText(u"ann 9"_s);
    EXPECT_EQ(proxy.rowCount(), 1);
    model.upsert(recordRow(u"a"_s, 8, u"Ann Smith"_s));
    EXPECT_EQ(proxy.rowCount(), 0);

    // Clearing the field shows every row at once.
    search.clear();
    EXPECT_EQ(proxy.rowCount(), 3);
}

TEST_F(RecordTableTest, APredicateNarrowsTheRowsTogetherWithTheSearchWords)
{
    RecordFilterProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRecords({recordRow(u"a"_s, 9, u"Ann Smith"_s), recordRow(u"b"_s, 10, u"Bob Jones"_s),
                      recordRow(u"c"_s, 100, u"Cara Smith"_s)});
    const auto shownIds = [&] {
        QStringList out;
        for (const RecordTableRow &r : proxy.shown<RecordTableRow>())
            out << r.id;
        return out;
    };

    int atLeast = 10;
    proxy.setPredicate<RecordTableRow>([&atLeast](const RecordTableRow &r) { return r.hours >= atLeast; });
    EXPECT_EQ(shownIds(), (QStringList{u"b"_s, u"c"_s}));

    // Both must hold: the predicate and every search word.
    proxy.setSearchText(u"smith"_s);
    EXPECT_EQ(shownIds(), QStringList{u"c"_s});

    // What the predicate reads changed: refilter applies it again.
    atLeast = 0;
    EXPECT_EQ(shownIds(), QStringList{u"c"_s});
    proxy.refilter();
    EXPECT_EQ(shownIds(), (QStringList{u"a"_s, u"c"_s}));

    // A changed record is judged again; an empty predicate keeps every row.
    atLeast = 50;
    proxy.refilter();
    model.upsert(recordRow(u"a"_s, 60, u"Ann Smith"_s));
    EXPECT_EQ(shownIds(), (QStringList{u"a"_s, u"c"_s}));
    proxy.setPredicate<RecordTableRow>({});
    proxy.setSearchText({});
    EXPECT_EQ(shownIds(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
}

TEST_F(RecordTableTest, ARowsRevisionMovesOnExactlyWhenTheRowMayHaveChanged)
{
    const auto revisionOf = [this](const QString &id) {
        return model.index(model.rowOf(id), 0).data(RecordTableRoles::revisionRole).value<quint64>();
    };
    const auto revisions = [&] {
        QList<quint64> out;
        for (const QString &id : ids())
            out << revisionOf(id);
        return out;
    };
    model.setCheckable([](const RecordTableRow &r) { return r.id == u"b"_s; }, {});
    model.setRecords({recordRow(u"a"_s), recordRow(u"b"_s), recordRow(u"c"_s)});
    const quint64 a = revisionOf(u"a"_s), b = revisionOf(u"b"_s), c = revisionOf(u"c"_s);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(QSet<quint64>({a, b, c}).size(), 3);

    // The same values, an unshown field, a new order, a removal and a tick repaint keep them.
    RecordTableRow quiet = recordRow(u"a"_s);
    quiet.note = u"changed"_s;
    model.setRecords({recordRow(u"c"_s), quiet, recordRow(u"b"_s)});
    model.refreshTicks();
    EXPECT_TRUE(model.removeId(u"b"_s));
    EXPECT_EQ(revisions(), (QList<quint64>{c, a}));

    // A shown change renews only its row; a new row gets one no row had.
    model.upsert(recordRow(u"a"_s, 30));
    EXPECT_EQ(revisionOf(u"c"_s), c);
    const quint64 a2 = revisionOf(u"a"_s);
    EXPECT_FALSE(QSet<quint64>({a, b, c}).contains(a2));
    model.setRecords({recordRow(u"c"_s), recordRow(u"a"_s, 30), recordRow(u"b"_s)});
    EXPECT_FALSE(QSet<quint64>({a, b, c, a2}).contains(revisionOf(u"b"_s)));

    // A screen that repaints rows whose roles read its own state renews them too, and a proxy passes
    // the revisions on.
    const QList<quint64> before = revisions();
    Q_EMIT model.dataChanged(model.index(1, 0), model.index(2, 0));
    const QList<quint64> after = revisions();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    RecordFilterProxy proxy;
    proxy.setSourceModel(&model);
    EXPECT_EQ(proxy.index(0, 0).data(RecordTableRoles::revisionRole).value<quint64>(), after[0]);
    EXPECT_EQ(reset.size(), 0);
}

TEST_F(RecordTableTest, TickBoxesFollowTheScreensChoiceAcrossNewLists)
{
    QStringList chosen{u"b"_s};
    model.setCheckable([&chosen](const RecordTableRow &r) { return chosen.contains(r.id); },
                       [&chosen](const RecordTableRow &r, bool on) {
                           if (on)
                               chosen << r.id;
                           else
                               chosen.removeAll(r.id);
                       });
    model.setRecords({recordRow(u"a"_s), recordRow(u"b"_s)});
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(model.index(1, 1).data(Qt::CheckStateRole).isValid());

    // The user's tick reaches the screen and repaints that one box.
    clearSpies();
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(chosen, (QStringList{u"b"_s, u"a"_s}));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 0));

    // A new list keeps the ticks (the choice is the screen's), and never resets.
    model.setRecords({recordRow(u"c"_s), recordRow(u"a"_s), recordRow(u"b"_s)});
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // The screen clears the choice itself: one repaint of the boxes.
    chosen.clear();
    clearSpies();
    model.refreshTicks();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(reset.size(), 0);
}

} // namespace TAVRIN_UNIT
} // namespace
