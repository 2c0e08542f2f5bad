// The address lookup: the web client against a loopback stub (paths, headers, field mask, body order,
// parsing), and the controller on a hand-fired quiet-time timer (debounce, three characters, sessions
// and their tokens, every kind of late reply, a refusal and the recovery after it).
#include "app/services/places_autocomplete_service/address_autocomplete_controller.h"
#include "app/services/places_autocomplete_service/google_places_api.h"
#include "app/services/places_autocomplete_service/places_autocomplete_service.h"
#include "app/services/app_settings.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/preference_store.h"
#include "platform/stores/protected_store.h"
#include "tests/services/places/fake_places_api.h"
#include "tests/services/rota_api/rota_api_test_support.h"
#include "tests/support/wait_until.h"

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {
using placestest::FakePlacesApi;
using placestest::ManualDebounceTimer;
using rotaapitest::jsonAnswer;

// Checks the exact request and then the filtering of a mixed answer. Eight entries go in and four
// come out, because an entry needs a placePrediction with a non-empty placeId to be kept.
TEST(GooglePlacesApiTest, AutocompleteSendsTheFixedRequestAndKeepsUsablePredictionsInOrder)
{
    rotaapitest::ScriptedHttpServer server;
    // The entries without an id, with an empty id, of the query kind and the bare string must be
    // skipped without spoiling their neighbours. p2 to p4 have ids but lack some of the texts.
    const Json answer = Json::parse(R"({"suggestions": [
        {"placePrediction": {"placeId": "p1", "text": {"text": "10 Downing St, London"},
                             "structuredFormat": {"mainText": {"text": "10 Downing St"}, "secondaryText": {"text": "London"}}}},
        {"placePrediction": {"text": {"text": "no id"}}},
        {"placePrediction": {"placeId": "", "text": {"text": "empty id"}}},
        {"queryPrediction": {"text": {"text": "a query"}}},
        {"placePrediction": {"placeId": "p2", "structuredFormat": {"mainText": {"text": "Mill Lane"}, "secondaryText": {"text": "Leeds"}}}},
        {"placePrediction": {"placeId": "p3", "text": {"text": "Only full"}}},
        {"placePrediction": {"placeId": "p4"}},
        "not an object"]})");
    server.script({jsonAnswer(200, QByteArray::fromStdString(answer.dump()))});
    GooglePlacesApi api(QUrl(server.baseUrl(QString())), u"key-123"_s);

    const QList<PlaceSuggestion> found = rotaapitest::runTask(api.autocomplete(u"10 Down"_s, u"tok-1"_s));
    ASSERT_EQ(server.requests().size(), 1);
    const auto &request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/places:autocomplete");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("X-Goog-Api-Key"), "key-123");
    EXPECT_FALSE(request.hasHeader("X-Goog-FieldMask"));
    // The comparison is on the raw text, so key order and the absence of spaces count: input comes
    // before sessionToken.
    EXPECT_EQ(request.body, R"({"input":"10 Down","sessionToken":"tok-1"})");

    // Missing texts are filled from what is there. p2 has no full text and gets "Mill Lane, Leeds"
    // from its two parts, p3 uses its full text as the main text, and p4 is kept with empty texts.
    const QList<PlaceSuggestion> expected = {
        {u"p1"_s, u"10 Downing St, London"_s, u"10 Downing St"_s, u"London"_s},
        {u"p2"_s, u"Mill Lane, Leeds"_s, u"Mill Lane"_s, u"Leeds"_s},
        {u"p3"_s, u"Only full"_s, u"Only full"_s, QString()},
        {u"p4"_s, QString(), QString(), QString()},
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(found[0].toString(), u"PlaceSuggestion(p1, 10 Downing St, London)"_s);
}

