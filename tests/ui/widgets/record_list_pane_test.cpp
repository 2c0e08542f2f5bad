// The register list pane: a followed live list fills the rows (the empty page for none, the failed page on a
// failure), the proxy's predicate decides what shows, a tapped tile names its model row whatever the view's
// order, the detail beside the list is replaced and closed without leaking the one before, and each card is as
// tall as its own lines, also after the list narrows.
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/record_builders.h"

#include <QListView>
#include <QStyleOptionViewItem>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

class RecordListPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pane = std::make_unique<RecordListPane<ServiceUserModel>>(
            [](const ServiceUserModel &c) { return c.id(); },
            std::vector<RecordTableModel<ServiceUserModel>::Column>{
                {u"Name"_s, [](const ServiceUserModel &c) { return QVariant(c.name()); }}},
            RecordListPaneBase::Options{.objectName = u"clientsList"_s, .texts = {.emptyTitle = u"No clients"_s}});
        m_pane->proxy()->sort(0);
        m_pane->resize(480, 400);
        m_pane->show();
        m_live = new LiveValue<QList<ServiceUserModel>>(m_pane.get());
        m_pane->follow(m_live);
    }

    std::unique_ptr<RecordListPane<ServiceUserModel>> m_pane;
    LiveValue<QList<ServiceUserModel>> *m_live = nullptr;
};

QStringList namesOf(const QList<ServiceUserModel> &clients)
{
    QStringList names;
    for (const ServiceUserModel &c : clients)
        names << c.name();
    return names;
}

TEST_F(RecordListPaneTest, TheLiveListDecidesThePage)
{
    EXPECT_EQ(m_pane->load()->state(), ScreenLoad::State::loading);
    m_live->set({});
    EXPECT_EQ(m_pane->load()->state(), ScreenLoad::State::empty);
    m_live->set({testsupport::client(u"c2"_s, u"Zoe Hall"_s), testsupport::client(u"c1"_s, u"Amy Bell"_s)});
    EXPECT_EQ(m_pane->load()->state(), ScreenLoad::State::content);
    EXPECT_EQ(namesOf(m_pane->shown()), (QStringList{u"Amy Bell"_s, u"Zoe Hall"_s}));
    EXPECT_EQ(m_pane->model()->rowCount(), 2);
    m_live->fail(u"permission denied"_s);
    EXPECT_EQ(m_pane->load()->state(), ScreenLoad::State::failed);
}

TEST_F(RecordListPaneTest, APredicateFiltersAndATapNamesTheModelRow)
{
    m_live->set({testsupport::client(u"c2"_s, u"Zoe Hall"_s), testsupport::client(u"c1"_s, u"Amy Bell"_s),
                 testsupport::client(u"c3"_s, u"Bea Cole"_s)});
    m_pane->proxy()->setPredicate<ServiceUserModel>([](const ServiceUserModel &c) { return c.id() != u"c3"_s; });
    EXPECT_EQ(namesOf(m_pane->shown()), (QStringList{u"Amy Bell"_s, u"Zoe Hall"_s}));

    QSignalSpy clicked(m_pane.get(), &RecordListPaneBase::rowClicked);
    QListView *list = m_pane->list();
    // The first row in view is Amy Bell, the second of the model's rows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_EQ(clicked.size(), 1);
    const int row = clicked.first().first().toInt();
    ASSERT_TRUE(m_pane->recordAt(row).has_value());
    EXPECT_EQ(m_pane->recordAt(row)->id(), u"c1"_s);
    EXPECT_FALSE(m_pane->recordAt(7).has_value());
}

TEST_F(RecordListPaneTest, TheDetailIsReplacedAndClosed)
{
    QPointer<QWidget> first = new QWidget();
    m_pane->showDetail(first);
    EXPECT_EQ(m_pane->detail(), first.data());
    EXPECT_TRUE(m_pane->isAncestorOf(first));

    QPointer<QWidget> second = new QWidget();
    m_pane->showDetail(second);
    EXPECT_EQ(m_pane->detail(), second.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    m_pane->closeDetail();
    EXPECT_EQ(m_pane->detail(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST_F(RecordListPaneTest, ACompactWindowShowsTheDetailAloneWithAWayBack)
{
    auto *back = m_pane->findChild<QPushButton *>(u"clientsListBack"_s);
    ASSERT_NE(back, nullptr);
    QSignalSpy backs(m_pane.get(), &RecordListPaneBase::backToList);
    QPointer<QWidget> detail = new QWidget();
    detail->setMaximumWidth(440); // sized to sit beside the list
    m_pane->showDetail(detail);   // 480 wide: compact
    EXPECT_FALSE(m_pane->load()->isVisible());
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(detail->maximumWidth(), QWIDGETSIZE_MAX); // alone, it fills the window

    m_pane->resize(900, 400); // wide enough for both: the list comes back beside the detail
    EXPECT_TRUE(m_pane->load()->isVisible());
    EXPECT_FALSE(back->isVisible());
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->maximumWidth(), 440);

    m_pane->resize(480, 400);
    ASSERT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(backs.count(), 1);
    EXPECT_EQ(m_pane->detail(), nullptr);
    EXPECT_TRUE(m_pane->load()->isVisible());
    EXPECT_FALSE(back->isVisible());
}

TEST(RecordListPaneCards, EachCardIsAsTallAsItsOwnLines)
{
    // A short card first: a list of one-height rows would give the wrapping card under it the first one's
    // height and cut off its last line (a task's "Next due").
    RecordListPane<ServiceUserModel> pane(
        [](const ServiceUserModel &c) { return c.id(); },
        std::vector<RecordTableModel<ServiceUserModel>::Column>{
            {u"Name"_s, [](const ServiceUserModel &c) { return QVariant(c.name()); }}},
        RecordListPaneBase::Options{.objectName = u"cardsList"_s, .cards = true});
    pane.model()->setRoleData(TileRoles::subtitle, [](const ServiceUserModel &c) {
        return QVariant(c.id() == u"long"_s ? u"3 items • Every 3 months • Not assigned to any shifts yet, nor to "
                                              u"any client\nNext due: 28 Dec 2026"_s
                                            : u"3 items • Every day\nNext due: 17 Dec 2026"_s);
    });
    pane.model()->setRoleData(TileRoles::buttons, [](const ServiceUserModel &) {
        return QVariant(QStringList{u"edit"_s, u"delete"_s});
    });
    auto *live = new LiveValue<QList<ServiceUserModel>>(&pane);
    pane.follow(live);
    live->set(
        {testsupport::client(u"short"_s, u"Fridge temperatures"_s), testsupport::client(u"long"_s, u"Fire drill"_s)});
    pane.resize(900, 600);
    pane.show();

    QListView *list = pane.list();
    auto *tiles = qobject_cast<TileRowDelegate *>(list->itemDelegate());
    ASSERT_NE(tiles, nullptr);
    for (const int width : {900, 480, 360}) {
        SCOPED_TRACE(width);
        pane.resize(width, 600);
        QCoreApplication::processEvents();
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.font = list->font();
        const QModelIndex first = list->model()->index(0, 0);
        const QModelIndex second = list->model()->index(1, 0);
        for (const QModelIndex &index : {first, second}) {
            const QRect row = list->visualRect(index);
            EXPECT_GE(row.height(), tiles->layout(option, index, row.width()).height)
                << index.data().toString().toStdString();
        }
        if (width <= 480) {
            EXPECT_GT(list->visualRect(second).height(), list->visualRect(first).height());
        }
    }
}

} // namespace TAVRIN_UNIT
} // namespace
