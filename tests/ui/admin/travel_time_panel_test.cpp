// The travel-time check under the admin settings over the program's own back end: the default minutes,
// the pair dialog's refusals, and pairs added, edited (a change of clients replaces the old pair) and
// removed, each followed by the server's fresh list.
#include "app/models/service_user_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/ui/screens/admin/travel_time_panel.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "platform/cloud/document_store.h"
#include "tests/support/record_builders.h"
#include "tests/ui/admin/admin_settings_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Runs the travel-time panel against the fixture's back end. Tests that need clients store them
// first with addClient, then showPanel mounts a panel and returns once its settings have arrived.
// From there pickPair fills in a pair dialog that is already open, waitIdle lets a save finish,
// and storedPairs asks the server directly, so a result can be checked apart from the list the
// panel holds.
class TravelTimePanelTest : public admintest::AdminSettingsFixture
{
protected:
    void addClient(const QString &id, const QString &name)
    {
        run(DocumentStore::instance().setDocument(
            FirestoreService::instance().orgCollection(u"service_users"_s).child(id),
            testsupport::client(id, name).toMap()));
    }
    TravelTimePanel *showPanel()
    {
        auto *panel = new TravelTimePanel(source);
        scope->setScreen(panel);
        host->show();
        // An EXPECT, because gtest's ASSERT macros need a function returning void. After a timeout
        // the caller still gets the panel, only without settings.
        EXPECT_TRUE(testsupport::waitUntil([&] { return panel->settings().has_value(); }, 10000));
        return panel;
    }
    static void waitIdle(TravelTimePanel *panel)
    {
        // Queued events run first so that work a key press has merely posted can mark the panel
        // busy. Otherwise the wait below could see an idle panel before the save had begun.
        QCoreApplication::processEvents();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isBusy(); }, 10000));
    }
    /// Opens the pair dialog (with "Add pair" or a row's edit button), picks and saves.
    void pickPair(QDialog *dialog, const QString &from, const QString &to, const QString &minutes)
    {
        auto *a = dialog->findChild<QComboBox *>(u"travel-time-site-a"_s);
        auto *b = dialog->findChild<QComboBox *>(u"travel-time-site-b"_s);
        // An empty name leaves the choice as the dialog opened it. A name that is not listed makes
        // findText return -1, which clears the choice instead of picking a wrong client.
        if (!from.isEmpty())
            a->setCurrentIndex(a->findText(from));
        if (!to.isEmpty())
            b->setCurrentIndex(b->findText(to));
        auto *field = dialog->findChild<QLineEdit *>(u"travel-time-minutes"_s);
        // An edited pair opens with its old minutes, so the text is selected and deleted before
        // typing; otherwise new digits would join the old ones. Empty minutes then leave the field
        // blank.
        field->selectAll();
        field->del();
        QTest::keyClicks(field, minutes);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"travelTimePairSave"_s), Qt::LeftButton);
    }
    QList<SiteTravelTime> storedPairs() { return run(RotaApiOrganisation::instance().getSiteTravelTimes()); }
};