// An answer with status 200 but an unexpected shape counts as no suggestions, while another status
// is thrown with its code and body kept for the caller.
TEST(GooglePlacesApiTest, AnswersOfOtherShapesGiveNoSuggestionsAndRefusalsCarryStatusAndBody)
{
    struct Case
    {
        const char *body;
    };
    // An empty list, a missing list, an object where the list should be, and an array at the top
    // level. A new server per case keeps one script from running into the next.
    for (const Case &c : {Case{R"({"suggestions": []})"}, Case{"{}"}, Case{R"({"suggestions": {}})"}, Case{"[1, 2]"}}) {
        rotaapitest::ScriptedHttpServer server;
        server.script({jsonAnswer(200, c.body)});
        GooglePlacesApi api(QUrl(server.baseUrl(QString())), u"k"_s);
        EXPECT_TRUE(rotaapitest::runTask(api.autocomplete(u"abc"_s, u"t"_s)).isEmpty()) << c.body;
    }
    rotaapitest::ScriptedHttpServer server;
    server.script({jsonAnswer(403, R"({"error": {"status": "PERMISSION_DENIED"}})")});
    GooglePlacesApi api(QUrl(server.baseUrl(QString())), u"secret-key"_s);
    try {
        rotaapitest::runTask(api.autocomplete(u"abc"_s, u"t"_s));
        ADD_FAILURE() << "a 403 was taken as an answer";
    } catch (const PlacesApiException &e) {
        EXPECT_EQ(e.statusCode(), 403);
        EXPECT_EQ(e.body(), uR"({"error": {"status": "PERMISSION_DENIED"}})"_s);
        EXPECT_TRUE(e.toString().startsWith(u"PlacesApiException(403): "_s));
        // The exception's text may be shown or logged, so the key sent with the request must not
        // appear in it.
        EXPECT_FALSE(e.toString().contains(u"secret-key"_s));
    }
}

// Two servers are needed to prove this: the first redirects, and the second would give a valid
// answer if the client followed.
TEST(GooglePlacesApiTest, ARedirectIsAFailureAndTheKeyGoesNowhereElse)
{
    rotaapitest::ScriptedHttpServer elsewhere;
    elsewhere.script({jsonAnswer(200, R"({"suggestions": []})")});
    rotaapitest::ScriptedHttpServer server;
    server.script(
        {rotaapitest::httpAnswer(307, {}, {{"Location", elsewhere.baseUrl(u"/v1/places:autocomplete"_s).toUtf8()}})});
    GooglePlacesApi api(QUrl(server.baseUrl(QString())), u"secret-key"_s);
    try {
        rotaapitest::runTask(api.autocomplete(u"abc"_s, u"t"_s));
        ADD_FAILURE() << "a redirect was followed";
    } catch (const PlacesApiException &e) {
        EXPECT_EQ(e.statusCode(), 307);
    }
    // The status alone would not show whether the second host was contacted. Its empty request
    // list does, and so shows that the key was not sent there.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(GooglePlacesApiTest, DetailsAskForThreeFieldsOfAnEncodedPlaceIdWithTheSessionToken)
{
    rotaapitest::ScriptedHttpServer server;
    // The answers are used in order, one for each of the three placeDetails calls below.
    server.script(
        {jsonAnswer(200, R"({"id": "ChIJ/x y", "formattedAddress": "1 High St, Leeds LS1 1AA, UK",
                                       "location": {"latitude": 53.8}})"),
         jsonAnswer(200, R"({"formattedAddress": "2 Quay", "location": {"latitude": 50, "longitude": -5.25}})"),
         jsonAnswer(200, R"({"formattedAddress": ""})")});
    GooglePlacesApi api(QUrl(server.baseUrl(QString())), u"key-9"_s);

    const auto first = rotaapitest::runTask(api.placeDetails(u"ChIJ/x y"_s, u"tok 1"_s));
    const auto &request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    // The two encodings differ. In the path the slash becomes %2F, so the id stays one segment,
    // and the space becomes %20; in the query the space in "tok 1" becomes a plus sign.
    EXPECT_EQ(request.target, "/v1/places/ChIJ%2Fx%20y?sessionToken=tok+1");
    EXPECT_EQ(request.header("X-Goog-Api-Key"), "key-9");
    EXPECT_EQ(request.header("X-Goog-FieldMask"), "id,formattedAddress,location");
    EXPECT_FALSE(request.hasHeader("Content-Type"));
    EXPECT_TRUE(request.body.isEmpty());
    ASSERT_TRUE(first.has_value());
    // Latitude and longitude are read separately, so a missing longitude is nullopt and the
    // latitude 53.8 is still kept.
    EXPECT_EQ(*first, (PlaceDetails{u"ChIJ/x y"_s, u"1 High St, Leeds LS1 1AA, UK"_s, 53.8, std::nullopt}));

    const auto second = rotaapitest::runTask(api.placeDetails(u"p2"_s, u"t"_s));
    ASSERT_TRUE(second.has_value());
    // This answer has no id, so the id that was asked for takes its place. The whole number 50 is
    // read as 50.0.
    EXPECT_EQ(*second, (PlaceDetails{u"p2"_s, u"2 Quay"_s, 50.0, -5.25}));
    EXPECT_EQ(second->toString(), u"PlaceDetails(p2, 2 Quay)"_s);
    // Details without an address are of no use to the caller, so an empty formattedAddress gives
    // no result at all, not an empty one.
    EXPECT_FALSE(rotaapitest::runTask(api.placeDetails(u"p3"_s, u"t"_s)).has_value());
}

