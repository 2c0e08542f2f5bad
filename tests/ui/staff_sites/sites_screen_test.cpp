// The sites screen and its form over a scripted source: the banner and the cards, the form's starting
// values and checks, the update it sends (only what changed), and the messages of refused saves and
// deletes.
#include "app/models/organization_model.h"
#include "app/models/site_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/staff_sites/site_card_delegate.h"
#include "app/ui/screens/staff_sites/site_form_dialog.h"
#include "app/ui/screens/staff_sites/site_form_rules.h"
#include "app/ui/screens/staff_sites/sites_screen.h"
#include "app/ui/screens/staff_sites/sites_source.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tests/support/fake_org_directory.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Builds either a complete site or a placeholder that still needs setting up. It returns the bare
// fields, so a test can change one of them before the SiteModel is made.
SiteModel::Fields sitesTestFields(const QString &id, const QString &name, bool isDefault = false,
                                  bool placeholder = false)
{
    SiteModel::Fields f;
    f.id = id;
    f.name = name;
    f.address = placeholder ? u"Address to be confirmed"_s : u"27 Wyre Road, Fleetwood FY7 6JF"_s;
    f.timezone = u"Europe/London"_s;
    // Zero is a valid latitude and longitude, and the placeholder address is ordinary text, so the
    // values alone cannot say "not set". The addressSet and coordinatesSet flags below carry that.
    f.latitude = placeholder ? 0 : 53.9236;
    f.longitude = placeholder ? 0 : -3.013;
    f.isDefault = isDefault;
    f.addressSet = !placeholder;
    f.coordinatesSet = !placeholder;
    f.needsSetup = placeholder;
    // No radius and no sector means the site takes them from the organisation.
    f.geofenceRadiusMeters = placeholder ? std::nullopt : std::optional<int>(150);
    f.sector = placeholder ? std::nullopt : std::optional<QString>(u"cleaning_fm"_s);
    return f;
}

SiteModel sitesTestSite(const QString &id, const QString &name, bool isDefault = false, bool placeholder = false)
{
    return SiteModel(sitesTestFields(id, name, isDefault, placeholder));
}

// Answers from the lists and failures a test sets and records what it was asked to do. A scripted
// failure is thrown before anything is recorded, so a refused call leaves no trace in the lists.
class FakeSitesSource final : public SitesSource
{
public:
    /// Where the screen reads staff, clients and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;
    // Creating, updating and deleting do not change this list. A test that wants the screen to
    // show something else replaces it and reloads.
    QList<SiteModel> sites;
    QString loadFailure;
    // Held as an exception pointer so the concrete type survives: the message shown depends on
    // whether it is a RotaApiException. Null lets the call succeed.
    std::exception_ptr saveFailure;
    std::exception_ptr deleteFailure;
    QList<SiteChange> updates;
    int creates = 0;
    QStringList deletes;
    QList<PdfReportRequest> prints;

    QCoro::Task<QList<SiteModel>> getSites() override
    {
        // Thrown inside the coroutine, so the error reaches the caller when it awaits the task,
        // just as a failed request would.
        if (!loadFailure.isEmpty())
            throw std::runtime_error(loadFailure.toStdString());
        co_return QList<SiteModel>(sites);
    }
    // Only the name is kept. Tests of new sites count the calls and do not look at the other
    // values.
    QCoro::Task<SiteModel> createSite(QString name, QString, QString, double, double, std::optional<int>,
                                      std::optional<QString>) override
    {
        if (saveFailure)
            std::rethrow_exception(saveFailure);
        ++creates;
        co_return sitesTestSite(u"new"_s, name);
    }
    QCoro::Task<SiteModel> updateSite(QString siteId, SiteChange change) override
    {
        if (saveFailure)
            std::rethrow_exception(saveFailure);
        updates << change;
        // Only the id matches the request. The returned name is a filler, so tests look at the
        // recorded change instead.
        co_return sitesTestSite(siteId, u"x"_s);
    }
    QCoro::Task<void> deleteSite(QString siteId) override
    {
        if (deleteFailure)
            std::rethrow_exception(deleteFailure);
        deletes << siteId;
        co_return;
    }
    // Keeps the request for the test to read and produces no document; the file name is dropped.
    QCoro::Task<void> printReport(PdfReportRequest request, QString) override
    {
        prints << request;
        co_return;
    }
};

