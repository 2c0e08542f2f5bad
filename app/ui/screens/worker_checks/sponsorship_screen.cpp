/*
 * Shows an organisation's sponsorship records in three sections: worker cards with a detail card,
 * reportable events split into open and closed, and a self-check. gather() loads staff, records
 * and events into members; showRegister() then pushes them into the labels and list models, and
 * the refresh functions can redraw from those members at any time. Opening a record and running
 * the self-check do their own fetches outside that load. Writes go from a dialog's answer to
 * ScreenAction::run, with a task made by creation(), correction(), reporting() or dismissal().
 * After a wait, the coroutines check a ticket, a QPointer or a generation counter before they
 * touch members again.
 */
#include "app/ui/screens/worker_checks/sponsorship_screen.h"

#include "app/base/app_clock.h"
#include "app/services/core/worker_checks/sponsorship_register.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/worker_checks/sponsor_event_dialogs.h"
#include "app/ui/screens/worker_checks/sponsorship_form_dialog.h"
#include "app/ui/screens/worker_checks/register_screen_frame.h"
#include "app/ui/screens/worker_checks/sponsorship_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
namespace reg = SponsorshipRegister;

namespace {

/// A line of the register as a label: its tone becomes the sheet's role.
QLabel *sponsorLineLabel(const reg::Line &line, QWidget *parent)
{
    // Tone::plain has no entry, so value() gives an empty role for it.
    static const QHash<int, QString> roles{{int(reg::Tone::bold), u"bold"_s},
                                           {int(reg::Tone::muted), u"subdued"_s},
                                           {int(reg::Tone::error), u"error"_s},
                                           {int(reg::Tone::warning), u"statusLine"_s}};
    QLabel *label = registerLabel(line.text, roles.value(int(line.tone)), parent);
    // The "statusLine" role does not say which tone is meant, so a warning carries it in a second
    // property.
    if (line.tone == reg::Tone::warning)
        label->setProperty("tone", u"warning"_s);
    if (!line.name.isEmpty())
        label->setObjectName(line.name);
    return label;
}

/// The row delegate's name for a line's tone.
QString sponsorTone(reg::Tone tone)
{
    // Plain and bold share one name, so a bold line is not told apart from a plain one on a tile.
    // There is no default case, which lets the compiler point out a tone added later.
    switch (tone) {
    case reg::Tone::error:
        return u"error"_s;
    case reg::Tone::warning:
        return u"warning"_s;
    case reg::Tone::muted:
        return u"subdued"_s;
    case reg::Tone::plain:
    case reg::Tone::bold:
        break;
    }
    return u"text"_s;
}

/// Lines painted by the tile delegate: the plain ones as its subtitle, the toned ones as accents. The
/// subtitle comes first, so a card reads in the order of its lines as long as the plain ones lead.
struct SponsorTileLines
{
    // The plain lines that come before the first toned one, joined by newlines.
    QString subtitle;
    // The remaining lines in their original order, joined by newlines.
    QString accent;
    // One tone per line put into `accent`, in the same order. A line whose text held a newline
    // itself would make the two counts differ.
    QStringList tones;
};

// Splits the lines at the first one that is not plain. For example plain, muted, plain gives a
// subtitle of one line and an accent of two, with the tones "subdued" and "text".
SponsorTileLines sponsorTileLines(const QList<reg::Line> &lines)
{
    SponsorTileLines out;
    QStringList plain, accents;
    for (const reg::Line &line : lines) {
        // A plain line after a toned one joins the accents; moved up into the subtitle it would be
        // read before a line it follows.
        if (line.tone == reg::Tone::plain && accents.isEmpty()) {
            plain << line.text;
        } else {
            accents << line.text;
            out.tones << sponsorTone(line.tone);
        }
    }
    out.subtitle = plain.join(u'\n');
    out.accent = accents.join(u'\n');
    return out;
}

// Each of the three roles calls `lines` afresh, so it must give the same answer for the same
// record or texts and tones no longer match. Callers name T explicitly because it cannot be
// deduced from a lambda passed as a std::function.
template<typename T>
void sponsorTileRoles(RecordTableModel<T> *model, std::function<QList<reg::Line>(const T &)> lines)
{
    model->setRoleData(TileRoles::subtitle,
                       [lines](const T &r) { return QVariant(sponsorTileLines(lines(r)).subtitle); });
    model->setRoleData(TileRoles::accent, [lines](const T &r) { return QVariant(sponsorTileLines(lines(r)).accent); });
    model->setRoleData(TileRoles::accentTones,
                       [lines](const T &r) { return QVariant(sponsorTileLines(lines(r)).tones); });
}

QListView *sponsorCardList(const QString &name, QAbstractItemModel *model, QWidget *parent)
{
    QListView *view = tileListView(name, model, parent);
    view->setProperty("role", u"cards"_s);
    // A list view by default keeps its layout when resized; Adjust lays the cards out again for
    // the new width.
    view->setResizeMode(QListView::Adjust);
    // Without tracking, Qt sends mouse moves only while a button is held, so plain hovering would
    // go unnoticed.
    view->setMouseTracking(true);
    return view;
}

} // namespace