// A wrongly typed field is treated as missing. Only the address is required: an id of 7 falls back
// to "asked", and a latitude given as the text "51" is dropped while longitude 1 beside it becomes
// 1.0.
TEST(GooglePlacesApiTest, DetailsAnswersAreReadWithoutThrowingOnWrongShapes)
{
    struct Case
    {
        const char *json;
        std::optional<PlaceDetails> expected;
    };
    const std::vector<Case> cases = {
        {R"({"formattedAddress": "A", "id": 7})", PlaceDetails{u"asked"_s, u"A"_s, std::nullopt, std::nullopt}},
        {R"({"formattedAddress": "A", "location": "north"})",
         PlaceDetails{u"asked"_s, u"A"_s, std::nullopt, std::nullopt}},
        {R"({"formattedAddress": "A", "location": {"latitude": "51", "longitude": 1}})",
         PlaceDetails{u"asked"_s, u"A"_s, std::nullopt, 1.0}},
        {R"({"formattedAddress": 5})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlaceDetails::fromDetailsJson(Json::parse(c.json), u"asked"_s), c.expected) << c.json;
}

class AddressControllerTest : public ::testing::Test
{
protected:
    // Builds the controller on a fake client and a hand-fired timer, so no test waits for real
    // quiet time. Tokens are numbered from tok-1, which lets a test tell sessions apart. It can be
    // called again within a test to get a fresh controller and an empty call list.
    void SetUp() override
    {
        m_api = std::make_shared<FakePlacesApi>();
        m_timer = std::make_shared<ManualDebounceTimer::State>();
        m_controller = std::make_unique<AddressAutocompleteController>(
            m_api, nullptr, std::make_unique<ManualDebounceTimer>(m_timer),
            [this]() -> QString { return u"tok-"_s + QString::number(++m_tokens); });
        QObject::connect(m_controller.get(), &AddressAutocompleteController::changed, [this] { ++m_notified; });
    }

    // Plays the quiet time running out. The callback is taken out and the slot emptied before it
    // runs, so the timer counts as inactive during the call and a restart made from inside it is
    // not wiped.
    void fire()
    {
        ASSERT_TRUE(m_timer->fire) << "no lookup was pending";
        auto shot = std::move(m_timer->fire);
        m_timer->fire = {};
        shot();
    }
    // Runs the event loop briefly. An answered call resumes from a zero-length timer, so without
    // this wait the controller would not yet have seen the reply.
    static void settle() { QTest::qWait(5); }

    std::shared_ptr<FakePlacesApi> m_api;
    // Shared with the timer the controller owns, so the test can read and fire the pending
    // callback from outside.
    std::shared_ptr<ManualDebounceTimer::State> m_timer;
    std::unique_ptr<AddressAutocompleteController> m_controller;
    int m_tokens = 0;
    // Counts changed signals. A second SetUp() does not reset it, so tests compare it with an
    // earlier reading and not with a fixed number.
    int m_notified = 0;
};

TEST_F(AddressControllerTest, TypingSendsOneLookupForTheLastQueryAfterTheQuietTime)
{
    // Length is measured on the trimmed text. "10 " has three characters but counts as two and
    // shows no loading, while "10 D" counts as four.
    for (const QString &typed : {u"1"_s, u"10"_s, u"10 "_s, u"10 D"_s}) {
        m_controller->onQueryChanged(typed);
        EXPECT_EQ(m_controller->loading(), typed.trimmed().size() >= 3) << typed.toStdString();
    }
    EXPECT_EQ(m_timer->lastMs, 300);
    EXPECT_EQ(m_controller->query(), u"10 D"_s);
    // Four keystrokes have sent nothing so far; a request leaves only when the timer fires, and
    // then only for the last text.
    EXPECT_TRUE(m_api->calls.isEmpty());
    fire();
    ASSERT_EQ(m_api->calls.size(), 1);
    EXPECT_EQ(m_api->calls[0]->text, u"10 D"_s);
    EXPECT_EQ(m_api->calls[0]->token, u"tok-1"_s);
    m_api->answer(0, {placestest::suggestion(u"p1"_s, u"10 Downing St"_s)});
    settle();
    EXPECT_EQ(m_controller->suggestions().size(), 1);
    EXPECT_FALSE(m_controller->loading());
    EXPECT_FALSE(m_controller->unavailable());

    // Two letters inside spaces send nothing and clear the list; once cleared, another short text is silent.
    m_controller->onQueryChanged(u"  ab  "_s);
    EXPECT_TRUE(m_controller->suggestions().isEmpty());
    // The short text must also leave no lookup pending, or an old query could still be sent after
    // the list was cleared.
    EXPECT_FALSE(m_timer->fire);
    const int before = m_notified;
    m_controller->onQueryChanged(u"a"_s);
    EXPECT_EQ(m_notified, before);
    EXPECT_EQ(m_api->calls.size(), 1);
}

// A reply is late when something else has happened since its request. Each case does one such
// thing while call 0 is still unanswered, then lets the answer arrive.
TEST_F(AddressControllerTest, LateRepliesChangeNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(AddressAutocompleteController &)> after;
    };
    const std::vector<Case> cases = {
        {"the query changed again", [](AddressAutocompleteController &c) { c.onQueryChanged(u"Mill La"_s); }},
        {"a pick", [](AddressAutocompleteController &c) { c.select(placestest::suggestion(u"x"_s, u"X"_s)); }},
        {"the text was cut below three", [](AddressAutocompleteController &c) { c.onQueryChanged(u"Mi"_s); }},
        {"focus was lost", [](AddressAutocompleteController &c) { c.endSession(); }},
        {"disposal", [](AddressAutocompleteController &c) { c.dispose(); }},
    };
    for (const Case &c : cases) {
        // Gives each case its own controller and fake client, so the lookup under test is call 0
        // every time.
        SetUp();
        m_controller->onQueryChanged(u"Mill"_s);
        fire();
        c.after(*m_controller);
        // The state is read after the action and before the answer. The action may itself clear
        // the list or notify, and only changes caused by the late reply should count.
        const QList<PlaceSuggestion> shownBefore = m_controller->suggestions();
        const bool loadingBefore = m_controller->loading();
        const int notifiedBefore = m_notified;
        m_api->answer(0, {placestest::suggestion(u"late"_s, u"Late Road"_s)});
        settle();
        EXPECT_EQ(m_controller->suggestions(), shownBefore) << c.name;
        EXPECT_EQ(m_controller->loading(), loadingBefore) << c.name;
        EXPECT_EQ(m_notified, notifiedBefore) << c.name;
    }
}

TEST_F(AddressControllerTest, ARefusalMarksTheLookupUnavailableUntilTheNextAnswer)
{
    m_controller->onQueryChanged(u"Quay"_s);
    fire();
    // The fake turns this into a 403 exception inside autocomplete, which the controller must
    // catch and show as a state.
    m_api->fail(0);
    settle();
    EXPECT_TRUE(m_controller->unavailable());
    EXPECT_TRUE(m_controller->suggestions().isEmpty());
    EXPECT_FALSE(m_controller->loading());

    m_controller->onQueryChanged(u"Quay S"_s);
    EXPECT_FALSE(m_controller->unavailable()) << "a new keystroke tries again";
    fire();
    // An empty list is still a successful answer: it leaves no suggestions but does not mark the
    // lookup unavailable.
    m_api->answer(1, {});
    settle();
    EXPECT_FALSE(m_controller->unavailable());
    EXPECT_TRUE(m_controller->suggestions().isEmpty());
}

// Follows the token through two lookups, a pick and its details request, which together form one
// session. A pick and a loss of focus both end the session, and the next lookup then makes a new
// token.
TEST_F(AddressControllerTest, OneTokenSpansASessionAndItsDetailsThenANewSessionGetsANewOne)
{
    m_controller->onQueryChanged(u"High"_s);
    fire();
    m_controller->onQueryChanged(u"High St"_s);
    fire();
    // Call 0 is left unanswered on purpose. Only the newer lookup replies, and its suggestion is
    // the one picked below.
    m_api->answer(1, {placestest::suggestion(u"p9"_s, u"High St"_s)});
    settle();
    bool done = false;
    std::optional<PlaceDetails> picked;
    // The coroutine reads its captures through this lambda object, so the lambda is kept in a
    // named variable that outlives the wait.
    auto run = [&]() -> QCoro::Task<void> {
        picked = co_await m_controller->select(m_controller->suggestions().at(0));
        done = true;
    };
    auto task = run();
    // The task starts running at once and stops at the unanswered details call. The list is
    // therefore already cleared before the details arrive.
    EXPECT_TRUE(m_controller->suggestions().isEmpty());
    ASSERT_EQ(m_api->calls.size(), 3);
    EXPECT_EQ(m_api->calls[2]->kind, u"details"_s);
    EXPECT_EQ(m_api->calls[2]->text, u"p9"_s);
    for (const auto &call : m_api->calls)
        EXPECT_EQ(call->token, u"tok-1"_s);
    m_api->answerDetails(2, PlaceDetails{u"p9"_s, u"9 High St"_s, 1.0, 2.0});
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 1000));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->formattedAddress, u"9 High St"_s);

    // The pick closed the first session, so this lookup must carry tok-2 although the controller
    // is the same.
    m_controller->onQueryChanged(u"Low Rd"_s);
    fire();
    EXPECT_EQ(m_api->calls.last()->token, u"tok-2"_s);
    // Losing focus ends that session too.
    m_controller->endSession();
    m_controller->onQueryChanged(u"Low Road"_s);
    fire();
    EXPECT_EQ(m_api->calls.last()->token, u"tok-3"_s);
}