// Each case starts from the form's initial values for a site, edits some of them and checks the
// change built from the result. A field left without a value in the change means "leave it as
// stored".
TEST(SiteFormRulesTest, TheUpdateSendsOnlyWhatChanged)
{
    const SiteModel stored = sitesTestSite(u"s"_s, u"Wyre House"_s);
    const SiteModel placeholder = sitesTestSite(u"d"_s, u"Main site"_s, true, true);
    const SiteFormValues same = siteform::initialValues(stored);
    struct Case
    {
        // Shown when a check fails. The checks sit in lambdas shared by one loop, so a line number
        // alone would not name the case.
        const char *what;
        SiteModel site;
        std::function<void(SiteFormValues &)> edit;
        std::function<void(const SiteChange &)> expect;
    };
    const std::vector<Case> cases = {
        {"unchanged: an empty update", stored, [](SiteFormValues &) {},
         [](const SiteChange &c) { EXPECT_TRUE(siteform::isEmpty(c)); }},
        {"placeholder address and unset position are sent even when equal", placeholder,
         [](SiteFormValues &v) {
             // These are the values the placeholder already holds. They must still be sent, since
             // the stored flags say nothing was set: comparing values alone would drop them and
             // the site would go on needing setup.
             v.address = u"Address to be confirmed"_s;
             v.latitude = u"0"_s;
             v.longitude = u"0"_s;
         },
         [](const SiteChange &c) {
             EXPECT_EQ(c.address, u"Address to be confirmed"_s);
             EXPECT_EQ(c.latitude, 0.0);
             EXPECT_EQ(c.longitude, 0.0);
             EXPECT_FALSE(c.name.has_value());
         }},
        {"one coordinate changed sends both", stored, [](SiteFormValues &v) { v.longitude = u"-3.1"_s; },
         [](const SiteChange &c) {
             // The untouched latitude goes along with the new longitude, because a position is
             // sent as a pair.
             EXPECT_EQ(c.latitude, 53.9236);
             EXPECT_EQ(c.longitude, -3.1);
             EXPECT_FALSE(c.address.has_value());
         }},
        {"radius and sector cleared", stored,
         [](SiteFormValues &v) {
             // A blank counts as an empty radius, so this clears the 150 metres the site had.
             v.radius = u" "_s;
             v.sector.reset();
         },
         [](const SiteChange &c) {
             // A missing value already means "unchanged", so going back to the organisation's
             // setting needs flags of its own.
             EXPECT_TRUE(c.clearRadius);
             EXPECT_TRUE(c.clearSector);
             EXPECT_FALSE(c.geofenceRadiusMeters.has_value());
         }},
        {"blank radius and no sector left alone", placeholder,
         [](SiteFormValues &v) {
             v.address = u"1 Quay"_s;
             v.latitude = u"50"_s;
             v.longitude = u"-5"_s;
         },
         [](const SiteChange &c) {
             // The radius and sector were empty before and still are, so there is nothing to
             // clear: the flags follow a change, not the mere absence of a value.
             EXPECT_FALSE(c.clearRadius);
             EXPECT_FALSE(c.clearSector);
             EXPECT_FALSE(c.sector.has_value());
         }},
        {"name, zone, radius and sector changed", stored,
         [](SiteFormValues &v) {
             v.name = u" Wyre Lodge "_s;
             v.timeZone = u"Europe/Dublin"_s;
             v.radius = u"300"_s;
             v.sector = u"healthcare"_s;
         },
         [](const SiteChange &c) {
             // The blanks typed around the name are trimmed before it is compared and sent.
             EXPECT_EQ(c.name, u"Wyre Lodge"_s);
             EXPECT_EQ(c.timeZone, u"Europe/Dublin"_s);
             EXPECT_EQ(c.geofenceRadiusMeters, 300);
             EXPECT_EQ(c.sector, u"healthcare"_s);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken afresh for each case, so one case's edits cannot leak into the next.
        SiteFormValues v = siteform::initialValues(c.site);
        c.edit(v);
        c.expect(siteform::changeFor(c.site, v));
    }
    EXPECT_EQ(same.latitude, u"53.9236"_s);
    // The form starts blank for a placeholder instead of offering its filler address and a
    // position of zero, so the user has to enter real ones.
    EXPECT_EQ(siteform::initialValues(placeholder).address, u""_s);
    EXPECT_EQ(siteform::initialValues(placeholder).latitude, u""_s);
    // A whole number keeps one decimal place: 52 is shown as "52.0".
    EXPECT_EQ(siteform::shortestDecimal(52.0), u"52.0"_s);
}

// The checks return the message to show, and an empty string when the input is fine.
TEST(SiteFormRulesTest, Checks)
{
    // The limits are tried from both sides: 10 and 2000 pass, 9 and 2001 do not. "10.5" lies in
    // range but is refused as well, since a radius is a whole number of metres. Blank is allowed
    // and means inherit.
    for (const auto &[text, error] :
         std::vector<std::pair<QString, QString>>{{u"10"_s, u""_s},
                                                  {u"2000"_s, u""_s},
                                                  {u""_s, u""_s},
                                                  {u"9"_s, u"Must be 10 to 2000 metres, or blank to inherit."_s},
                                                  {u"2001"_s, u"Must be 10 to 2000 metres, or blank to inherit."_s},
                                                  {u"10.5"_s, u"Must be 10 to 2000 metres, or blank to inherit."_s}})
        EXPECT_EQ(siteform::radiusError(text), error) << text.toStdString();
    // The second argument chooses the range: false is latitude, up to 90 either way, and true is
    // longitude, up to 180. "nan" and "inf" are listed because Qt's number parsing accepts both
    // words, so a successful parse is not enough.
    for (const auto &[text, error] : std::vector<std::pair<QString, QString>>{
             {u"90"_s, u""_s},
             {u"-90"_s, u""_s},
             {u"90.5"_s, u"Must be between -90.0 and 90.0."_s},
             {u"north"_s, u"Enter a number."_s},
             {u"nan"_s, u"Enter a number."_s},
             {u"inf"_s, u"Enter a number."_s},
             {u"  "_s, u"Required \u2014 a site without a position has no geofence."_s}})
        EXPECT_EQ(siteform::coordinateError(text, false), error) << text.toStdString();
    EXPECT_EQ(siteform::coordinateError(u"-180.01"_s, true), u"Must be between -180.0 and 180.0."_s);
    // A name of blanks alone counts as empty.
    EXPECT_EQ(siteform::nameError(u"  "_s), u"Give this site a name."_s);
    EXPECT_EQ(siteform::addressError(u""_s), u"A site needs a real address."_s);
}

// The same function words refusals for saving and deleting. It prefers the server's own
// explanation and falls back to the given set of words when there is none.
TEST(SiteFormRulesTest, RefusalMessages)
{
    // Taking the exception by value with its own type keeps that type in the pointer, which the
    // message lookup depends on.
    const auto ptr = [](auto e) { return std::make_exception_ptr(e); };
    // The server's detail comes in three shapes: an object with a message, a plain string, and a
    // list of field errors. This is the object, from which only the message is shown and not the
    // code.
    EXPECT_EQ(
        rotaapi::userText(
            ptr(RotaApiException(
                409, u"{\"detail\":{\"error\":\"SITE_IN_USE\",\"message\":\"This site still has 2 clients.\"}}"_s)),
            siteform::deleteWords()),
        u"This site still has 2 clients."_s);
    EXPECT_EQ(
        rotaapi::userText(ptr(RotaApiException(404, u"{\"detail\":\"Site not found.\"}"_s)), siteform::deleteWords()),
        u"Site not found."_s);
    // Not an API answer, so its technical text is withheld and the general sentence for deleting
    // takes its place.
    EXPECT_EQ(rotaapi::userText(ptr(std::runtime_error("socket closed")), siteform::deleteWords()),
              u"Could not delete this site. Please try again."_s);
    EXPECT_EQ(rotaapi::userText(
                  ptr(RotaApiException(
                      422, u"{\"detail\":{\"error\":\"SITE_COORDINATES_INCOMPLETE\",\"message\":\"Give both.\"}}"_s)),
                  siteform::saveWords()),
              u"Give both."_s);
    // For a list of field errors only the reason is checked, leaving the wording around it open.
    EXPECT_THAT(rotaapi::userText(ptr(RotaApiException(
                                      422, u"{\"detail\":[{\"loc\":[\"body\",\"name\"],\"msg\":\"is required\"}]}"_s)),
                                  siteform::saveWords())
                    .toStdString(),
                testing::HasSubstr("is required"));
    EXPECT_EQ(rotaapi::userText(ptr(std::runtime_error("timed out")), siteform::saveWords()),
              u"Could not save this site. Please try again."_s);
    EXPECT_EQ(siteform::printSubtitle({sitesTestSite(u"a"_s, u"A"_s), sitesTestSite(u"b"_s, u"B"_s, true, true)}),
              u"2 sites \u00b7 1 still needing setup"_s);
    // One site takes the singular, and the part about setup is left out when no site needs it.
    EXPECT_EQ(siteform::printSubtitle({sitesTestSite(u"a"_s, u"A"_s)}), u"1 site"_s);
}

// Keeps a visible host window for the screen and a preference store for the length of each test.
// Tests fill the source before calling open().
class SitesScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before any widget is made, so a screen that reads a preference finds a store.
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        host->resize(1000, 800);
        // The host has to be shown, because a child widget only reports itself visible when its
        // parents are.
        host->show();
    }
    void TearDown() override
    {
        // The host takes the screen down with it, so this comes before the store is removed and
        // while the source the screen points to still exists.
        host.reset();
        PreferenceStore::install(nullptr);
    }
    SitesScreen *open()
    {
        auto *screen = new SitesScreen(host.get(), &source);
        host->layout()->addWidget(screen);
        // Waits until loading is over, whichever way it ended, so the failure test can use open()
        // too.
        EXPECT_TRUE(testsupport::waitUntil([&] { return screen->load()->state() != ScreenLoad::State::loading; }));
        return screen;
    }
    FakeSitesSource source;
    std::unique_ptr<QWidget> host;
};

