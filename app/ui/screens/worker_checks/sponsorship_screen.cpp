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
    static const QHash<int, QString> roles{{int(reg::Tone::bold), u"bold"_s},
                                           {int(reg::Tone::muted), u"subdued"_s},
                                           {int(reg::Tone::error), u"error"_s},
                                           {int(reg::Tone::warning), u"statusLine"_s}};
    QLabel *label = roleLabel(line.text, roles.value(int(line.tone)), parent);
    if (line.tone == reg::Tone::warning)
        label->setProperty("tone", u"warning"_s);
    if (!line.name.isEmpty())
        label->setObjectName(line.name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

/// The row delegate's name for a line's tone.
QString sponsorTone(reg::Tone tone)
{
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
    QString subtitle;
    QString accent;
    QStringList tones;
};

SponsorTileLines sponsorTileLines(const QList<reg::Line> &lines)
{
    SponsorTileLines out;
    QStringList plain, accents;
    for (const reg::Line &line : lines) {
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
    view->setResizeMode(QListView::Adjust);
    view->setMouseTracking(true);
    return view;
}

} // namespace

SponsorshipScreen::SponsorshipScreen(QWidget *parent, SponsorshipSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : SponsorshipSource::shared())
{
    setObjectName(u"sponsorshipScreen"_s);
    setScreenTitle(u"Sponsorship"_s);
    m_bar = RegisterBar(
        this, u"Print records"_s, u"sponsorship"_s, [this] { printRegister(); }, [this] { load(); });

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(10);

    QVBoxLayout *noticeText = addRegisterNotice(column, u"sponsorshipDisclaimer"_s, content);
    QWidget *notice = noticeText->parentWidget();
    m_disclaimer = roleLabel(QString(), u"bold"_s, notice);
    m_disclaimer->setObjectName(u"sponsorshipDisclaimerText"_s);
    noticeText->addWidget(m_disclaimer);
    noticeText->addWidget(roleLabel(u"Reports are made by your organisation, through the Sponsorship Management "
                                    u"System, within 10 working days of becoming aware. This app never files "
                                    u"anything with UKVI."_s,
                                    QString(), notice));

    m_chips = addSectionChips(column, u"sponsorshipSection_"_s,
                              {{u"workers"_s, u"Sponsored workers"_s},
                               {u"events"_s, u"Reportable events"_s},
                               {u"selfCheck"_s, u"Self-check"_s}},
                              this, [this](int i) { chooseSection(Section(i)); });

    m_sections = new QStackedWidget(content);
    m_sections->addWidget(buildWorkersPage());
    m_sections->addWidget(buildEventsPage());
    m_sections->addWidget(buildSelfCheckPage());
    column->addWidget(m_sections, 1);

    m_load = addRegisterLoad(this, content, [this] { load(); });
    m_chips->button(0)->setChecked(true);
    refreshActions();
    load();
}

SponsorshipScreen::~SponsorshipScreen() = default;

void SponsorshipScreen::registerForSponsorship()
{
    ScreenRegistry::registerScreen(AppScreen::sponsorship, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new SponsorshipScreen(parent);
    });
}