TEST_F(AddressControllerTest, AFailedPickGivesNothingAndMarksTheLookupUnavailable)
{
    // Starts with a value, so that finding it empty at the end proves the failed pick really
    // returned nothing.
    std::optional<PlaceDetails> picked = PlaceDetails{};
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        picked = co_await m_controller->select(placestest::suggestion(u"p1"_s, u"A Road"_s));
        done = true;
    };
    auto task = run();
    EXPECT_EQ(m_api->calls.last()->token, u"tok-1"_s) << "a pick outside a session makes its own token";
    // For a details call the fake throws a timeout error and not the 403 used for lookups.
    // select() must turn it into an empty result, or the awaiting coroutine would never set done.
    m_api->fail(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 1000));
    EXPECT_FALSE(picked.has_value());
    EXPECT_TRUE(m_controller->unavailable());
}

// Covers three states of the service: no key, a key found in the settings file and moved, and a
// key present with an unusable base address.
TEST(PlacesAutocompleteServiceTest, AKeyInTheSettingsFileMovesToTheProtectedStore)
{
    // The stores are process-wide, so the test installs empty in-memory ones first and takes them
    // out at the end to keep its key away from other tests.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
    PlacesAutocompleteService service;
    rotaapitest::runVoidTask(service.load());
    EXPECT_FALSE(service.isConfigured());
    EXPECT_EQ(service.makeApi(), nullptr);

    // The spaces around the key are there to be trimmed: "  key-from-file " must be stored as
    // "key-from-file".
    AppSettings::placesApiKeyToMove.set(u"  key-from-file "_s);
    rotaapitest::runVoidTask(service.load());
    EXPECT_TRUE(service.isConfigured());
    EXPECT_FALSE(AppSettings::placesApiKeyToMove.stored().has_value()) << "the clear copy is gone";
    // Reads the protected store directly, because isConfigured() alone would not show where the
    // key was put.
    const auto stored = rotaapitest::runTask(
        ProtectedStore::instance().read(QString::fromUtf16(PlacesAutocompleteService::protectedKey)));
    EXPECT_EQ(stored, std::optional<QString>(u"key-from-file"_s));
    EXPECT_NE(service.makeApi(), nullptr);
    // The new address takes effect without another load(). The key is still in place, yet no
    // client is made for an address that is not a valid URL.
    AppSettings::placesBaseUrl.set(u"not a url"_s);
    EXPECT_EQ(service.makeApi(), nullptr);
    PreferenceStore::install(nullptr);
    ProtectedStore::install(nullptr);
}

} // namespace TAVRIN_UNIT
} // namespace
