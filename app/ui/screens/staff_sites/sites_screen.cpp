/*
 * Shows the organisation's sites as painted cards and lets the user add, edit, delete and print
 * them. reload() fetches the list and showSites() puts it into m_model, which feeds both the cards
 * and the printout. A click goes through onCardClicked, which asks the delegate what was hit and
 * opens the form or the delete question; a saved form and a finished delete attempt both lead back
 * to reload(). Much of this runs as coroutines that may outlast the screen, so after a wait they
 * check a load ticket or a QPointer before touching members.
 */
#include "app/ui/screens/staff_sites/sites_screen.h"

#include "app/models/organization_model.h"
#include "app/models/site_model.h"
#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/screens/staff_sites/site_form_dialog.h"
#include "app/ui/screens/staff_sites/site_form_rules.h"
#include "app/ui/screens/staff_sites/sites_source.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QCursor>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Words in braces, such as {client} and {workers}, are placeholders that this function passes on
// as they stand, so keep the braces when editing the texts.
HelpTopic sitesHelpTopic()
{
    return {
        u"Sites"_s,
        {{u"What a site is here"_s,
          u"A site is a branch your organisation operates from \u2014 an office, a depot, one hotel of a group \u2014 "
          u"not a "
          "{client}. Staff and {clients} each belong to a site, and the site carries the address and map position that "
          "everything at that branch falls back to."_s},
         {u"A branch can work in a different sector"_s,
          u"Each site may carry its own organisation type. Most should leave it blank, which means it follows the "
          "organisation. A branch with its own sector gets its own words, note types and checklist templates. The care "
          "regulator stays at organisation level, because the regulators register the provider, not the branch."_s},
         {u"Needs setup"_s,
          u"Your first site is created at sign-up with a placeholder address and no real position, and is badged NEEDS "
          "SETUP until that is fixed. Check-in uses a {client}'s own position and otherwise the site's, so a site "
          "without "
          "a position leaves those {clients} without a check-in area. The pencil opens the site to fill in its address "
          "and coordinates."_s},
         {u"What belongs to a site"_s,
          u"A {client} always belongs to exactly one site (set in the {clients} editor), and their check-in geofence "
          u"falls "
          "back to its position. A staff member belongs to one site or none (set in the employees editor): this keeps "
          "Auto-Fill rostering each site's people on that site's {clients}, while anyone in no site stays available "
          "everywhere."_s},
         {u"The default site"_s,
          u"One site is the default. It can be renamed and its address corrected at any time, but it can never be deleted."_s},
         {u"Setting the address and position"_s,
          u"Typing the address and picking a suggestion fills the map position in. Where a map view exists, a pin can "
          u"be "
          "dragged to the exact spot \u2014 worth doing where the postal address and the door your {workers} arrive at "
          "differ: a large site, a rear entrance, a building set back from the road. Latitude and longitude stay "
          "editable "
          "by hand, which is the way to set a position on Windows and macOS, where there is no map view but address "
          "suggestions work."_s},
         {u"Check-in area for this site"_s,
          u"A site may carry its own check-in radius, used by every {client} at the site that has none of their own. "
          "Blank follows the organisation default. The order is always the {client}'s own radius, then the site's, "
          "then "
          "the organisation default, so blank never means no check-in area: it means inherit the next one up. A branch "
          "that differs \u2014 a rural site with a long approach, against a town-centre office \u2014 should set its own."_s},
         {u"Deleting a site"_s,
          u"A site can only be deleted once nothing is left at it. With {clients} still assigned or staff still based "
          "there, the delete is refused and you are told which; move them to another site first."_s}}};
}

} // namespace