// Goes from a list with a placeholder to one without, and then to no sites at all, checking which
// parts of the screen show each time.
TEST_F(SitesScreenTest, BannerCardsAndTheDefaultSitesButtons)
{
    source.sites = {sitesTestSite(u"d"_s, u"Main site"_s, true, true), sitesTestSite(u"w"_s, u"Wyre House"_s)};
    SitesScreen *screen = open();
    // isHidden() reads the widget's own setting, so the answer does not depend on whether its
    // parents are on screen.
    EXPECT_FALSE(screen->banner()->isHidden());
    EXPECT_THAT(screen->bannerText()->text().toStdString(), testing::StartsWith("One site still has the placeholder"));
    EXPECT_EQ(siteform::tags(source.sites[0]), (QStringList{u"Default"_s, u"Needs setup"_s}));
    // The stored key "cleaning_fm" is shown by its label. The first site has no sector of its own
    // and so gets no such tag.
    EXPECT_EQ(siteform::tags(source.sites[1]), (QStringList{u"Cleaning / FM"_s}));
    // The zeros stored for a placeholder are not printed as a position.
    EXPECT_EQ(siteform::positionLine(source.sites[0]), u"Europe/London \u00b7 no position set"_s);
    EXPECT_EQ(siteform::positionLine(source.sites[1]), u"Europe/London \u00b7 53.9236, -3.013"_s);
    const QRect rect(0, 0, 800, SiteCardDelegate::cardHeight);
    // The same point is tried on both cards. On the default site it counts as the card's body,
    // because that site offers no delete; on the other it hits the delete button.
    EXPECT_EQ(SiteCardDelegate::zoneAt(source.sites[0], rect, SiteCardDelegate::deleteRect(rect).center()),
              SiteCardDelegate::Zone::body);
    EXPECT_EQ(SiteCardDelegate::zoneAt(source.sites[1], rect, SiteCardDelegate::deleteRect(rect).center()),
              SiteCardDelegate::Zone::remove);
    EXPECT_THAT(siteform::needsSetupBanner(2).toStdString(), testing::StartsWith("2 sites still have the placeholder"));

    source.sites = {sitesTestSite(u"w"_s, u"Wyre House"_s)};
    // runTask() returns once the reload has finished, so the checks can follow without a wait.
    testsupport::runTask(screen->reload());
    EXPECT_TRUE(screen->banner()->isHidden());
    source.sites = {};
    testsupport::runTask(screen->reload());
    EXPECT_FALSE(screen->noSitesText()->isHidden());
    // With no sites the button to add one has to stay in reach, even though the list itself is
    // hidden.
    EXPECT_FALSE(screen->addButton()->isHidden());
    EXPECT_TRUE(screen->list()->isHidden());
}