namespace {

// The designated initialisers must follow the order in which RegisterTexts declares its fields.
// The chips stand in the same order as the addSection() calls in the constructor, and
// sectionShown() casts an index to Section, so a section that is added or moved has to change in
// all of these places.
RegisterTexts sponsorshipTexts()
{
    return {
        .objectName = u"sponsorshipScreen"_s,
        .title = u"Sponsorship"_s,
        .printText = u"Print records"_s,
        .barName = u"sponsorship"_s,
        .noticeName = u"sponsorshipDisclaimer"_s,
        .chipPrefix = u"sponsorshipSection_"_s,
        .chips = {{u"workers"_s, u"Sponsored workers"_s},
                  {u"events"_s, u"Reportable events"_s},
                  {u"selfCheck"_s, u"Self-check"_s}},
        .logName = u"SponsorshipScreen"_s,
        .loadFailed = u"could not load the register"_s,
        .writeFailed = u"an action failed"_s,
        .notLoadedPrint = u"Cannot print - the records have not loaded yet."_s,
        .failedPrint = u"Cannot print - the records could not be loaded. Retry first."_s,
        .printTitle = u"Sponsorship Records"_s,
        .printStem = u"sponsorship-records"_s,
        .printEmpty = u"No sponsorship records."_s,
        .printFailed = u"could not print the records"_s,
        .printPrefix = u"Could not print the records - "_s,
    };
}

} // namespace

// A null `source` falls back to the shared one, while a caller that passes its own decides where
// this screen reads and writes.
SponsorshipScreen::SponsorshipScreen(QWidget *parent, SponsorshipSource *source)
    : RegisterScreen(sponsorshipTexts(), parent)
    , m_source(source ? *source : SponsorshipSource::shared())
{
    QWidget *notice = noticeText()->parentWidget();
    // Created empty, because its text depends on loaded data: showRegister() sets it, and
    // loadSelfCheck() sets it again once a run has ended.
    m_disclaimer = roleLabel(QString(), u"bold"_s, notice);
    m_disclaimer->setObjectName(u"sponsorshipDisclaimerText"_s);
    noticeText()->addWidget(m_disclaimer);
    noticeText()->addWidget(roleLabel(u"Reports are made by your organisation, through the Sponsorship Management "
                                      u"System, within 10 working days of becoming aware. This app never files "
                                      u"anything with UKVI."_s,
                                      QString(), notice));
    addSection(buildWorkersPage());
    addSection(buildEventsPage());
    addSection(buildSelfCheckPage());
    // Has to come after the page builders, since m_workers and m_openEvents are created in them.
    start({m_workers->list(), m_openEvents});
}

SponsorshipScreen::~SponsorshipScreen() = default;

void SponsorshipScreen::registerForSponsorship()
{
    // The factory ignores the context, so nothing from it reaches the screen, and the new screen
    // belongs to the parent it is given.
    ScreenRegistry::registerScreen(AppScreen::sponsorship, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new SponsorshipScreen(parent);
    });
}

