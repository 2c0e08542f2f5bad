// The tile rows' heights: measured once per revision of a row and width, measured again when the row
// changes (through the model's new list or a screen's own repaint) or the list's width does.
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QCoreApplication>
#include <QListView>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

struct TileTestRow
{
    QString id;
    QString title;
    QString lines;
};

class TileRowDelegateTest : public ::testing::Test
{
protected:
    TileRowDelegateTest()
        : model([](const TileTestRow &r) { return r.id; },
                {{u"Title"_s, [](const TileTestRow &r) { return QVariant(r.title); }}})
    {
        model.setRoleData(TileRoles::subtitle, [](const TileTestRow &r) { return QVariant(r.lines); });
        model.setRecords({{u"a"_s, u"Ann"_s, u"Carer"_s}, {u"b"_s, u"Bea"_s, u"Nurse"_s}, {u"c"_s, u"Cy"_s, {}}});
        host.resize(420, 600);
        view = tileListView(u"tiles"_s, &model, &host);
        view->setGeometry(0, 0, 420, 600);
        delegate = qobject_cast<TileRowDelegate *>(view->itemDelegate());
        host.show();
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    int heightOf(int row) const { return view->sizeHintForIndex(model.index(row, 0)).height(); }
    /// Asks every row's height, as a layout pass does; answers how many rows were measured meanwhile.
    int measuredByAPass() const
    {
        const int before = delegate->measuredRows();
        for (int row = 0; row < model.rowCount(); ++row)
            heightOf(row);
        return delegate->measuredRows() - before;
    }

    QWidget host;
    RecordTableModel<TileTestRow> model;
    QListView *view = nullptr;
    TileRowDelegate *delegate = nullptr;
};

TEST_F(TileRowDelegateTest, ARowIsMeasuredOnceUntilItOrTheWidthChanges)
{
    ASSERT_TRUE(delegate);
    EXPECT_GT(delegate->measuredRows(), 0);
    EXPECT_EQ(measuredByAPass(), 0);
    const int shortHeight = heightOf(1);

    // A longer text for one row (a new list from the screen): that row, and only it, is measured again
    // (by the view or when asked) and grows.
    const QString longLines = QStringList(24, u"a long wrapping word"_s).join(u' ');
    int before = delegate->measuredRows();
    model.setRecords({{u"a"_s, u"Ann"_s, u"Carer"_s}, {u"b"_s, u"Bea"_s, longLines}, {u"c"_s, u"Cy"_s, {}}});
    settle();
    EXPECT_GT(heightOf(1), shortHeight);
    measuredByAPass();
    EXPECT_EQ(delegate->measuredRows() - before, 1);

    // The same list again changes nothing, so nothing is measured.
    before = delegate->measuredRows();
    model.setRecords({{u"a"_s, u"Ann"_s, u"Carer"_s}, {u"b"_s, u"Bea"_s, longLines}, {u"c"_s, u"Cy"_s, {}}});
    settle();
    measuredByAPass();
    EXPECT_EQ(delegate->measuredRows() - before, 0);

    // A screen whose roles read its own state repaints rows itself: those are measured again.
    before = delegate->measuredRows();
    Q_EMIT model.dataChanged(model.index(0, 0), model.index(1, 0));
    settle();
    measuredByAPass();
    EXPECT_EQ(delegate->measuredRows() - before, 2);

    // A narrower list measures every row for its new width; the long row wraps onto more lines.
    const int wideHeight = heightOf(1);
    view->setGeometry(0, 0, 260, 600);
    settle();
    measuredByAPass();
    EXPECT_GT(heightOf(1), wideHeight);
    EXPECT_EQ(measuredByAPass(), 0);
}

} // namespace TAVRIN_UNIT
} // namespace