// Uses the shared source unless one is passed in; only a reference is kept, so a passed source
// must outlive the screen. The model identifies records by site id, and its Address column is
// blank while a site has only a placeholder address.
SitesScreen::SitesScreen(QWidget *parent, SitesSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : SitesSource::instance())
    , m_model(new SiteTableModel(
          [](const SiteModel &s) { return s.id(); },
          {{u"Site"_s, [](const SiteModel &s) { return QVariant(s.name()); }},
           {u"Address"_s, [](const SiteModel &s) { return QVariant(s.addressSet() ? s.address() : QString()); }},
           {u"Position"_s, [](const SiteModel &s) { return QVariant(siteform::positionLine(s)); }},
           {u"Tags"_s, [](const SiteModel &s) { return QVariant(siteform::tags(s).join(u',')); }}},
          this))
{
    setObjectName(u"sitesScreen"_s);
    setScreenTitle(u"Sites"_s);
    m_print = new QAction(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 22), {}, this);
    m_print->setObjectName(u"print-sites"_s);
    m_print->setToolTip(u"Print sites"_s);
    connect(m_print, &QAction::triggered, this, [this] { printSites(); });
    m_help = new HelpButton(sitesHelpTopic(), this);
    setScreenActions({m_print, m_help});

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(10);

    m_banner = new QFrame(content);
    m_banner->setObjectName(u"sites-needs-setup-banner"_s);
    m_banner->setProperty("role", u"warningBanner"_s);
    auto *bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(14, 12, 14, 12);
    bannerLayout->setSpacing(12);
    auto *bannerIcon = new QLabel(m_banner);
    bannerIcon->setPixmap(ShellIcons::pixmap(u"warning"_s, ShellTheme::current().warning, 22, devicePixelRatioF()));
    bannerLayout->addWidget(bannerIcon, 0, Qt::AlignTop);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setObjectName(u"sitesNeedsSetupText"_s);
    m_bannerText->setWordWrap(true);
    m_bannerText->setTextFormat(Qt::PlainText);
    bannerLayout->addWidget(m_bannerText, 1);
    auto *bannerRow = new QHBoxLayout();
    bannerRow->setContentsMargins(16, 0, 16, 0);
    bannerRow->addWidget(m_banner);
    column->addLayout(bannerRow);
    // Stays hidden until showSites() has counted the sites, so no warning shows before the first
    // load.
    m_banner->hide();

    m_add = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().onPrimary, 20), u"Add Site"_s, content);
    m_add->setObjectName(u"addSite"_s);
    m_add->setProperty("variant", u"filled"_s);
    m_add->setMinimumHeight(42);
    connect(m_add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    auto *addRow = new QHBoxLayout();
    addRow->setContentsMargins(16, 0, 16, 0);
    addRow->addWidget(m_add);
    column->addLayout(addRow);

    m_noSites = new QLabel(u"No sites yet."_s, content);
    m_noSites->setObjectName(u"sitesEmpty"_s);
    m_noSites->setAlignment(Qt::AlignCenter);
    m_noSites->setProperty("role", u"subdued"_s);
    m_noSites->hide();
    column->addWidget(m_noSites, 1);

    m_list = new QListView(content);
    m_list->setObjectName(u"sitesList"_s);
    m_list->setProperty("role", u"cards"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SiteCardDelegate(m_model, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Cards act on a click and hold no selection, so nothing stays highlighted after a form
    // closes.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(u"Sites"_s);
    // clicked tells which card was hit but not where, so the position is taken from the cursor and
    // mapped to the viewport, the same coordinates that visualRect uses in onCardClicked.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        onCardClicked(index, m_list->viewport()->mapFromGlobal(QCursor::pos()));
    });
    column->addWidget(m_list, 1);

    m_load = new ScreenLoad(content, {}, this);
    m_load->setRetry([this] { reload(); });
    bodyLayout()->addWidget(m_load, 1);
    // Must stay last: the coroutine starts running inside this call, and it uses m_load, the
    // model, the banner and the list, which all have to exist by then.
    reload();
}

SitesScreen::~SitesScreen() = default;

void SitesScreen::registerForSites()
{
    // The screen is made without a source argument and so uses the shared one; the screen context
    // is not needed.
    ScreenRegistry::registerScreen(
        AppScreen::sites, [](const ScreenContext &, QWidget *parent) -> QWidget * { return new SitesScreen(parent); });
}

QCoro::Task<void> SitesScreen::reload()
{
    // The ticket marks this load. Several can overlap, for example when a form is saved while an
    // earlier fetch is still waiting.
    const ScreenLoad::Ticket ticket = m_load->begin();
    SitesSource &source = m_source;
    const Partial<QList<SiteModel>> sites = co_await attempt(source.getSites(), u"Could not load the sites"_s);
    // Tested before any member is used after the wait, so an answer that is no longer wanted
    // changes nothing on the screen.
    if (!ticket.current())
        co_return;
    if (!sites) {
        m_load->fail(ticket, u"Failed to load sites: "_s + sites.error());
        co_return;
    }
    // The cards are filled before the load is reported as finished, so the list is not revealed
    // with old contents.
    showSites(*sites.get());
    m_load->finish(ticket, true);
}

// The banner, the empty text and the list are all set from the same list of sites, so they cannot
// disagree. Of the empty text and the list, exactly one is made visible. With three sites of which
// one needs setup, needing is 1 and the banner uses its singular wording.
void SitesScreen::showSites(const QList<SiteModel> &sites)
{
    m_model->setRecords(sites);
    int needing = 0;
    for (const SiteModel &site : sites)
        needing += site.needsSetup() ? 1 : 0;
    m_bannerText->setText(siteform::needsSetupBanner(needing));
    m_banner->setVisible(needing > 0);
    m_noSites->setVisible(sites.isEmpty());
    m_list->setVisible(!sites.isEmpty());
}