// Builds the page without records; refreshWorkers() later sets the count, fills the model and
// shows either the list or the "no records" text.
QWidget *SponsorshipScreen::buildWorkersPage()
{
    QWidget *page = nullptr;
    // `page` is filled in by this call, so it must come before the widgets that take `page` as
    // their parent.
    QVBoxLayout *layout = sectionPage(page);
    m_workersHeading = roleLabel(reg::sponsoredWorkersHeading(0), u"strong"_s, page);
    m_workersHeading->setObjectName(u"sponsoredWorkersHeading"_s);
    QPushButton *add = addHeading(layout, m_workersHeading, u"Add"_s, u"addSponsorshipButton"_s, false);
    connect(add, &QPushButton::clicked, this, [this] { showCreateSponsorship(); });
    m_noSponsorships = roleLabel(u"No sponsorship records yet. This list is what your organisation has recorded "
                                 u"here — it is not a list of who holds a visa."_s,
                                 u"subdued"_s, page);
    m_noSponsorships->setObjectName(u"noSponsorships"_s);
    layout->addWidget(m_noSponsorships);

    m_workers = new RecordListPane<SponsorshipModel>(
        [](const SponsorshipModel &s) { return s.id; },
        {{u"Worker"_s, [](const SponsorshipModel &s) { return QVariant(reg::workerName(s.staffName)); }}},
        {.objectName = u"sponsorshipList"_s, .cards = true}, page);
    auto *model = m_workers->model();
    m_workers->list()->setUniformItemSizes(false); // a warning line makes a card taller
    sponsorTileRoles<SponsorshipModel>(model, [](const SponsorshipModel &s) {
        // Read once per card, so that the "since" line and the expiry line are worked out for the
        // same day.
        const QDate today = AppClock::today();
        // The "since" line and, where there is one, the expiry line land in the tile's accent with
        // the tones "subdued" and "error". The "since" line must stay ahead of the expiry line to
        // be read first.
        QList<reg::Line> lines{{sponsorshipRouteLabel(s.route)}, {reg::sinceLine(s, today), reg::Tone::muted}};
        if (const auto expiry = reg::cardExpiry(s, today))
            lines << reg::Line{*expiry, reg::Tone::error};
        return lines;
    });
    // The selected, disabled and button roles read m_openId and isBusy() when the view asks for
    // them. Changing either member does not tell the model, so the code that does so must also
    // repaint the viewport, as refreshDetail() does.
    model->setRoleData(TileRoles::selected, [this](const SponsorshipModel &s) { return QVariant(m_openId == s.id); });
    model->setRoleData(TileRoles::disabled, [this](const SponsorshipModel &) { return QVariant(isBusy()); });
    model->setRoleData(TileRoles::buttons, [this](const SponsorshipModel &s) {
        // The position in this list is the button number the delegate reports back: 0 opens or
        // closes, 1 corrects. The tips and the button names below must keep the same order.
        return QVariant(QStringList{m_openId == s.id ? u"visibility_off"_s : u"visibility"_s, u"edit"_s});
    });
    model->setRoleData(TileRoles::buttonTips, [this](const SponsorshipModel &s) {
        return QVariant(QStringList{m_openId == s.id ? u"Close record"_s : u"Open record"_s, u"Correct record"_s});
    });
    model->setRoleData(SponsorshipRoles::cardName,
                       [](const SponsorshipModel &s) { return QVariant(u"sponsorshipCard_"_s + s.id); });
    model->setRoleData(SponsorshipRoles::buttonNames, [](const SponsorshipModel &s) {
        return QVariant(QStringList{u"openSponsorship_"_s + s.id, u"editSponsorship_"_s + s.id});
    });
    // A click on the card that is already open closes it, because openRecord() works as a toggle.
    // Clicks while the screen is busy are dropped.
    connect(m_workers, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const auto s = m_workers->recordAt(row); s && !isBusy())
            openRecord(s->id);
    });
    connect(m_workers, &RecordListPaneBase::backToList, this, [this] {
        m_openId.reset();
        // The card's highlight and eye icon follow m_openId, so they would stay on the closed
        // record until something else caused a repaint.
        m_workers->list()->viewport()->update();
    });
    if (auto *delegate = qobject_cast<TileRowDelegate *>(m_workers->list()->itemDelegate()))
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
            // The delegate reports an index of the proxy shown in the list, whereas recordAt()
            // takes a row of the source model. Without the mapping, a sorted or filtered list
            // would act on the wrong worker.
            const auto s = m_workers->recordAt(m_workers->proxy()->mapToSource(index).row());
            if (!s || isBusy())
                return;
            if (button == 0)
                openRecord(s->id);
            else
                showEditSponsorship(s->id);
        });
    layout->addWidget(m_workers, 1);
    return page;
}

