// The address field: a plain box without a lookup key, the list under the box, the press on a row that
// keeps the session alive through the focus change, a pick that fills the box and hands over the place,
// and a pick that fails.
#include "app/services/places_autocomplete_service/address_autocomplete_controller.h"
#include "app/ui/widgets/address_autocomplete_field.h"

#include "tests/services/places/fake_places_api.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Drives a shown field with synthetic key, mouse and focus events against a fake places API whose
// calls the tests answer or fail by hand. Typing leads to a lookup call, its answer fills the
// list, and a click on a row makes a details call whose answer or failure settles the pick. The
// fixture and the field share the one fake, so makeField has to run before typeAndList or any look
// at the recorded calls. The first test needs no fake, as it builds its field with the lookup
// switched off.
class AddressFieldTest : public ::testing::Test
{
protected:
    std::unique_ptr<AddressAutocompleteField> makeField()
    {
        m_api = std::make_shared<placestest::FakePlacesApi>();
        auto field = std::make_unique<AddressAutocompleteField>(
            AddressAutocompleteField::Options{.initialValue = u"Old Road"_s, .name = u"addr"_s, .api = m_api});
        // The field has to be shown: a child widget reports isVisible() as true only when its
        // parents are visible too, and the tests wait on that for the list and the note.
        field->resize(400, 300);
        field->show();
        return field;
    }

    /// Types `text`, lets the quiet time pass and answers the lookup with two rows.
    void typeAndList(AddressAutocompleteField &field, const QString &text)
    {
        // Counted before typing, so the wait below ends on a call made for this text and not on
        // one left from an earlier round in the same test.
        const qsizetype before = m_api->calls.size();
        field.lineEdit()->clear();
        QTest::keyClicks(field.lineEdit(), text);
        // ASSERT_TRUE returns without a value, so it can be used here because the helper is void;
        // makeField, which returns the field, could not hold one.
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_api->calls.size() > before; }, 2000));
        m_api->answer(m_api->calls.size() - 1, {placestest::suggestion(u"p1"_s, u"1 Mill Lane"_s, u"Leeds"_s),
                                                placestest::suggestion(u"p2"_s, u"2 Mill Lane"_s, u"Leeds"_s)});
        ASSERT_TRUE(testsupport::waitUntil([&] { return list(field)->isVisible(); }, 2000));
    }

    static QListView *list(AddressAutocompleteField &field)
    {
        return field.findChild<QListView *>(u"addrSuggestions"_s);
    }
    // visualRect gives viewport coordinates, so the point fits events sent to
    // list(field)->viewport(), not to the view itself.
    static QPoint rowCentre(AddressAutocompleteField &field, int row)
    {
        QListView *view = list(field);
        return view->visualRect(view->model()->index(row, 0)).center();
    }

    std::shared_ptr<placestest::FakePlacesApi> m_api;
};

TEST_F(AddressFieldTest, WithoutAKeyTheFieldIsAPlainBoxThatSendsNothing)
{
    AddressAutocompleteField field({.initialValue = u"1 High St"_s, .name = u"addr"_s, .noLookup = true});
    QSignalSpy edited(&field, &AddressAutocompleteField::textEdited);
    EXPECT_EQ(field.text(), u"1 High St"_s);
    EXPECT_EQ(field.autocomplete(), nullptr);
    EXPECT_EQ(field.findChild<QListView *>(), nullptr);
    EXPECT_EQ(field.findChild<QLabel *>(u"addrUnavailable"_s), nullptr);
    QTest::keyClicks(field.lineEdit(), u" Mill"_s);
    // One signal for each typed character: the space and the four letters of "Mill" make 5. The
    // initial text was set before the spy existed.
    EXPECT_EQ(edited.count(), 5);
    EXPECT_EQ(field.text(), u"1 High St Mill"_s);
}

TEST_F(AddressFieldTest, APressOnARowKeepsTheSessionThroughTheFocusChangeAndThePickFillsTheBox)
{
    auto field = makeField();
    QSignalSpy placed(field.get(), &AddressAutocompleteField::placeSelected);
    typeAndList(*field, u"Mill"_s);
    // Taken from the lookup call, to be compared with the details call: a pick must carry on the
    // same session token.
    const QString token = m_api->calls.last()->token;
    EXPECT_EQ(list(*field)->model()->rowCount(), 2);

    // Press and release are sent apart so that the focus loss can be put between them. While the
    // press is held, isSelecting() is true and the two suggestions must outlive the FocusOut, or
    // the release would have no row to pick.
    QTest::mousePress(list(*field)->viewport(), Qt::LeftButton, {}, rowCentre(*field, 1));
    EXPECT_TRUE(field->isSelecting());
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(field->lineEdit(), &out);
    EXPECT_EQ(field->autocomplete()->suggestions().size(), 2) << "the press must not end the session";
    QTest::mouseRelease(list(*field)->viewport(), Qt::LeftButton, {}, rowCentre(*field, 1));

    // Checked without a wait, so the details call must have been made by the time the release
    // returns.
    ASSERT_EQ(m_api->calls.last()->kind, u"details"_s);
    EXPECT_EQ(m_api->calls.last()->text, u"p2"_s);
    EXPECT_EQ(m_api->calls.last()->token, token);
    EXPECT_EQ(field->text(), u"2 Mill Lane, Leeds"_s) << "the description goes in at once";
    // Only the latitude is given, which shows that a place with half its coordinates is handed
    // over as it came, with the longitude still empty.
    m_api->answerDetails(m_api->calls.size() - 1,
                         PlaceDetails{u"p2"_s, u"2 Mill Lane, Leeds LS1 4AB, UK"_s, 53.79, std::nullopt});
    ASSERT_TRUE(testsupport::waitUntil([&] { return placed.count() == 1; }, 2000));
    EXPECT_EQ(field->text(), u"2 Mill Lane, Leeds LS1 4AB, UK"_s);
    const auto place = placed[0][0].value<PlaceDetails>();
    EXPECT_EQ(place.latitude, std::optional<double>(53.79));
    EXPECT_FALSE(place.longitude.has_value());
    EXPECT_FALSE(field->isSelecting());
    EXPECT_FALSE(list(*field)->isVisible());
    // The two calls are the lookup for "Mill" and the details for p2. The description and then the
    // full address were both written into the box without adding a third.
    EXPECT_EQ(m_api->calls.size(), 2) << "text put in by the field starts no lookup";

    // Focus lost without a press ends the session: the list goes.
    typeAndList(*field, u"Quay"_s);
    QApplication::sendEvent(field->lineEdit(), &out);
    EXPECT_FALSE(list(*field)->isVisible());
}

TEST_F(AddressFieldTest, AFailedPickKeepsTheDescriptionAndSaysSuggestionsAreUnavailable)
{
    auto field = makeField();
    QSignalSpy placed(field.get(), &AddressAutocompleteField::placeSelected);
    typeAndList(*field, u"Mill"_s);
    QTest::mouseClick(list(*field)->viewport(), Qt::LeftButton, {}, rowCentre(*field, 0));
    m_api->fail(m_api->calls.size() - 1);
    auto *note = field->findChild<QLabel *>(u"addrUnavailable"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return note->isVisible(); }, 2000));
    EXPECT_EQ(note->text(), u"Address suggestions aren't available right now — you can still type the address."_s);
    // The description went in at the pick, before the details call failed, and the failure neither
    // clears it nor emits placeSelected.
    EXPECT_EQ(field->text(), u"1 Mill Lane, Leeds"_s);
    EXPECT_EQ(placed.count(), 0);
}

} // namespace TAVRIN_UNIT
} // namespace
