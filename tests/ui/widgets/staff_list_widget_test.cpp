// The staff list picker: search by name or role as typed, the selection's order across searches, the
// owner told only after taps, browse mode without a page, and a failed list.
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/staff_list_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Runs a StaffListWidget on a feed that the fixture controls and drives it with mouse and key
// events. make() swaps in that feed, shows the widget and publishes four people, so it has to run
// before a test touches m_live. tap() turns an id into a row and a click, and the tests then
// compare the shown ids, the selected ids and the reported selections. Later set() and fail()
// calls on m_live stand for the list changing or breaking while the widget is open.
EmployeeModel staffMember(const QString &id, const QString &name, const QString &role)
{
    return EmployeeModel(id, name, role, 37.5);
}

class StaffListWidgetTest : public ::testing::Test
{
protected:
    // Replaces whatever feed the options held. The widget has to call the feed by the time it is
    // shown, since m_live is used straight after. A second call in one test points m_live at the
    // newer widget's list.
    std::unique_ptr<StaffListWidget> make(StaffListWidget::Options options)
    {
        options.feed = [this](QObject *owner) {
            m_live = new LiveValue<QList<EmployeeModel>>(owner);
            return m_live.data();
        };
        auto widget = std::make_unique<StaffListWidget>(std::move(options));
        widget->resize(420, 600);
        widget->show();
        // The ids are a to d in list order, and d has no name, so only its role can find it.
        m_live->set({staffMember(u"a"_s, u"Carla Jones"_s, u"Nurse"_s), staffMember(u"b"_s, u"Ben Ray"_s, u"Carer"_s),
                     staffMember(u"c"_s, u"Dee Moss"_s, u"Cook"_s), staffMember(u"d"_s, QString(), u"Driver"_s)});
        return widget;
    }

    // Returns void because ASSERT_GE needs that. A failed assert leaves only this helper, and the
    // calling test runs on.
    static void tap(StaffListWidget &w, const QString &id)
    {
        const QStringList shown = w.shownIds();
        const int row = int(shown.indexOf(id));
        ASSERT_GE(row, 0) << id.toStdString();
        QListView *list = w.listView();
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself. The row comes from shownIds(), which must therefore have the same order
        // as the view's model.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }

    // The value belongs to the owner that the feed was given, so this pointer only watches it and
    // turns null when it is destroyed.
    QPointer<LiveValue<QList<EmployeeModel>>> m_live;
};

TEST_F(StaffListWidgetTest, SearchMatchesNamesAndRolesAsTyped)
{
    auto w = make({.selectionMode = true});
    struct Case
    {
        QString typed;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {QString(), {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {u"car"_s, {u"a"_s, u"b"_s}}, // Carla by name, Ben by role Carer
        {u"CAR"_s, {u"a"_s, u"b"_s}},
        {u" ray"_s, {u"b"_s}}, // the space is part of the search
        {u" car"_s, {}},
        {u"zzz"_s, {}},
        {u"dri"_s, {u"d"_s}},
    };
    // One widget serves all cases, so each search must start from the whole list: "dri" finds d
    // right after "zzz" found nobody.
    for (const Case &c : cases) {
        w->searchField()->setText(c.typed);
        EXPECT_EQ(w->shownIds(), c.shown) << c.typed.toStdString();
    }
}

TEST_F(StaffListWidgetTest, TapsKeepTheSelectionInOrderAcrossSearchesAndReportOnlyAfterTaps)
{
    // Declared before the widget because the callback writes to it by reference.
    QList<QStringList> reported;
    auto w = make({.selectionMode = true,
                   .initialSelectedIds = {u"c"_s, u"a"_s},
                   .onSelectionChanged = [&](const QStringList &ids) { reported << ids; }});
    w->searchField()->setText(u"ben"_s);
    EXPECT_TRUE(reported.isEmpty()) << "a search is no tap";
    tap(*w, u"b"_s);
    w->searchField()->clear();
    tap(*w, u"c"_s);
    // The start is c, a. Tapping b appends it, giving c, a, b; tapping c again removes it, giving
    // a, b.
    EXPECT_EQ(reported, (QList<QStringList>{{u"c"_s, u"a"_s, u"b"_s}, {u"a"_s, u"b"_s}}));
    EXPECT_TRUE(w->isSelected(u"b"_s));

    // A selected person filtered out stays selected, and a live change keeps the selection.
    w->searchField()->setText(u"dee"_s);
    // The new list lacks b altogether, yet b stays selected: the selection does not depend on who
    // is in the list.
    m_live->set({staffMember(u"a"_s, u"Carla Jones"_s, u"Nurse"_s)});
    EXPECT_EQ(w->selectedIds(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(reported.size(), 2);

    // The keyboard acts as a tap on the current row.
    w->searchField()->clear();
    // Only a is left in the list, so row 0 is a, and the space key takes it out of the selection,
    // leaving b.
    w->listView()->setCurrentIndex(w->listView()->model()->index(0, 0));
    QTest::keyClick(w->listView(), Qt::Key_Space);
    EXPECT_EQ(reported.last(), QStringList{u"b"_s});
}

TEST_F(StaffListWidgetTest, BrowseModeWithoutAPageDoesNothingAndWithOneOpensIt)
{
    auto plain = make({});
    tap(*plain, u"a"_s);
    EXPECT_TRUE(plain->selectedIds().isEmpty());

    QString opened;
    auto w = make({.detailBuilder = [&](const EmployeeModel &e) -> QWidget * {
        opened = e.id();
        auto *page = new QLabel(e.name());
        page->setObjectName(u"detailPage"_s);
        return page;
    }});
    tap(*w, u"b"_s);
    EXPECT_EQ(opened, u"b"_s);
    // The builder gives the page no parent, so finding it below the widget's window shows that the
    // widget attached it there. It must still be a window of its own.
    QWidget *page = w->window()->findChild<QLabel *>(u"detailPage"_s);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isWindow());
    page->close();
}

TEST_F(StaffListWidgetTest, AFailedListSaysErrorAndKeepsTheSearchBox)
{
    auto w = make({.selectionMode = true, .initialSelectedIds = {u"a"_s}});
    // The failure comes after make() has already delivered a good list, so the error has to
    // replace rows on show.
    m_live->fail(u"permission denied"_s);
    auto *load = w->findChild<ScreenLoad *>();
    EXPECT_EQ(load->state(), ScreenLoad::State::failed);
    const auto labels = load->errorPage()->findChildren<QLabel *>();
    const bool said = std::any_of(labels.begin(), labels.end(),
                                  [](const QLabel *l) { return l->text() == u"Error: permission denied"_s; });
    EXPECT_TRUE(said);
    EXPECT_TRUE(w->searchField()->isEnabled());
    EXPECT_EQ(w->selectedIds(), QStringList{u"a"_s});
}

} // namespace TAVRIN_UNIT
} // namespace