// Builds two lists from one model recipe: open events with action buttons, and closed ones beneath
// them.
QWidget *SponsorshipScreen::buildEventsPage()
{
    QWidget *content = nullptr;
    QVBoxLayout *layout = sectionPage(content);
    layout->addWidget(roleLabel(u"Reportable events"_s, u"strong"_s, content));
    layout->addWidget(roleLabel(u"A sponsor must report a sponsored worker absent from work without permission for "
                                u"more than 10 consecutive working days. Working days, not calendar days — a "
                                u"weekend inside a run neither breaks it nor counts towards it."_s,
                                QString(), content));
    // Holds what both models share: the worker's name, the event lines, the disabled state and the
    // card name. Buttons are added afterwards to the open model alone.
    const auto eventModel = [this] {
        auto *model = new RecordTableModel<SponsorEventModel>(
            [](const SponsorEventModel &e) { return e.id; },
            {{u"Worker"_s, [](const SponsorEventModel &e) { return QVariant(reg::workerName(e.staffName)); }}}, this);
        sponsorTileRoles<SponsorEventModel>(model, [](const SponsorEventModel &e) { return reg::eventLines(e); });
        model->setRoleData(TileRoles::disabled, [this](const SponsorEventModel &) { return QVariant(isBusy()); });
        model->setRoleData(SponsorshipRoles::cardName,
                           [](const SponsorEventModel &e) { return QVariant(u"sponsorEventCard_"_s + e.id); });
        return model;
    };
    m_openModel = eventModel();
    m_openModel->setRoleData(TileRoles::buttons, [](const SponsorEventModel &) {
        // Button 0 records the event as reported and button 1 sets it aside; the click handler
        // below relies on this order, and so do the tips and names.
        return QVariant(QStringList{u"check_circle"_s, u"close"_s});
    });
    m_openModel->setRoleData(TileRoles::buttonTips, [](const SponsorEventModel &) {
        return QVariant(QStringList{u"Record as reported"_s, u"Set aside"_s});
    });
    m_openModel->setRoleData(SponsorshipRoles::buttonNames, [](const SponsorEventModel &e) {
        return QVariant(QStringList{u"markReported_"_s + e.id, u"dismissEvent_"_s + e.id});
    });
    // Gets no button roles, and its view is not connected to a handler, so closed events can be
    // read but not acted on.
    m_closedModel = eventModel();

    m_openEvents = sponsorCardList(u"openSponsorEvents"_s, m_openModel, content);
    layout->addWidget(m_openEvents);
    if (auto *delegate = qobject_cast<TileRowDelegate *>(m_openEvents->itemDelegate()))
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
            if (isBusy() || !index.isValid())
                return;
            // The view was given m_openModel directly, so the row needs no mapping here. The id is
            // copied out before a dialog opens, so records replaced in the meantime cannot change
            // which event is written.
            const QString id = m_openModel->at(index.row()).id;
            if (button == 0)
                showMarkReported(id);
            else
                showDismiss(id);
        });

    // refreshEvents() shows either this card or the list of open events, never both.
    m_noOpenEvents = new QFrame(content);
    m_noOpenEvents->setObjectName(u"noOpenSponsorEvents"_s);
    m_noOpenEvents->setProperty("role", u"card"_s);
    auto *none = new QVBoxLayout(m_noOpenEvents);
    none->setContentsMargins(16, 12, 16, 12);
    none->addWidget(roleLabel(u"No reportable event has been detected."_s, u"bold"_s, m_noOpenEvents));
    none->addWidget(roleLabel(u"Silence is not absence. Where a worker has no check-in and no timesheet anywhere "
                              u"in the period, this organisation does not record attendance — so no absence can be "
                              u"detected, and none being shown here is not evidence that none happened."_s,
                              u"subdued"_s, m_noOpenEvents));
    layout->addWidget(m_noOpenEvents);

    // Wraps heading, explanation and list, so that refreshEvents() can hide all three at once when
    // nothing is closed.
    m_closedPart = new QWidget(content);
    auto *closed = new QVBoxLayout(m_closedPart);
    closed->setContentsMargins(0, 8, 0, 0);
    closed->addWidget(roleLabel(u"Closed"_s, u"strong"_s, m_closedPart));
    closed->addWidget(roleLabel(u"Nothing here is deleted. That an event was raised and what was done about it is "
                                u"itself the record."_s,
                                u"subdued"_s, m_closedPart));
    m_closedEvents = sponsorCardList(u"closedSponsorEvents"_s, m_closedModel, m_closedPart);
    closed->addWidget(m_closedEvents);
    layout->addWidget(m_closedPart);
    layout->addStretch(1);
    return registerScrollPage(content);
}