QWidget *SponsorshipScreen::buildWorkersPage()
{
    auto *page = new QWidget();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QHBoxLayout;
    m_workersHeading = roleLabel(reg::sponsoredWorkersHeading(0), u"strong"_s, page);
    m_workersHeading->setObjectName(u"sponsoredWorkersHeading"_s);
    heading->addWidget(m_workersHeading, 1);
    m_add = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().primary, 18), u"Add"_s, page);
    m_add->setObjectName(u"addSponsorshipButton"_s);
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, [this] { showCreateSponsorship(); });
    heading->addWidget(m_add);
    layout->addLayout(heading);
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
        const QDate today = AppClock::today();
        QList<reg::Line> lines{{sponsorshipRouteLabel(s.route)}, {reg::sinceLine(s, today), reg::Tone::muted}};
        if (const auto expiry = reg::cardExpiry(s, today))
            lines << reg::Line{*expiry, reg::Tone::error};
        return lines;
    });
    model->setRoleData(TileRoles::selected, [this](const SponsorshipModel &s) { return QVariant(m_openId == s.id); });
    model->setRoleData(TileRoles::disabled, [this](const SponsorshipModel &) { return QVariant(m_busy); });
    model->setRoleData(TileRoles::buttons, [this](const SponsorshipModel &s) {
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
    connect(m_workers, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const auto s = m_workers->recordAt(row); s && !m_busy)
            openRecord(s->id);
    });
    connect(m_workers, &RecordListPaneBase::backToList, this, [this] {
        m_openId.reset();
        m_workers->list()->viewport()->update();
    });
    if (auto *delegate = qobject_cast<TileRowDelegate *>(m_workers->list()->itemDelegate()))
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
            const auto s = m_workers->recordAt(m_workers->proxy()->mapToSource(index).row());
            if (!s || m_busy)
                return;
            if (button == 0)
                openRecord(s->id);
            else
                showEditSponsorship(s->id);
        });
    layout->addWidget(m_workers, 1);
    return page;
}

QWidget *SponsorshipScreen::buildEventsPage()
{
    auto *content = new QWidget();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(roleLabel(u"Reportable events"_s, u"strong"_s, content));
    layout->addWidget(roleLabel(u"A sponsor must report a sponsored worker absent from work without permission for "
                                u"more than 10 consecutive working days. Working days, not calendar days — a "
                                u"weekend inside a run neither breaks it nor counts towards it."_s,
                                QString(), content));
    const auto eventModel = [this] {
        auto *model = new RecordTableModel<SponsorEventModel>(
            [](const SponsorEventModel &e) { return e.id; },
            {{u"Worker"_s, [](const SponsorEventModel &e) { return QVariant(reg::workerName(e.staffName)); }}}, this);
        sponsorTileRoles<SponsorEventModel>(model, [](const SponsorEventModel &e) { return reg::eventLines(e); });
        model->setRoleData(TileRoles::disabled, [this](const SponsorEventModel &) { return QVariant(m_busy); });
        model->setRoleData(SponsorshipRoles::cardName,
                           [](const SponsorEventModel &e) { return QVariant(u"sponsorEventCard_"_s + e.id); });
        return model;
    };
    m_openModel = eventModel();
    m_openModel->setRoleData(TileRoles::buttons, [](const SponsorEventModel &) {
        return QVariant(QStringList{u"check_circle"_s, u"close"_s});
    });
    m_openModel->setRoleData(TileRoles::buttonTips, [](const SponsorEventModel &) {
        return QVariant(QStringList{u"Record as reported"_s, u"Set aside"_s});
    });
    m_openModel->setRoleData(SponsorshipRoles::buttonNames, [](const SponsorEventModel &e) {
        return QVariant(QStringList{u"markReported_"_s + e.id, u"dismissEvent_"_s + e.id});
    });
    m_closedModel = eventModel();

    m_openEvents = sponsorCardList(u"openSponsorEvents"_s, m_openModel, content);
    layout->addWidget(m_openEvents);
    if (auto *delegate = qobject_cast<TileRowDelegate *>(m_openEvents->itemDelegate()))
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
            if (m_busy || !index.isValid())
                return;
            const QString id = m_openModel->at(index.row()).id;
            if (button == 0)
                showMarkReported(id);
            else
                showDismiss(id);
        });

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
    auto *content = new QWidget();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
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

void SponsorshipScreen::resizeEvent(QResizeEvent *event)
{
    m_bar.fit(this);
    ShellScreen::resizeEvent(event);
}

void SponsorshipScreen::refreshActions()
{
    m_bar.refresh(m_loading, m_printing);
}

void SponsorshipScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
    for (QListView *view : {m_workers->list(), m_openEvents})
        view->viewport()->update();
    refreshDetail();
}

void SponsorshipScreen::chooseSection(Section section)
{
    m_section = section;
    m_chips->button(int(section))->setChecked(true);
    m_sections->setCurrentIndex(int(section));
    if (section == Section::selfCheck && !m_report)
        loadSelfCheck();
}

