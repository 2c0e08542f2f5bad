/*
 * Shows the compliance register as a card list and lets the user add, change, withdraw and print
 * records. The constructor builds the widgets and starts bootstrap(), which loads staff names and
 * credential types and then opens a poll stream whose lists pass through show() into the pane.
 * Adding, changing and withdrawing do not edit the list here: once a change is through, the stream
 * is asked to poll at once, so the rows come from the source. Much of the work is in coroutines,
 * so code after a co_await first checks that the screen, or the load it belongs to, is still
 * current.
 */
#include "app/ui/screens/compliance_registers/compliance_screen.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/uk_wall_clock.h"
#include "app/models/worker_checks/credential_type_models.h"
#include "app/services/core/compliance_registers/compliance_register_display.h"
#include "app/services/core/reports/compliance_register_rows.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/core/worker_checks/credential_catalogue.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/compliance_registers/compliance_record_dialog.h"
#include "app/ui/screens/compliance_registers/compliance_registers_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/built_report_print.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

HelpTopic complianceHelp()
{
    return HelpTopic{
        u"Compliance Records"_s,
        {HelpSection{u"What this screen does"_s,
                     u"Track licences and certifications per employee — DBS checks, SIA licences, right-to-work, "
                     u"driving licences and training certificates — with expiry dates. Records expiring within 30 "
                     u"days appear on the Dashboard."_s},
         HelpSection{u"Which credentials you can record"_s,
                     u"The list follows your Organisation Type, and is a suggestion rather than a restriction. A care "
                     u"provider is offered a DBS certificate; a nursery is offered paediatric first aid; a transport "
                     u"operator is offered a Driver CPC and a tachograph card.\n"
                     u"You can record a credential your sector is not offered — an employer who genuinely requires a "
                     u"food hygiene certificate of a care worker must be able to keep that record, and refusing would "
                     u"make the record wrong rather than tidy. You can also add your own."_s},
         HelpSection{u"What \"no expiry date\" means"_s,
                     u"Two different things, and the app keeps them apart. Some credentials genuinely never expire, "
                     u"and those are not chased. Others should have a date and nobody recorded one — those are listed "
                     u"as missing an expiry, because \"we do not know\" is not the same as \"it is fine\".\n"
                     u"Expiry is now worked out on the server, so a credential that lapses while nobody opens the app "
                     u"is still noticed."_s}}};
}

/// The row delegate's tone for an expiry level.
QString levelTone(ComplianceStatusLevel level)
{
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when a level is added. A missing expiry shares the warning tone with one about to
    // lapse, while noExpiry leaves the switch and gets the neutral tone.
    switch (level) {
    case ComplianceStatusLevel::valid:
        return u"success"_s;
    case ComplianceStatusLevel::expiringSoon:
    case ComplianceStatusLevel::missingExpiry:
        return u"warning"_s;
    case ComplianceStatusLevel::expired:
        return u"error"_s;
    case ComplianceStatusLevel::noExpiry:
        break;
    }
    return u"subdued"_s;
}

// Reads the clock on each call, so a screen left open past midnight judges levels against the new
// day the next time it asks.
QDate ukToday()
{
    return ComplianceStatus::ukToday(AppClock::nowUtc());
}

// Takes the date as the value carries it, with no change of time zone; endedLine() below converts
// its instant to UK time first.
QString dayText(const QDateTime &at)
{
    return DateText::format(at.date(), DateText::DayPadded);
}

/// "Superseded 03 Mar 2026 by Amy Hart: Renewed" (or "Withdrawn ..."); empty for a current record.
QString endedLine(const ComplianceRecordModel &r)
{
    const ComplianceRecordModel::History &h = r.history();
    // This return also protects the dereference of endedAt below, which relies on an ended record
    // carrying its end time.
    if (h.isCurrent())
        return {};
    // The instant becomes UK wall time before the date is taken: an end at 23:30 UTC on 30 June is
    // 00:30 on 1 July in British summer time, so the line says 01 Jul.
    QString line = (h.isWithdrawn() ? u"Withdrawn "_s : u"Superseded "_s)
                   + DateText::format(ukWallClockOf(*h.endedAt).date(), DateText::DayPadded);
    // Name and reason are each left out when absent or empty, so the shortest line is "Withdrawn
    // 03 Mar 2026".
    if (h.endedBy && !h.endedBy->isEmpty())
        line += u" by "_s + *h.endedBy;
    if (h.endedReason && !h.endedReason->isEmpty())
        line += u": "_s + *h.endedReason;
    return line;
}

} // namespace