QWidget *SponsorshipScreen::buildSelfCheckPage()
{
    QWidget *content = nullptr;
    QVBoxLayout *layout = sectionPage(content);
    layout->addWidget(roleLabel(u"Self-check"_s, u"strong"_s, content));
    QLabel *notAudit =
        roleLabel(u"This is your own check against the Appendix D rows this app can see. It is not a Home Office "
                  u"audit, it does not score your organisation, and it never says whether a licence is at risk."_s,
                  QString(), content);
    notAudit->setObjectName(u"selfCheckNotAnAudit"_s);
    layout->addWidget(notAudit);
    m_selfCheckSpinner = new BusySpinner(content, 28);
    m_selfCheckSpinner->setObjectName(u"selfCheckProgress"_s);
    layout->addWidget(m_selfCheckSpinner, 0, Qt::AlignHCenter);
    m_selfCheckFailureLabel = roleLabel(QString(), u"error"_s, content);
    m_selfCheckFailureLabel->setObjectName(u"selfCheckFailure"_s);
    layout->addWidget(m_selfCheckFailureLabel);
    m_selfCheckSummary = roleLabel(QString(), u"semibold"_s, content);
    m_selfCheckSummary->setObjectName(u"selfCheckSummary"_s);
    layout->addWidget(m_selfCheckSummary);
    m_selfCheckModel = new RecordTableModel<SponsorSelfCheckWorker>(
        [](const SponsorSelfCheckWorker &w) { return w.sponsorshipId; },
        {{u"Worker"_s, [](const SponsorSelfCheckWorker &w) { return QVariant(reg::workerName(w.staffName)); }}}, this);
    sponsorTileRoles<SponsorSelfCheckWorker>(
        m_selfCheckModel, [](const SponsorSelfCheckWorker &w) { return reg::selfCheckLines(w, AppClock::today()); });
    m_selfCheckModel->setRoleData(SponsorshipRoles::cardName, [](const SponsorSelfCheckWorker &w) {
        return QVariant(u"selfCheckCard_"_s + w.sponsorshipId);
    });
    m_selfCheckList = sponsorCardList(u"selfCheckList"_s, m_selfCheckModel, content);
    layout->addWidget(m_selfCheckList);
    layout->addStretch(1);
    // Puts the widgets into their starting state, so that the spinner, the failure and the summary
    // do not all show before a run. It needs the model and the list, hence its place after they
    // are created.
    refreshSelfCheck();
    return registerScrollPage(content);
}

QListView *SponsorshipScreen::workerList() const
{
    return m_workers->list();
}

QString SponsorshipScreen::disclaimerText() const
{
    return m_disclaimer->text();
}

// Rebuilds the detail card because its buttons take their enabled state from isBusy() when they
// are made. The same call repaints the worker cards, whose disabled role also depends on it.
void SponsorshipScreen::busyChanged(bool)
{
    refreshDetail();
}

// The self-check is fetched when its section is first shown, not with the rest of the register. A
// failed run leaves m_report empty, so coming back to the section tries again; a report already
// held is not fetched again from here.
void SponsorshipScreen::sectionShown(int index)
{
    if (Section(index) == Section::selfCheck && !m_report)
        loadSelfCheck();
}

// Fetches one list after the other into locals and moves them into the members together at the
// end. A fetch that throws, or a ticket that is no longer current, therefore leaves the previous
// staff, records and events in place as a matching set.
QCoro::Task<void> SponsorshipScreen::gather(ScreenLoad::Ticket ticket)
{
    SponsorshipSource &source = m_source;
    QList<EmployeeModel> staff = co_await OrgDirectory::instance().fetchResolvedEmployees();
    if (!ticket.current())
        co_return;
    QList<SponsorshipModel> sponsorships = co_await source.sponsorships();
    if (!ticket.current())
        co_return;
    QList<SponsorEventModel> events = co_await source.events();
    if (!ticket.current())
        co_return;
    m_staff = std::move(staff);
    m_sponsorships = std::move(sponsorships);
    m_events = std::move(events);
}

void SponsorshipScreen::showRegister()
{
    m_disclaimer->setText(reg::disclaimer(m_sponsorships, m_events, m_report));
    refreshWorkers();
    refreshEvents();
}

void SponsorshipScreen::refreshWorkers()
{
    m_workersHeading->setText(reg::sponsoredWorkersHeading(m_sponsorships.size()));
    m_noSponsorships->setVisible(m_sponsorships.isEmpty());
    m_workers->setVisible(!m_sponsorships.isEmpty());
    m_workers->model()->setRecords(m_sponsorships);
    // The pane did not fetch these records itself, so its own load is begun and finished in one go
    // to mark it as done.
    m_workers->load()->finish(m_workers->load()->begin(), true);
    // The open record may have been changed or dropped by the reload, so its card is built again
    // from the new list.
    refreshDetail();
}