namespace {

/// The register's words for a failure that carries none for people.
rotaapi::FailureWords sponsorshipWords()
{
    return {.fallback = u"Something went wrong."_s};
}

} // namespace

QCoro::Task<SponsorshipScreen::Register> SponsorshipScreen::readRegister(ScreenLoad::Ticket ticket)
{
    SponsorshipSource &source = m_source;
    OrgDirectory &directory = OrgDirectory::instance();
    Register read;
    read.staff = co_await directory.fetchResolvedEmployees();
    if (!ticket.current())
        co_return read;
    read.sponsorships = co_await source.sponsorships();
    if (!ticket.current())
        co_return read;
    read.events = co_await source.events();
    co_return read;
}

QCoro::Task<void> SponsorshipScreen::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    m_loadFailure.reset();
    refreshActions();
    Partial<Register> read =
        co_await attempt(readRegister(ticket), u"SponsorshipScreen: could not load the register"_s, sponsorshipWords());
    if (!ticket.current())
        co_return;
    m_loading = false;
    refreshActions();
    if (!read) {
        m_loadFailure = read.error();
        m_load->fail(ticket, *m_loadFailure);
        co_return;
    }
    m_staff = std::move(read.get()->staff);
    m_sponsorships = std::move(read.get()->sponsorships);
    m_events = std::move(read.get()->events);
    m_disclaimer->setText(reg::disclaimer(m_sponsorships, m_events, m_report));
    refreshWorkers();
    refreshEvents();
    m_load->finish(ticket, true);
}

void SponsorshipScreen::refreshWorkers()
{
    m_workersHeading->setText(reg::sponsoredWorkersHeading(m_sponsorships.size()));
    m_noSponsorships->setVisible(m_sponsorships.isEmpty());
    m_workers->setVisible(!m_sponsorships.isEmpty());
    m_workers->model()->setRecords(m_sponsorships);
    m_workers->load()->finish(m_workers->load()->begin(), true);
    refreshDetail();
}

void SponsorshipScreen::refreshDetail()
{
    const SponsorshipModel *open = nullptr;
    if (m_openId)
        for (const SponsorshipModel &s : std::as_const(m_sponsorships))
            if (s.id == *m_openId)
                open = &s;
    m_workers->list()->viewport()->update();
    if (!open) {
        m_workers->closeDetail();
        return;
    }
    const RegisterDetailCard card = registerDetailCard(u"sponsorshipDetail"_s, 4, 280);
    QFrame *frame = card.frame;
    QHBoxLayout *header = card.header;
    header->addWidget(roleLabel(reg::workerName(open->staffName), u"strong"_s, frame), 1);
    auto *close = new QPushButton(u"Close record"_s, frame);
    close->setObjectName(u"openSponsorship_"_s + open->id);
    close->setProperty("variant", u"text"_s);
    close->setAutoDefault(false);
    close->setEnabled(!m_busy);
    auto *edit = new QPushButton(u"Correct record"_s, frame);
    edit->setObjectName(u"editSponsorship_"_s + open->id);
    edit->setAutoDefault(false);
    edit->setEnabled(!m_busy);
    const QString id = open->id;
    connect(close, &QPushButton::clicked, this, [this, id] { openRecord(id); });
    connect(edit, &QPushButton::clicked, this, [this, id] { showEditSponsorship(id); });
    header->addWidget(close);
    header->addWidget(edit);

    QVBoxLayout *lines = card.lines;
    QWidget *body = lines->parentWidget();
    if (m_openLoading) {
        auto *spinner = new BusySpinner(body, 28);
        spinner->setObjectName(u"sponsorshipDetailProgress"_s);
        lines->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (m_openFailure) {
        QLabel *failure = roleLabel(*m_openFailure, u"error"_s, body);
        failure->setObjectName(u"sponsorshipDetailFailure"_s);
        lines->addWidget(failure);
    } else {
        const QList<QList<reg::Line>> blocks{reg::detailLines(*open), reg::appendixDLines(m_appendixD),
                                             reg::salaryLines(m_salary)};
        for (const QList<reg::Line> &block : blocks) {
            if (block.isEmpty())
                continue;
            lines->addSpacing(6);
            for (const reg::Line &line : block)
                lines->addWidget(sponsorLineLabel(line, body));
        }
    }
    lines->addStretch(1);
    m_workers->showDetail(frame);
}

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
    const bool held = !m_selfCheckRunning && !m_selfCheckFailure && m_report;
    m_selfCheckSummary->setVisible(held);
    m_selfCheckSummary->setText(m_report ? reg::selfCheckSummary(*m_report) : QString());
    const QList<SponsorSelfCheckWorker> rows =
        held ? m_report->workers.value_or(QList<SponsorSelfCheckWorker>{}) : QList<SponsorSelfCheckWorker>{};
    m_selfCheckModel->setRecords(rows);
    m_selfCheckList->setVisible(!rows.isEmpty());
}