// The source is kept by reference and must outlive the screen. bootstrap() comes last because it
// uses the pane, the banner, the checkbox and the New Record button, which must exist by then.
// QCoro tasks start at once and run on after their handle is dropped, which is how the constructor
// and the slots here can call coroutines without awaiting them.
ComplianceScreen::ComplianceScreen(ComplianceRegistersSource &source, PollTimerFactory timers, QWidget *parent)
    : ShellScreen(parent)
    , m_source(source)
    , m_timers(std::move(timers))
{
    setObjectName(u"complianceScreen"_s);
    setScreenTitle(u"Compliance"_s);
    // Kept as a member because print() asks whether this action is still running and hands it to
    // the print helper.
    m_print = new QAction(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 20), u"Print records"_s, this);
    m_print->setObjectName(u"print-compliance-records"_s);
    m_print->setToolTip(u"Print records"_s);
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    setScreenActions({m_print, new HelpButton(complianceHelp(), this)});

    m_banner = new QFrame(this);
    m_banner->setObjectName(u"crStaffBanner"_s);
    m_banner->setProperty("role", u"warningBanner"_s);
    auto *bannerLayout = new QHBoxLayout(m_banner);
    m_bannerText = new QLabel(m_banner);
    // Plain text, since bootstrap() may append an error message that must be shown literally and
    // not read as markup.
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setWordWrap(true);
    bannerLayout->addWidget(m_bannerText);
    m_banner->hide();
    bodyLayout()->addWidget(m_banner);

    // The pane identifies a row by its record id. The title looks the employee up in m_names,
    // which is why bootstrap() fills the names before it opens the stream.
    m_pane = new RecordListPane<ComplianceRecordModel>(
        [](const ComplianceRecordModel &r) { return r.id(); },
        {{u"Record"_s,
          [this](const ComplianceRecordModel &r) {
              return QVariant(employeeName(r.staffId()) + u" — "_s + r.name());
          }}},
        {.objectName = u"crList"_s,
         .texts = {.emptyIcon = u"verified_user"_s, .emptyTitle = u"No compliance records yet."_s},
         .cards = true},
        this);
    RecordTableModel<ComplianceRecordModel> *model = m_pane->model();
    model->setRoleData(TileRoles::subtitle, [](const ComplianceRecordModel &r) {
        // A current record gets two lines and an ended one a third: the kind, then for example
        // "Issued 03 Mar 2026 • Expires 03 Mar 2029", then the text of endedLine().
        const QString dates = u"Issued "_s + dayText(r.issueDate())
                              + (r.expiryDate() ? u" • Expires "_s + dayText(*r.expiryDate()) : u" • No expiry"_s);
        const QString ended = endedLine(r);
        return QVariant(complianceregister::kindLabelOf(r) + u'\n' + dates
                        + (ended.isEmpty() ? QString() : u'\n' + ended));
    });
    // An earlier or withdrawn record has no expiry status of its own: it no longer counts.
    model->setRoleData(TileRoles::accent, [](const ComplianceRecordModel &r) {
        if (!r.history().isCurrent())
            return QVariant(r.history().isWithdrawn() ? u"Withdrawn"_s : u"Superseded"_s);
        return QVariant(ComplianceDisplay::statusLabel(complianceregister::levelOf(r, ukToday())));
    });
    // Tests the same conditions as the accent above, so label and colour agree; a change to one
    // belongs in the other and in the icon tone below.
    model->setRoleData(TileRoles::accentTones, [](const ComplianceRecordModel &r) {
        if (!r.history().isCurrent())
            return QVariant(QStringList{u"subdued"_s});
        return QVariant(QStringList{levelTone(complianceregister::levelOf(r, ukToday()))});
    });
    model->setRoleData(TileRoles::icon, [](const ComplianceRecordModel &) { return QVariant(u"verified_user"_s); });
    model->setRoleData(TileRoles::iconTone, [](const ComplianceRecordModel &r) {
        if (!r.history().isCurrent())
            return QVariant(u"subdued"_s);
        return QVariant(levelTone(complianceregister::levelOf(r, ukToday())));
    });
    // Only the current record is changed (by a new one) or withdrawn.
    model->setRoleData(TileRoles::buttons, [](const ComplianceRecordModel &r) {
        // Position matters: the click handler below gets only a button's index, and the colours
        // and tips are listed in the same order, edit first and withdraw second. An ended record
        // gets an empty list, so it offers neither.
        return r.history().isCurrent() ? QVariant(QStringList{u"edit"_s, u"delete"_s}) : QVariant(QStringList{});
    });
    model->setRoleData(TileRoles::buttonColors, [](const ComplianceRecordModel &) {
        return QVariant(QStringList{u"primary"_s, u"error"_s});
    });
    model->setRoleData(TileRoles::buttonTips, [](const ComplianceRecordModel &) {
        return QVariant(QStringList{u"Change record"_s, u"Withdraw record"_s});
    });
    // With another kind of delegate the cast yields null and the buttons are not connected.
    if (auto *tiles = qobject_cast<TileRowDelegate *>(m_pane->list()->itemDelegate()))
        connect(tiles, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
            // The view hands over a proxy index, so it is mapped back to the model's own row
            // before the lookup, which may still find no record.
            const auto record = m_pane->recordAt(m_pane->proxy()->mapToSource(index).row());
            if (!record)
                return;
            if (button == 0)
                showRecordDialog(*record);
            else
                confirmDelete(record->id());
        });
    // Retry repeats the whole start, staff and credential types included, not just the records.
    m_pane->load()->setRetry([this] { bootstrap(); });
    bodyLayout()->addWidget(m_pane, 1);

    auto *actions = new QHBoxLayout();
    actions->setContentsMargins(16, 4, 16, 12);
    m_showHistory = new QCheckBox(u"Show earlier and withdrawn records"_s, this);
    m_showHistory->setObjectName(u"crShowHistory"_s);
    // The stream's fetch reads the checkbox itself, so the handler only has to ask for a poll.
    // Before bootstrap() has made the stream there is nothing to poll, and the first fetch picks
    // up the ticked state.
    connect(m_showHistory, &QCheckBox::toggled, this, [this] {
        if (m_stream)
            m_stream->pollNow();
    });
    actions->addWidget(m_showHistory);
    actions->addStretch(1);
    m_new = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().onPrimary, 18), u"New Record"_s, this);
    m_new->setObjectName(u"crNew"_s);
    m_new->setProperty("role", u"rotaFab"_s);
    // Stays off until bootstrap() has settled the staff list, which is handed to the record
    // dialog.
    m_new->setEnabled(false);
    connect(m_new, &QPushButton::clicked, this, [this] { showRecordDialog(std::nullopt); });
    actions->addWidget(m_new);
    bodyLayout()->addLayout(actions);

    bootstrap();
}