// Rebuilds the detail card from m_openId, m_openLoading, m_openFailure and the two reports;
// callers set these first and then call this. Without an open record, or when its id is no longer
// in the list, the detail is closed.
void SponsorshipScreen::refreshDetail()
{
    // Points into m_sponsorships, so it holds only until that list is replaced and must not be
    // kept beyond this call.
    const SponsorshipModel *open = nullptr;
    if (m_openId)
        for (const SponsorshipModel &s : std::as_const(m_sponsorships))
            if (s.id == *m_openId)
                open = &s;
    // Comes before the early return, so that closing a record also clears the highlight on its
    // card.
    m_workers->list()->viewport()->update();
    if (!open) {
        m_workers->closeDetail();
        return;
    }
    auto *close = new QPushButton(u"Close record"_s);
    close->setObjectName(u"openSponsorship_"_s + open->id);
    close->setProperty("variant", u"text"_s);
    close->setAutoDefault(false);
    close->setEnabled(!isBusy());
    auto *edit = new QPushButton(u"Correct record"_s);
    edit->setObjectName(u"editSponsorship_"_s + open->id);
    edit->setAutoDefault(false);
    edit->setEnabled(!isBusy());
    // The click handlers run after `open` may have gone stale, so they capture a copy of the id.
    const QString id = open->id;
    // Calling openRecord() with the id that is already open closes the record.
    connect(close, &QPushButton::clicked, this, [this, id] { openRecord(id); });
    connect(edit, &QPushButton::clicked, this, [this, id] { showEditSponsorship(id); });
    const RegisterDetailCard card =
        detailCard(u"sponsorshipDetail"_s, 4, 280, roleLabel(reg::workerName(open->staffName), u"strong"_s, nullptr),
                   {close, edit}, m_openLoading, u"sponsorshipDetailProgress"_s);
    QVBoxLayout *lines = card.lines;
    QWidget *body = lines->parentWidget();
    // While the reports are loading, the body stays without lines and the card is just told that
    // it is loading. A failure replaces all blocks, including the record's own details.
    if (!m_openLoading && m_openFailure) {
        QLabel *failure = roleLabel(*m_openFailure, u"error"_s, body);
        failure->setObjectName(u"sponsorshipDetailFailure"_s);
        lines->addWidget(failure);
    } else if (!m_openLoading) {
        const QList<QList<reg::Line>> blocks{reg::detailLines(*open), reg::appendixDLines(m_appendixD),
                                             reg::salaryLines(m_salary)};
        for (const QList<reg::Line> &block : blocks) {
            // Skipped before the spacing is added, so an empty block leaves no gap.
            if (block.isEmpty())
                continue;
            lines->addSpacing(6);
            for (const reg::Line &line : block)
                lines->addWidget(sponsorLineLabel(line, body));
        }
    }
    showDetailCard(m_workers, card);
}

// Splits the events in one pass, so each group keeps the order in which they were loaded.
void SponsorshipScreen::refreshEvents()
{
    QList<SponsorEventModel> open, closed;
    for (const SponsorEventModel &e : std::as_const(m_events))
        (reg::isOpen(e) ? open : closed) << e;
    m_openModel->setRecords(open);
    m_closedModel->setRecords(closed);
    m_openEvents->setVisible(!open.isEmpty());
    m_noOpenEvents->setVisible(open.isEmpty());
    m_closedPart->setVisible(!closed.isEmpty());
}

void SponsorshipScreen::refreshSelfCheck()
{
    m_selfCheckSpinner->setVisible(m_selfCheckRunning);
    m_selfCheckFailureLabel->setVisible(!m_selfCheckRunning && m_selfCheckFailure);
    m_selfCheckFailureLabel->setText(m_selfCheckFailure.value_or(QString()));
    // Summary and rows need a report, no run in progress and no failure. After a failed run an
    // older report stays in m_report but is hidden, so it cannot be taken for the latest result.
    const bool held = !m_selfCheckRunning && !m_selfCheckFailure && m_report;
    m_selfCheckSummary->setVisible(held);
    m_selfCheckSummary->setText(m_report ? reg::selfCheckSummary(*m_report) : QString());
    // A report without a worker list is treated like one with an empty list, which hides the cards
    // and keeps the summary.
    const QList<SponsorSelfCheckWorker> rows =
        held ? m_report->workers.value_or(QList<SponsorSelfCheckWorker>{}) : QList<SponsorSelfCheckWorker>{};
    m_selfCheckModel->setRecords(rows);
    m_selfCheckList->setVisible(!rows.isEmpty());
}

QStringList SponsorshipScreen::detailTexts() const
{
    return labelTexts(m_workers->detail());
}

QStringList SponsorshipScreen::selfCheckTexts() const
{
    // isVisibleTo(this) asks whether a label would show if the screen were shown, so the answer
    // does not depend on the screen itself being on display.
    return shownTexts({m_selfCheckFailureLabel, m_selfCheckSummary},
                      [this](const QLabel *label) { return label->isVisibleTo(this); });
}