QStringList SponsorshipScreen::detailTexts() const
{
    QStringList texts;
    if (QWidget *detail = m_workers->detail())
        for (const QLabel *label : detail->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
    return texts;
}

QStringList SponsorshipScreen::selfCheckTexts() const
{
    QStringList texts;
    for (const QLabel *label : {m_selfCheckFailureLabel, m_selfCheckSummary})
        if (label->isVisibleTo(this) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

ScreenAction::Report SponsorshipScreen::writeReport(QString successText)
{
    return {.logText = u"SponsorshipScreen: an action failed"_s,
            .kind = SnackBar::Kind::neutral,
            .words = sponsorshipWords(),
            .successText = std::move(successText),
            .then = [this] { return load(); },
            .busy = {.held = [this] { return m_busy; }, .set = [this](bool busy) { setBusy(busy); }}};
}

QCoro::Task<void> SponsorshipScreen::openRecord(QString sponsorshipId)
{
    QPointer<SponsorshipScreen> self(this);
    const quint64 generation = ++m_openGeneration;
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
    refreshDetail();
    SponsorshipSource &source = m_source;
    const QString log = u"SponsorshipScreen: could not read a record's reports"_s;
    Partial<AppendixDReport> appendix = co_await attempt(source.appendixD(sponsorshipId), log, sponsorshipWords());
    if (!self || generation != m_openGeneration)
        co_return;
    Partial<SalaryEvidenceReport> salary;
    if (appendix)
        salary = co_await attempt(source.salaryEvidence(sponsorshipId), log, sponsorshipWords());
    // An opening that is no longer the latest (another card, or this one closed and opened again) is dropped.
    if (!self || generation != m_openGeneration)
        co_return;
    if (!appendix || !salary) {
        m_openFailure = !appendix ? appendix.error() : salary.error();
    } else {
        m_appendixD = appendix.value();
        m_salary = salary.value();
    }
    m_openLoading = false;
    refreshDetail();
}

QCoro::Task<void> SponsorshipScreen::showCreateSponsorship()
{
    if (m_busy)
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
    return [this, result] { return createFrom(result); };
}

std::function<QCoro::Task<void>()> SponsorshipScreen::correction(QString sponsorshipId, SponsorshipFormResult result)
{
    return [this, sponsorshipId, result] { return correctFrom(sponsorshipId, result); };
}

std::function<QCoro::Task<void>()> SponsorshipScreen::reporting(QString eventId, std::optional<QString> reference)
{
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
    if (result.salaryPence)
        draft.set(u"cos_salary_pence"_s, *result.salaryPence);
    if (result.hoursPerWeek)
        draft.set(u"cos_hours_per_week"_s, *result.hoursPerWeek);
    co_await m_source.createSponsorship(std::move(draft), result.employeeId.value_or(QString()));
}

QCoro::Task<void> SponsorshipScreen::showEditSponsorship(QString sponsorshipId)
{
    if (m_busy)
        co_return;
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

QCoro::Task<void> SponsorshipScreen::correctFrom(QString sponsorshipId, SponsorshipFormResult result)
{
    using Value = SponsorshipDraft::Value;
    SponsorshipDraft draft;
    draft.set(u"route"_s, result.route);
    draft.set(u"cos_number"_s, result.cosNumber);
    draft.set(u"notes"_s, result.notes);
    draft.set(u"cos_salary_pence"_s, result.salaryPence ? Value(*result.salaryPence) : Value());
    draft.set(u"cos_hours_per_week"_s, result.hoursPerWeek ? Value(*result.hoursPerWeek) : Value());
    draft.setDate(u"sponsorship_started_on"_s, result.startedOn);
    draft.setDate(u"visa_expires_on"_s, result.visaExpiresOn);
    co_await m_source.updateSponsorship(std::move(draft), std::move(sponsorshipId));
}

QCoro::Task<void> SponsorshipScreen::showMarkReported(QString eventId)
{
    if (m_busy)
        co_return;
    QPointer<SponsorshipScreen> self(this);
    const std::optional<QString> reference = co_await SponsorEventDialogs::askReported(this);
    if (!self || !reference)
        co_return;
    const std::optional<QString> sent = reference->isEmpty() ? std::nullopt : reference;
    co_await ScreenAction::run(this, reporting(eventId, sent), writeReport(u"Recorded as reported."_s));
}

QCoro::Task<void> SponsorshipScreen::showDismiss(QString eventId)
{
    if (m_busy)
        co_return;
    QPointer<SponsorshipScreen> self(this);
    const std::optional<QString> reason = co_await SponsorEventDialogs::askDismissal(this);
    if (!self || !reason || reason->isEmpty())
        co_return;
    co_await ScreenAction::run(this, dismissal(eventId, *reason), writeReport(u"Event set aside."_s));
}

QCoro::Task<void> SponsorshipScreen::loadSelfCheck()
{
    if (m_selfCheckRunning)
        co_return;
    QPointer<SponsorshipScreen> self(this);
    m_selfCheckRunning = true;
    m_selfCheckFailure.reset();
    refreshSelfCheck();
    SponsorshipSource &source = m_source;
    const Partial<SponsorSelfCheckReport> report =
        co_await attempt(source.selfCheck(), u"SponsorshipScreen: the self-check failed"_s, sponsorshipWords());
    if (!self)
        co_return;
    if (!report)
        m_selfCheckFailure = report.error();
    else
        m_report = report.value();
    m_selfCheckRunning = false;
    m_disclaimer->setText(reg::disclaimer(m_sponsorships, m_events, m_report));
    refreshSelfCheck();
}

QCoro::Task<void> SponsorshipScreen::printRegister()
{
    if (m_loading) {
        SnackBar::show(this, u"Cannot print - the records have not loaded yet."_s);
        co_return;
    }
    if (m_loadFailure) {
        SnackBar::show(this, u"Cannot print - the records could not be loaded. Retry first."_s);
        co_return;
    }
    if (m_printing)
        co_return;
    QPointer<SponsorshipScreen> self(this);
    m_printing = true;
    refreshActions();
    // The rows are those held now: a reload meanwhile does not change what is being printed.
    const QList<SponsorshipModel> held = m_sponsorships;
    PdfReportRequest request;
    request.title = u"Sponsorship Records"_s;
    request.subtitle = reg::printSubtitle(held, AppClock::now());
    request.headers = reg::printHeaders();
    request.sections = {PdfReportSection{QString(), reg::buildSponsorshipRows(held)}};
    request.landscape = true;
    request.emptyMessage = u"No sponsorship records."_s;
    co_await ScreenAction::printReport(this, std::move(request), ScreenAction::datedFileName(u"sponsorship-records"_s),
                                       ScreenAction::printerOf(m_source),
                                       {.logText = u"SponsorshipScreen: could not print the records"_s,
                                        .messagePrefix = u"Could not print the records - "_s,
                                        .kind = SnackBar::Kind::neutral});
    if (!self)
        co_return;
    m_printing = false;
    refreshActions();
}