ComplianceScreen::~ComplianceScreen() = default;

void ComplianceScreen::registerForCompliance()
{
    // The factory captures nothing and asks for the shared source when a screen is built, not at
    // registration.
    ScreenRegistry::registerScreen(AppScreen::compliance, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new ComplianceScreen(ComplianceRegistersSource::instance(), {}, parent);
    });
}

QString ComplianceScreen::staffBanner() const
{
    // isVisibleTo() asks whether the banner would show if the screen did, so the answer holds even
    // while the screen itself is not on display.
    return m_banner->isVisibleTo(this) ? m_bannerText->text() : QString();
}

QString ComplianceScreen::employeeName(const QString &staffId) const
{
    // An id missing from the directory gives "Unknown", and so does any id when the staff list
    // failed to load, because the hash is then empty.
    const auto found = m_names.constFind(staffId);
    return found == m_names.constEnd() ? u"Unknown"_s : *found;
}

QCoro::Task<void> ComplianceScreen::bootstrap()
{
    // Each run has its own ticket. Once it is no longer current, the run stops after its next
    // await, before it touches a member.
    const ScreenLoad::Ticket ticket = m_pane->load()->begin();
    // Stops the previous stream's deliveries during a reload; the old stream object itself stays
    // until it is replaced further down.
    m_subscription.cancel();
    OrgDirectory &directory = OrgDirectory::instance();
    // Taken before the first await, so the run need not reach the source through a screen that may
    // be gone by then.
    ComplianceRegistersSource &source = m_source;
    // attempt() turns a failure into a value, so a staff list that cannot be read does not stop
    // the load: the records still appear, with the banner above them.
    const Partial<QList<EmployeeModel>> staff =
        co_await attempt(directory.fetchResolvedEmployees(), u"Couldn't load the staff list"_s);
    if (!ticket.current())
        co_return;
    const std::optional<QString> staffError = staff ? std::nullopt : std::optional<QString>(staff.error());
    // Unread, the catalogue served before, the profile pack's kinds or the built-in kinds stay in use.
    const Partial<QList<CredentialTypeOption>> types =
        co_await attempt(source.credentialTypes(), u"Couldn't load the credential types"_s);
    // Adopting is a static call that uses no member of the screen, so it can stand ahead of the
    // ticket check, and types already fetched are kept even if this run was overtaken meanwhile.
    if (types)
        CredentialCatalogue::adopt(*types.get());
    if (!ticket.current())
        co_return;
    // Empty after a failure. The names are cleared before they are filled, so a retry does not mix
    // old and new staff.
    m_staff = staff.valueOr({});
    m_names.clear();
    for (const EmployeeModel &e : std::as_const(m_staff))
        m_names.insert(e.id(), e.name());
    // What the user may read about the failure follows the sentence; without it the sentence stands alone.
    const QString banner = u"Couldn't load the staff list, so records may show an id instead of a name"_s;
    // The generic failure text would add nothing, so the banner then ends in a full stop; a more
    // specific message follows after a dash.
    const bool detailed = staffError && *staffError != rotaapi::genericFailureText();
    m_bannerText->setText(detailed ? QString(banner + u" — "_s + *staffError) : QString(banner + u"."_s));
    // Set both ways, so a good retry hides the banner of the failed run.
    m_banner->setVisible(staffError.has_value());
    m_bootstrapped = true;
    m_new->setEnabled(true);

    // The fetch holds the source and a guarded pointer to the checkbox, not the screen, so a late
    // poll touches no dead widget; with the checkbox gone it asks for current records only. The
    // capture &source binds to the source object itself, not to this coroutine's local name, and
    // so stays valid after the coroutine ends.
    m_stream = std::make_unique<PollStream<QList<ComplianceRecordModel>>>(
        [&source, box = QPointer<QCheckBox>(m_showHistory)] {
            return source.complianceRecords(box && box->isChecked());
        },
        [](const QList<ComplianceRecordModel> &a, const QList<ComplianceRecordModel> &b) { return a == b; },
        PollStream<QList<ComplianceRecordModel>>::defaultInterval, m_timers);
    // Both handlers check the ticket of the run that made them, so an answer arriving after a
    // reload has begun cannot overwrite the newer state.
    m_subscription = m_stream->listen(
        this,
        [this, ticket](const QList<ComplianceRecordModel> &records) {
            if (!ticket.current())
                return;
            // The rows go in before the load is marked finished, so the finished state does not
            // appear over the old rows.
            show(records);
            m_pane->load()->finish(ticket, !records.isEmpty());
        },
        [this, ticket](std::exception_ptr error) {
            // The next good poll replaces the error.
            if (ticket.current())
                m_pane->load()->fail(ticket, u"Error: "_s + rotaapi::userText(error));
        });
}