// Opens a record and loads its two reports, or closes it when it is already open. The id is taken
// by value because the caller's string may be gone once the coroutine is suspended.
QCoro::Task<void> SponsorshipScreen::openRecord(QString sponsorshipId)
{
    QPointer<SponsorshipScreen> self(this);
    // Raised on closing as well as on opening. If A is opened as generation 1 and B as 2 while A
    // still loads, A's answer compares 1 with 2 and is dropped, so its reports never appear under
    // B.
    const quint64 generation = ++m_openGeneration;
    // Cleared before the first redraw; otherwise the new record's card could show the reports or
    // the error of the previous one.
    m_appendixD.reset();
    m_salary.reset();
    m_openFailure.reset();
    if (m_openId == sponsorshipId) {
        m_openId.reset();
        m_openLoading = false;
        refreshDetail();
        co_return;
    }
    m_openId = sponsorshipId;
    m_openLoading = true;
    // Draws the card in its loading state before the first wait.
    refreshDetail();
    SponsorshipSource &source = m_source;
    const QString log = u"SponsorshipScreen: could not read a record's reports"_s;
    Partial<AppendixDReport> appendix = co_await attempt(source.appendixD(sponsorshipId), log, words());
    // `self` has to be tested first, because reading m_openGeneration needs a living screen.
    if (!self || generation != m_openGeneration)
        co_return;
    Partial<SalaryEvidenceReport> salary;
    // Salary evidence is not requested once the first report has failed. `salary` then stays as
    // constructed, and the failure below is taken from the first report.
    if (appendix)
        salary = co_await attempt(source.salaryEvidence(sponsorshipId), log, words());
    // An opening that is no longer the latest (another card, or this one closed and opened again) is dropped.
    if (!self || generation != m_openGeneration)
        co_return;
    if (!appendix || !salary) {
        m_openFailure = !appendix ? appendix.error() : salary.error();
    } else {
        m_appendixD = appendix.value();
        m_salary = salary.value();
    }
    // Must be reset before the redraw, which would otherwise still show the card as loading.
    m_openLoading = false;
    refreshDetail();
}

// Asks for a new record and saves it. An empty answer means the dialog was cancelled or dismissed,
// and `self` is checked because the screen may have been destroyed while it was open.
QCoro::Task<void> SponsorshipScreen::showCreateSponsorship()
{
    if (isBusy())
        co_return;
    QPointer<SponsorshipScreen> self(this);
    const std::optional<SponsorshipFormResult> result =
        co_await SponsorshipFormDialog::ask(this, m_staff, AppClock::today(), std::nullopt);
    if (!self || !result)
        co_return;
    co_await ScreenAction::run(this, creation(*result), writeReport(u"Sponsorship record saved."_s));
}

// The writes as tasks for ScreenAction::run, made outside the coroutines that await them (GCC keeps no lambda temporary
// in a coroutine frame).
std::function<QCoro::Task<void>()> SponsorshipScreen::creation(SponsorshipFormResult result)
{
    // createFrom() takes the result by value, so its coroutine keeps its own copy and does not
    // depend on this lambda living on.
    return [this, result] { return createFrom(result); };
}

std::function<QCoro::Task<void>()> SponsorshipScreen::correction(QString sponsorshipId, SponsorshipFormResult result)
{
    return [this, sponsorshipId, result] { return correctFrom(sponsorshipId, result); };
}

std::function<QCoro::Task<void>()> SponsorshipScreen::reporting(QString eventId, std::optional<QString> reference)
{
    // Captures the source instead of `this`, so the write itself does not reach through the
    // screen. dismissal() does the same.
    SponsorshipSource *source = &m_source;
    return [source, eventId, reference] { return source->markReported(eventId, reference); };
}

std::function<QCoro::Task<void>()> SponsorshipScreen::dismissal(QString eventId, QString reason)
{
    SponsorshipSource *source = &m_source;
    return [source, eventId, reason] { return source->dismiss(eventId, reason); };
}

QCoro::Task<void> SponsorshipScreen::createFrom(SponsorshipFormResult result)
{
    SponsorshipDraft draft;
    draft.set(u"route"_s, result.route);
    draft.set(u"cos_number"_s, result.cosNumber);
    draft.set(u"notes"_s, result.notes);
    draft.setDate(u"sponsorship_started_on"_s, result.startedOn);
    draft.setDate(u"visa_expires_on"_s, result.visaExpiresOn);
    // A blank salary or hours field is left out of the draft altogether, unlike in correctFrom(),
    // which has to be able to clear an old value.
    if (result.salaryPence)
        draft.set(u"cos_salary_pence"_s, *result.salaryPence);
    if (result.hoursPerWeek)
        draft.set(u"cos_hours_per_week"_s, *result.hoursPerWeek);
    // The form does not enable "Save" without a worker when adding, so the empty id is just the
    // fallback for a result that has none.
    co_await m_source.createSponsorship(std::move(draft), result.employeeId.value_or(QString()));
}