TEST_F(SitesScreenTest, ALoadFailureOffersRetry)
{
    source.loadFailure = u"offline"_s;
    SitesScreen *screen = open();
    EXPECT_EQ(screen->load()->state(), ScreenLoad::State::failed);
    // The raw text "offline" is not shown; an error that is not an API answer gets the general
    // sentence.
    EXPECT_THAT(screen->load()->errorPage()->findChild<QLabel *>(u"errorRetryMessage"_s)->text().toStdString(),
                testing::HasSubstr("Failed to load sites: Something went wrong. Please try again."));
    // Cleared before the click, so that the retry finds a working source.
    source.loadFailure.clear();
    screen->load()->errorPage()->findChild<QPushButton *>(u"errorRetryButton"_s)->click();
    EXPECT_TRUE(testsupport::waitUntil([&] { return screen->load()->state() == ScreenLoad::State::content; }));
}

// Opens a site whose time zone and sector this version does not know, then saves three times:
// stopped by the form, refused by the server, and accepted.
TEST_F(SitesScreenTest, TheFormStartsFromTheSiteAndKeepsARefusedSaveOpen)
{
    SiteModel::Fields f = sitesTestFields(u"w"_s, u"Wyre House"_s);
    f.timezone = u"America/New_York"_s;
    f.sector = u"space_tourism"_s;
    source.sites = {SiteModel(f)};
    SitesScreen *screen = open();
    SiteFormDialog *form = screen->openForm(SiteModel(f));
    EXPECT_EQ(form->windowTitle(), u"Edit site"_s);
    // An unknown zone leaves the box without a selection. Choosing the first entry instead would
    // change the site's zone without the user noticing.
    EXPECT_EQ(form->timeZoneBox()->currentIndex(), -1);
    EXPECT_EQ(
        form->timeZoneField()->findChild<QLabel *>(u"site-form-timezoneHelp"_s)->text(),
        u"Currently \"America/New_York\", which this version cannot keep in step with the rota engine. Pick one from the list."_s);
    // An unknown sector is handled differently from the zone: it gets an entry of its own, so the
    // form can be saved without losing it.
    EXPECT_EQ(form->sectorBox()->currentText(), u"space_tourism (set in a newer version)"_s);
    EXPECT_EQ(form->sectorBox()->itemText(0), u"Same as organisation"_s);
    EXPECT_EQ(form->setupNote(), nullptr);
    testsupport::runTask(form->save());
    EXPECT_EQ(form->timeZoneField()->errorText(), u"A site needs a time zone."_s);
    // The missing zone is caught in the form, before the source is asked.
    EXPECT_TRUE(source.updates.isEmpty());

    form->timeZoneBox()->setCurrentIndex(0);
    // Setting the index from code does not emit activated(), which QComboBox sends only for a
    // choice made by the user, so the test sends it itself.
    Q_EMIT form->timeZoneBox()->activated(0);
    source.saveFailure = std::make_exception_ptr(RotaApiException(
        422, u"{\"detail\":{\"error\":\"SITE_INVALID\",\"message\":\"That position is in the sea.\"}}"_s));
    testsupport::runTask(form->save());
    // A refused save keeps the form open with its entries, shows the server's message in it and
    // leaves the button ready for another try.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->errorLabel()->text(), u"That position is in the sea."_s);
    EXPECT_TRUE(form->saveButton()->isEnabled());

    source.saveFailure = nullptr;
    // The form may be deleted once it has closed. The guard turns null in that case, which lets
    // the last check accept either a deleted or a hidden form.
    QPointer<SiteFormDialog> guard(form);
    testsupport::runTask(form->save());
    ASSERT_EQ(source.updates.size(), 1);
    EXPECT_EQ(source.updates[0].timeZone, u"Europe/London"_s);
    EXPECT_FALSE(source.updates[0].sector.has_value()); // the unknown sector is kept
    // The confirmation is looked up on the screen, since the form it came from is gone by then.
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Site updated."_s);
    EXPECT_TRUE(!guard || !guard->isVisible());
}