// Checks the rule twice: first through the static checkPair, which needs no panel, then through
// the dialog, where the same message has to appear in the bar and the dialog has to stay open.
TEST_F(TravelTimePanelTest, ThePairDialogRefusesAnIncompleteOrSameClientPair)
{
    struct Case
    {
        // nullopt stands for a choice where no client has been picked.
        std::optional<QString> a, b;
        QString minutes, message;
    };
    const QString incomplete = u"Pick two clients and enter a travel time above zero."_s;
    // Each of the first four cases lacks one thing or more: both clients, minutes above zero, any
    // minutes, or the second client. The last is complete but names s1 twice, so it gets the other
    // message.
    for (const Case &c :
         {Case{std::nullopt, std::nullopt, u"10"_s, incomplete}, Case{u"s1"_s, u"s2"_s, u"0"_s, incomplete},
          Case{u"s1"_s, u"s2"_s, QString(), incomplete}, Case{u"s1"_s, std::nullopt, u"5"_s, incomplete},
          Case{u"s1"_s, u"s1"_s, u"5"_s, u"Pick two different clients."_s}}) {
        SCOPED_TRACE(c.message.toStdString() + " " + c.minutes.toStdString());
        const auto checked = TravelTimePanel::checkPair({c.a, c.b, c.minutes});
        // The result holds either the refusal text or the finished pair. This must stop the test
        // on the wrong kind, since std::get would throw.
        ASSERT_TRUE(std::holds_alternative<QString>(checked));
        EXPECT_EQ(std::get<QString>(checked), c.message);
    }
    // Spaces around the number are accepted: " 25 " gives 25 minutes.
    const auto ok = TravelTimePanel::checkPair({u"s1"_s, u"s2"_s, u" 25 "_s});
    ASSERT_TRUE(std::holds_alternative<SiteTravelTime>(ok));
    EXPECT_EQ(std::get<SiteTravelTime>(ok).travelMinutes, 25);

    // Without clients the choices are empty and "Save" says what is missing.
    TravelTimePanel *panel = showPanel();
    QTest::mouseClick(panel->findChild<QPushButton *>(u"travel-time-add-pair"_s), Qt::LeftButton);
    QDialog *dialog = dialogNamed(u"travelTimePairDialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QComboBox *>(u"travel-time-site-a"_s)->count(), 0);
    // The minutes are valid here, so the missing clients alone cause the refusal.
    pickPair(dialog, {}, {}, u"10"_s);
    EXPECT_EQ(barOver(dialog), incomplete);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(TravelTimePanelTest, TheDefaultMinutesTakeZeroTo1440AndAnEmptyFieldClearsThem)
{
    TravelTimePanel *panel = showPanel();
    auto *field = panel->findChild<QLineEdit *>(u"travel-time-default-minutes"_s);
    // Replaces the whole text and commits it with Return, as a user would, then waits until the
    // panel is idle so that the next check sees the outcome.
    const auto commit = [&](const QString &text) {
        field->setFocus();
        field->selectAll();
        field->del();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        waitIdle(panel);
    };
    // Zero is a stored value of its own, distinct from the nullopt that an emptied field leaves at
    // the end of this test.
    commit(u"0"_s);
    EXPECT_EQ(run(RotaApiOrganisation::instance().getTravelTimeSettings()).defaultTravelTimeMinutes, 0);
    // One above the upper bound, one below the lower bound, and a word. After each refusal the
    // field goes back to the 0 committed before.
    for (const QString &bad : {u"1441"_s, u"-1"_s, u"soon"_s}) {
        SCOPED_TRACE(bad.toStdString());
        commit(bad);
        EXPECT_EQ(barOver(panel), u"Enter a whole number of minutes between 0 and 1440."_s);
        EXPECT_EQ(field->text(), u"0"_s);
    }
    commit(QString());
    EXPECT_EQ(run(RotaApiOrganisation::instance().getTravelTimeSettings()).defaultTravelTimeMinutes, std::nullopt);
}

TEST_F(TravelTimePanelTest, PairsAreAddedEditedAndRemovedAndAChangeOfClientsReplacesTheOldPair)
{
    addClient(u"c1"_s, u"Alma"_s);
    addClient(u"c2"_s, u"Bert"_s);
    addClient(u"c3"_s, u"Cora"_s);
    TravelTimePanel *panel = showPanel();
    EXPECT_TRUE(panel->findChild<QWidget *>(u"travel-time-no-pairs"_s)->isVisibleTo(panel));

    QTest::mouseClick(panel->findChild<QPushButton *>(u"travel-time-add-pair"_s), Qt::LeftButton);
    QDialog *dialog = dialogNamed(u"travelTimePairDialog"_s);
    ASSERT_NE(dialog, nullptr);
    pickPair(dialog, u"Alma"_s, u"Bert"_s, u"15"_s);
    // Waits for the list and for the panel to be idle, because the next step opens another dialog
    // from a row of that list.
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->pairs().size() == 1 && !panel->isBusy(); }, 10000));
    // Kept as a copy, since its id is compared after the panel's list has been replaced.
    const SiteTravelTime first = panel->pairs().front();
    // The server keeps a pair in an order of its own.
    EXPECT_TRUE(panel->pairTitle(first) == u"Alma \u2194 Bert"_s || panel->pairTitle(first) == u"Bert \u2194 Alma"_s)
        << panel->pairTitle(first).toStdString();
    auto *list = panel->findChild<QListView *>(u"travel-time-pairs"_s);
    // The row shows the two clients' names, never the pair's record id.
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), panel->pairTitle(first));
    EXPECT_EQ(list->model()->index(0, 0).data(TileRoles::subtitle).toString(), u"15 minutes"_s);

    // Edit: Bert becomes Cora; the Alma-Bert pair goes once Alma-Cora is stored.
    const QModelIndex row = list->model()->index(0, 0);
    // The row's buttons are painted by the delegate and are not widgets, so their place comes from
    // its layout. The rectangles count from the row's corner, hence the added topLeft. The remove
    // click further down reuses both values, which relies on the replacement pair being the only
    // row and lying in the same place.
    const QRect rect = list->visualRect(row);
    QStyleOptionViewItem option;
    option.rect = rect;
    const auto geometry = qobject_cast<TileRowDelegate *>(list->itemDelegate())->layout(option, row, rect.width());
    // Button 0 edits and button 1 removes; the clicks below depend on that order.
    ASSERT_EQ(geometry.buttons.size(), 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.topLeft() + geometry.buttons.at(0).center());
    dialog = dialogNamed(u"travelTimePairDialog"_s);
    ASSERT_NE(dialog, nullptr);
    const QStringList opened{dialog->findChild<QComboBox *>(u"travel-time-site-a"_s)->currentText(),
                             dialog->findChild<QComboBox *>(u"travel-time-site-b"_s)->currentText()};
    EXPECT_TRUE(opened == (QStringList{u"Alma"_s, u"Bert"_s}) || opened == (QStringList{u"Bert"_s, u"Alma"_s}));
    // Both choices are set, so the result is the same whichever of the two clients the dialog
    // opened with first.
    pickPair(dialog, u"Alma"_s, u"Cora"_s, u"20"_s);
    // A count of one is already true before the save, so the changed id is what shows that the new
    // pair has taken the old one's place.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !panel->isBusy() && panel->pairs().size() == 1 && panel->pairs().front().id != first.id; },
        10000));
    // Read from the server: a single stored pair proves that Alma-Bert was deleted there and not
    // just dropped from the view.
    const QList<SiteTravelTime> stored = storedPairs();
    ASSERT_EQ(stored.size(), 1);
    const QString title = panel->pairTitle(stored.front());
    EXPECT_TRUE(title == u"Alma \u2194 Cora"_s || title == u"Cora \u2194 Alma"_s) << title.toStdString();
    EXPECT_EQ(stored.front().travelMinutes, 20);

    // Remove: at once, without asking.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.topLeft() + geometry.buttons.at(1).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isBusy() && panel->pairs().isEmpty(); }, 10000));
    EXPECT_TRUE(storedPairs().isEmpty());
}

} // namespace TAVRIN_UNIT
} // namespace