QCoro::Task<void> SponsorshipScreen::showEditSponsorship(QString sponsorshipId)
{
    if (isBusy())
        co_return;
    // A copy and not a pointer, since a reload during the dialog could replace m_sponsorships. An
    // id that is not in the list ends here without a dialog.
    std::optional<SponsorshipModel> record;
    for (const SponsorshipModel &s : std::as_const(m_sponsorships))
        if (s.id == sponsorshipId)
            record = s;
    if (!record)
        co_return;
    QPointer<SponsorshipScreen> self(this);
    const std::optional<SponsorshipFormResult> result =
        co_await SponsorshipFormDialog::ask(this, m_staff, AppClock::today(), record);
    if (!self || !result)
        co_return;
    co_await ScreenAction::run(this, correction(sponsorshipId, *result),
                               writeReport(u"Sponsorship record corrected."_s));
}

// Sends the form's fields for an existing record. The worker is not among them: the form hands
// back none when correcting.
QCoro::Task<void> SponsorshipScreen::correctFrom(QString sponsorshipId, SponsorshipFormResult result)
{
    using Value = SponsorshipDraft::Value;
    SponsorshipDraft draft;
    draft.set(u"route"_s, result.route);
    draft.set(u"cos_number"_s, result.cosNumber);
    draft.set(u"notes"_s, result.notes);
    // An emptied field is sent as an empty Value so that the draft still names it. If a salary of
    // £38,700.00, held as 3870000 pence, is cleared in the form, leaving the key out would not
    // mention the change at all.
    draft.set(u"cos_salary_pence"_s, result.salaryPence ? Value(*result.salaryPence) : Value());
    draft.set(u"cos_hours_per_week"_s, result.hoursPerWeek ? Value(*result.hoursPerWeek) : Value());
    draft.setDate(u"sponsorship_started_on"_s, result.startedOn);
    draft.setDate(u"visa_expires_on"_s, result.visaExpiresOn);
    co_await m_source.updateSponsorship(std::move(draft), std::move(sponsorshipId));
}

QCoro::Task<void> SponsorshipScreen::showMarkReported(QString eventId)
{
    if (isBusy())
        co_return;
    QPointer<SponsorshipScreen> self(this);
    const std::optional<QString> reference = co_await SponsorEventDialogs::askReported(this);
    if (!self || !reference)
        co_return;
    // No answer means the dialog was cancelled and was dealt with above; an empty text means it
    // was confirmed without a reference, which is sent as none instead of as an empty string.
    const std::optional<QString> sent = reference->isEmpty() ? std::nullopt : reference;
    co_await ScreenAction::run(this, reporting(eventId, sent), writeReport(u"Recorded as reported."_s));
}

QCoro::Task<void> SponsorshipScreen::showDismiss(QString eventId)
{
    if (isBusy())
        co_return;
    QPointer<SponsorshipScreen> self(this);
    const std::optional<QString> reason = co_await SponsorEventDialogs::askDismissal(this);
    // Unlike the optional reference in showMarkReported(), a reason is required: an empty one is
    // treated like a cancel and nothing is written.
    if (!self || !reason || reason->isEmpty())
        co_return;
    co_await ScreenAction::run(this, dismissal(eventId, *reason), writeReport(u"Event set aside."_s));
}

QCoro::Task<void> SponsorshipScreen::loadSelfCheck()
{
    // Leaving and reopening the section during a run must not start a second one. With at most one
    // run at a time, no generation counter is needed here.
    if (m_selfCheckRunning)
        co_return;
    QPointer<SponsorshipScreen> self(this);
    m_selfCheckRunning = true;
    // Cleared before the redraw, so that a retry shows the spinner without the old error coming
    // back into view.
    m_selfCheckFailure.reset();
    refreshSelfCheck();
    SponsorshipSource &source = m_source;
    const Partial<SponsorSelfCheckReport> report =
        co_await attempt(source.selfCheck(), u"SponsorshipScreen: the self-check failed"_s, words());
    if (!self)
        co_return;
    if (!report)
        m_selfCheckFailure = report.error();
    else
        m_report = report.value();
    // Has to be reset before refreshSelfCheck(), which hides both report and failure while a run
    // is marked as going on.
    m_selfCheckRunning = false;
    // The disclaimer also depends on the report, which arrives apart from the register load, so it
    // is worked out again here.
    m_disclaimer->setText(reg::disclaimer(m_sponsorships, m_events, m_report));
    refreshSelfCheck();
}

// Prints the records already held in memory, without a new fetch. Events and the self-check are
// not passed to the request.
void SponsorshipScreen::fillPrint(PdfReportRequest &request)
{
    request.subtitle = reg::printSubtitle(m_sponsorships, AppClock::now());
    request.headers = reg::printHeaders();
    request.sections = {PdfReportSection{QString(), reg::buildSponsorshipRows(m_sponsorships)}};
}

ScreenAction::Printer SponsorshipScreen::printer()
{
    return ScreenAction::printerOf(m_source);
}