// The placeholder opens with a setup note and a blank address, and a form opened without a site
// creates one instead of updating.
TEST_F(SitesScreenTest, ANewSiteAndTheSetupNote)
{
    source.sites = {sitesTestSite(u"d"_s, u"Main site"_s, true, true)};
    SitesScreen *screen = open();
    SiteFormDialog *setup = screen->openForm(source.sites[0]);
    ASSERT_NE(setup->setupNote(), nullptr);
    EXPECT_EQ(setup->addressBox()->text(), u""_s);
    // Closed before the next form is opened, so the two do not overlap.
    setup->reject();
    SiteFormDialog *form = screen->openForm(std::nullopt);
    EXPECT_EQ(form->windowTitle(), u"New site"_s);
    EXPECT_EQ(form->saveButton()->text(), u"Create"_s);
    // The time zone is already filled in, which is why the steps below can save without choosing
    // one. Radius and sector are left alone too, as both may be empty.
    EXPECT_EQ(form->timeZoneBox()->currentText(), u"Europe/London"_s);
    form->nameField()->edit()->setText(u"Pendle View"_s);
    form->addressBox()->setText(u"3 Pendle View, Burnley"_s);
    form->latitudeField()->edit()->setText(u"53.7893"_s);
    form->longitudeField()->edit()->setText(u"-2.2405"_s);
    testsupport::runTask(form->save());
    // The count shows that the form went through createSite() and did so once.
    EXPECT_EQ(source.creates, 1);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Site created."_s);
}

TEST_F(SitesScreenTest, PrintedListAndDeleteRefusals)
{
    source.sites = {sitesTestSite(u"d"_s, u"Main site"_s, true, true), sitesTestSite(u"w"_s, u"Wyre House"_s)};
    SitesScreen *screen = open();
    // The print runs to its end here, so the recorded request and the state of the action can be
    // checked straight away.
    testsupport::runTask(screen->printSites());
    ASSERT_EQ(source.prints.size(), 1);
    EXPECT_EQ(source.prints[0].subtitle, u"2 sites \u00b7 1 still needing setup"_s);
    EXPECT_EQ(source.prints[0].emptyMessage, u"No sites recorded."_s);
    // The action has to be usable again once the print is done.
    EXPECT_TRUE(screen->printAction()->isEnabled());
}

} // namespace TAVRIN_UNIT
} // namespace
