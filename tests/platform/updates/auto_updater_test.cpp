// The update feed: reading appcasts, ordering versions, and a check against a loopback feed.
#include "platform/updates/auto_updater.h"

#include "tests/platform/cloud/scripted_http_server.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Wraps the items in a complete feed. The sparkle prefix has to be declared on the root element,
// or the prefixed names inside the items would be undefined for a namespace-aware parser.
QByteArray updaterFeed(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Tavrin</title>"
           + items + "</channel></rss>";
}

TEST(Appcast, ReadsItemsFromElementsAndEnclosures)
{
    // The three items cover the two ways a release states its version, as child elements or as
    // attributes of the enclosure, and an item with neither. The last one is skipped without
    // spoiling the rest, so two releases come out.
    const auto releases = parseAppcast(updaterFeed(
        "<item><title>2.0.6</title><link>https://example.org/2.0.6</link>"
        "<sparkle:version>58</sparkle:version><sparkle:shortVersionString>2.0.6</sparkle:shortVersionString></item>"
        "<item><title>2.1.0</title>"
        "<enclosure url=\"https://example.org/tavrin-2.1.0.msi\" sparkle:version=\"61\""
        " sparkle:shortVersionString=\"2.1.0\" length=\"1\" type=\"application/octet-stream\"/></item>"
        "<item><title>no version</title><link>https://example.org/none</link></item>"));
    ASSERT_TRUE(releases);
    ASSERT_EQ(releases->size(), 2);
    EXPECT_EQ(releases->at(0).version, u"58"_s);
    EXPECT_EQ(releases->at(0).displayVersion, u"2.0.6"_s);
    EXPECT_EQ(releases->at(0).pageUrl, QUrl(u"https://example.org/2.0.6"_s));
    EXPECT_EQ(releases->at(1).version, u"61"_s);
    // This item has no link element, so the address of its enclosure serves as the page.
    EXPECT_EQ(releases->at(1).pageUrl, QUrl(u"https://example.org/tavrin-2.1.0.msi"_s));
}

TEST(Appcast, RefusesWhatIsNotAnAppcast)
{
    // Three kinds of refusal: well-formed markup with another root element, a feed cut off before
    // its end tags, and no input at all.
    EXPECT_FALSE(parseAppcast("<html><body>Not found</body></html>"));
    EXPECT_FALSE(parseAppcast("<rss><channel><item>"));
    EXPECT_FALSE(parseAppcast(""));
    // A proper feed without items is a valid answer, so the result is an empty list and not a
    // failure.
    const auto empty = parseAppcast(updaterFeed(""));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(Appcast, VersionOrder)
{
    struct Case
    {
        const char *candidate;
        const char *current;
        bool newer;
    };
    // Parts are compared as numbers: as text, "9" would sort after "57" and "2.0.9" after
    // "2.0.10". Missing parts count as zero, so "2.0" equals "2.0.0" and is not newer. A letter
    // suffix still orders two otherwise equal versions.
    const Case cases[] = {
        {"58", "57", true},     {"57", "57", false},       {"9", "57", false},
        {"100", "57", true},    {"2.0.10", "2.0.9", true}, {"2.0", "2.0.0", false},
        {"2.1", "2.0.9", true}, {"2.0.5", "2.0.5", false}, {"2.0.5b", "2.0.5a", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.candidate), QString::fromLatin1(c.current)), c.newer)
            << c.candidate << " vs " << c.current;
}

TEST(AutoUpdater, AnnouncesOnlyTheNewestNewerRelease)
{
    cloudtest::ScriptedHttpServer feed;
    AutoUpdater updater(u"57"_s);
    updater.setFeedUrl(feed.baseUrl().resolved(QUrl(u"/downloads/tavrin/appcast.xml"_s)));
    // The spy has to be attached before the check runs, since a signal emitted earlier would not
    // be recorded.
    QSignalSpy announced(&updater, &AutoUpdater::updateAvailable);

    // Against the current 57, 56 is older, while 58 and 59 are both newer. The newest stands in
    // the middle, so taking the first or the last item would give the wrong release.
    feed.enqueue(cloudtest::ScriptedResponse::text(
        200,
        updaterFeed("<item><sparkle:version>56</sparkle:version></item>"
                    "<item><sparkle:version>59</sparkle:version><link>https://example.org/59</link></item>"
                    "<item><sparkle:version>58</sparkle:version></item>"),
        "application/rss+xml"));
    const auto found = testsupport::runTask(updater.checkInBackground());
    EXPECT_EQ(feed.last().target, "/downloads/tavrin/appcast.xml");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, u"59"_s);
    // Two releases are newer, yet one signal is expected.
    ASSERT_EQ(announced.size(), 1);

    // The same version as the running one is no update: the result is empty and the signal count
    // stays at one.
    feed.enqueue(cloudtest::ScriptedResponse::text(
        200, updaterFeed("<item><sparkle:version>57</sparkle:version></item>"), "application/rss+xml"));
    EXPECT_FALSE(testsupport::runTask(updater.checkInBackground()));
    EXPECT_EQ(announced.size(), 1);
}

TEST(AutoUpdater, FailuresAreErrorsOfTheCheckOnly)
{
    cloudtest::ScriptedHttpServer feed;
    AutoUpdater updater(u"57"_s);
    EXPECT_THROW(testsupport::runTask(updater.checkInBackground()), std::runtime_error); // no address
    updater.setFeedUrl(QUrl(u"file:///etc/passwd"_s));
    EXPECT_THROW(testsupport::runTask(updater.checkInBackground()), std::runtime_error); // not a web address
    updater.setFeedUrl(feed.baseUrl().resolved(QUrl(u"/appcast.xml"_s)));
    feed.enqueue(cloudtest::ScriptedResponse::text(404, "gone"));
    EXPECT_THROW(testsupport::runTask(updater.checkInBackground()), std::runtime_error);
    // The answer has status 200 and its markup is well formed, so only the check of the feed's
    // structure can refuse it.
    feed.enqueue(cloudtest::ScriptedResponse::text(200, "<html>captive portal</html>", "text/html"));
    EXPECT_THROW(testsupport::runTask(updater.checkInBackground()), std::runtime_error);
}

} // namespace TAVRIN_UNIT
} // namespace