void ComplianceScreen::show(const QList<ComplianceRecordModel> &records)
{
    // Kept in the order delivered, with ended records included when they were asked for; print()
    // filters this copy.
    m_records = records;
    // By staff name, by character codes; one staff member's records in no set order.
    QList<std::pair<QString, const ComplianceRecordModel *>> keyed;
    // Each name is looked up once here, not in every comparison. The pairs point into `records`,
    // so they are valid only until this function returns.
    keyed.reserve(records.size());
    for (const ComplianceRecordModel &r : records)
        keyed.append({employeeName(r.staffId()), &r});
    // Capitals sort ahead of small letters: "Zoe" comes before "amy", since Z is 90 and a is 97.
    // The stable sort keeps records with equal names in the order they arrived, so rows do not
    // swap places between identical polls.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ComplianceRecordModel> sorted;
    sorted.reserve(keyed.size());
    for (const auto &[name, record] : std::as_const(keyed))
        sorted.append(*record);
    m_pane->model()->setRecords(sorted);
}

QCoro::Task<void> ComplianceScreen::showRecordDialog(std::optional<ComplianceRecordModel> record)
{
    // No record means a new one. The screen can go away while the dialog is open, so m_stream may
    // be read only after this guarded pointer has been checked.
    QPointer<ComplianceScreen> self(this);
    const int answer =
        co_await DialogAwait::openAndAwait(new ComplianceRecordDialog(std::move(record), m_staff, m_source, this));
    // Saved: the list shows it now, not at the next poll.
    if (answer == QDialog::Accepted && self && self->m_stream)
        self->m_stream->pollNow();
}