// Opens the form for a site, or for a new one when given nullopt, and returns without waiting for
// it. The dialog deletes itself on closing, so a caller must not keep the returned pointer beyond
// that.
SiteFormDialog *SitesScreen::openForm(const std::optional<SiteModel> &site)
{
    auto *dialog = new SiteFormDialog(site, m_source, this);
    // succeeded arrives before the dialog accepts, so the reload starts while the form is still
    // open. The form works on its own copy of the site, so replacing the records does not affect
    // it.
    connect(dialog, &SiteFormDialog::succeeded, this, [this](const QString &message) {
        SnackBar::show(this, message);
        reload();
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Only asks; the delete itself is in runDelete(). Returns at once, while the question is still
// open.
void SitesScreen::confirmDelete(const SiteModel &site)
{
    QPointer<SitesScreen> self(this);
    // The screen and the site are parameters, not captures, on purpose: parameters passed by value
    // are kept in the coroutine's frame, while captures would live in this lambda object, which is
    // gone once confirmDelete returns.
    auto ask = [](QPointer<SitesScreen> screen, SiteModel chosen) -> QCoro::Task<void> {
        ConfirmDialogOptions question{
            .title = u"Delete site?"_s,
            .text = u"Delete "_s + chosen.name()
                    + u"? Staff and clients based here must be moved somewhere else first \u2014 the broker refuses "
                      "the delete otherwise, and says which."_s,
            .confirmLabel = u"Delete"_s,
            .destructive = true};
        const bool yes = co_await ConfirmDialog::ask(screen, std::move(question));
        // The screen may have been closed while the question was open, so a yes counts only if it
        // still exists.
        if (yes && screen)
            co_await screen->runDelete(chosen);
    };
    // The dropped task keeps running on its own until the question is answered and any delete is
    // done.
    ask(self, site);
}

// Takes the site by value because the records it came from may be replaced during the wait.
QCoro::Task<void> SitesScreen::runDelete(SiteModel site)
{
    QPointer<SitesScreen> self(this);
    const QString id = site.id();
    // Handed over as a function, so that ScreenAction::run starts the request itself and can tell
    // success from failure with the texts in the report. It is a local of this coroutine and so
    // stays alive until the run is over.
    const std::function<QCoro::Task<void>()> removal = [this, id] { return m_source.deleteSite(id); };
    ScreenAction::Report report{.logText = u"Could not delete the site"_s,
                                .kind = SnackBar::Kind::neutral,
                                .words = siteform::deleteWords(),
                                .successText = site.name() + u" deleted."_s};
    co_await ScreenAction::run(this, removal, std::move(report));
    // Whether or not it went, the list shows what the server holds now.
    if (self)
        co_await self->reload();
}

// Prints the records the model holds at this moment, without asking the server again.
QCoro::Task<void> SitesScreen::printSites()
{
    // The flag stops a second printout from any caller; disabling the action shows the user the
    // same thing.
    if (m_printing)
        co_return;
    QPointer<SitesScreen> self(this);
    m_printing = true;
    m_print->setEnabled(false);
    // Taken before the wait, so the subtitle's counts and the rows come from the same list even if
    // a reload replaces the records meanwhile.
    const QList<SiteModel> sites = m_model->records();
    PdfReportRequest request;
    request.title = u"Sites"_s;
    request.subtitle = siteform::printSubtitle(sites);
    // The headers belong to the cells of reportrows::buildSiteRows by position, so a column added
    // or moved there needs the same change here.
    request.headers = {u"Site"_s,      u"Address"_s,  u"Time zone"_s, u"Latitude"_s,
                       u"Longitude"_s, u"Geofence"_s, u"Sector"_s,    u"Setup"_s};
    request.sections = {PdfReportSection{QString(), reportrows::buildSiteRows(sites)}};
    request.emptyMessage = u"No sites recorded."_s;
    request.landscape = true;
    co_await ScreenAction::printReport(this, request, ScreenAction::datedFileName(u"sites"_s),
                                       ScreenAction::printerOf(m_source),
                                       {.logText = u"Could not print the sites"_s,
                                        .messagePrefix = u"Could not print the sites - "_s,
                                        .kind = SnackBar::Kind::neutral});
    // The flag and the action are reset together, and only if the screen outlived the printing.
    if (self) {
        self->m_printing = false;
        self->m_print->setEnabled(true);
    }
}

// Expects pos in viewport coordinates, because it is compared with the card's visualRect.
void SitesScreen::onCardClicked(const QModelIndex &index, const QPoint &pos)
{
    if (!index.isValid())
        return;
    // A copy, as the deferred calls below run later, when a reload may have changed what this row
    // holds.
    const SiteModel site = m_model->at(index.row());
    switch (SiteCardDelegate::zoneAt(site, m_list->visualRect(index), pos)) {
    // The whole card works as an edit button, apart from the delete zone. A default site has no
    // such zone, so a click there cannot lead to the delete question.
    case SiteCardDelegate::Zone::edit:
    case SiteCardDelegate::Zone::body:
        // The zero timer lets the list finish handling the click before a dialog opens. With this
        // as its context, the call is dropped if the screen is destroyed first.
        QTimer::singleShot(0, this, [this, site] { openForm(site); });
        return;
    case SiteCardDelegate::Zone::remove:
        QTimer::singleShot(0, this, [this, site] { confirmDelete(site); });
        return;
    }
}