QCoro::Task<void> ComplianceScreen::confirmDelete(QString recordId)
{
    // A record is never deleted: it is withdrawn with a reason and kept.
    QPointer<ComplianceScreen> self(this);
    // A missing reason means the user backed out, and nothing is sent. The id is a by-value
    // parameter, so it survives this wait.
    const std::optional<QString> reason = co_await ReasonDialog::askForWithdrawalReason(
        this, u"Withdraw Compliance Record?"_s,
        u"The record is kept, marked withdrawn with your name, the time and the reason, and no longer counts."_s);
    if (!self || !reason)
        co_return;
    ComplianceRegistersSource *source = &m_source;
    // The callable stays in this coroutine's frame until run() has finished, and it holds the
    // source and copies of the id and reason, not the screen.
    const std::function<QCoro::Task<void>()> withdraw = [source, recordId, why = *reason] {
        return source->withdrawComplianceRecord(recordId, why);
    };
    const ScreenAction::Report report{.logText = u"Could not withdraw a compliance record"_s,
                                      .messagePrefix = u"Failed to withdraw compliance record: "_s,
                                      .words = {.fallback = rotaapi::genericFailureText()}};
    // Only success asks for a poll; after a failure the list is left as it was.
    const bool removed = co_await ScreenAction::run(this, withdraw, report);
    if (removed && self && self->m_stream)
        self->m_stream->pollNow();
}

// Named (not anonymous): the print's coroutine holds what it builds.
namespace complianceprint {

/// The register's print of `records` (the current ones), `names` by staff id. Made on a worker.
PdfReportRequest recordsReport(const QList<ComplianceRecordModel> &records, const QHash<QString, QString> &names,
                               QDate today)
{
    // `today` comes from the caller, so the subtitle and the status column are worked out against
    // one day even if midnight passes while the report is built.
    PdfReportRequest request;
    request.title = u"Compliance Records"_s;
    request.subtitle = complianceregister::printSubtitle(records, today);
    // These headings must stay in the order of the cells that buildComplianceRecordRows() returns.
    request.headers = {u"Staff"_s,  u"Type"_s,    u"Name"_s,   u"Reference"_s,
                       u"Issued"_s, u"Expires"_s, u"Status"_s, u"Notes"_s};
    request.sections = {PdfReportSection{
        QString(), reportrows::buildComplianceRecordRows(
                       records, DateText::pattern(DateText::DayPadded), names,
                       [today](const ComplianceRecordModel &r) {
                           return ComplianceDisplay::statusLabel(complianceregister::levelOf(r, today));
                       },
                       [](const ComplianceRecordModel &r) { return complianceregister::kindLabelOf(r); })}};
    request.landscape = true;
    request.emptyMessage = u"No compliance records yet."_s;
    return request;
}

} // namespace complianceprint

QCoro::Task<void> ComplianceScreen::print()
{
    // A second trigger while a print is under way is ignored; the same action is passed to
    // printBuiltReport() below.
    if (ScreenAction::isRunning(m_print))
        co_return;
    // The register prints the records that count: current ones, whatever else is showing.
    QList<ComplianceRecordModel> records;
    for (const ComplianceRecordModel &r : std::as_const(m_records))
        if (r.history().isCurrent())
            records << r;
    // Also reached when nothing has loaded yet, or when the loaded records have all ended.
    if (records.isEmpty()) {
        SnackBar::show(this, u"Nothing to print - no compliance records are showing."_s);
        co_return;
    }
    const QDate today = ukToday();
    // One entry per staff member, however many records they have, since a repeated insert replaces
    // the same value.
    QHash<QString, QString> names;
    for (const ComplianceRecordModel &r : records)
        names.insert(r.staffId(), employeeName(r.staffId()));
    // The names are read here (the directory lives on the window's thread); the rows of a large register
    // are made on a worker from the copies.
    const screenprint::RequestBuilder build = [records, names, today] {
        return complianceprint::recordsReport(records, names, today);
    };
    const ScreenAction::Printer printer = ScreenAction::printerOf(m_source);
    co_await screenprint::printBuiltReport(
        this, build, ScreenAction::datedFileName(u"compliance-records"_s), printer,
        {.logText = u"Could not print the compliance records"_s, .messagePrefix = u"Could not print the records - "_s},
        m_print);
}
