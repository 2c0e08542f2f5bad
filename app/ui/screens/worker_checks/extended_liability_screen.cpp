/*
 * Shows the register in two sections, arrangements with an expandable detail card and workers with
 * the way they are engaged, and sends what the user enters to an ExtendedLiabilitySource. gather()
 * reads into local values and stores them in the members together; showRegister() then fills the
 * widgets from those members. loadDetail() opens or closes a card, and refreshDetail() rebuilds
 * the detail pane from m_openId, m_detail, m_detailError and m_detailLoading. The write actions
 * share one path: stop if busy, await a dialog, check that the screen still exists, then pass a
 * task factory to ScreenAction::run. Code that resumes after an await first checks a ticket, a
 * generation or a QPointer before it touches the screen.
 */
#include "app/ui/screens/worker_checks/extended_liability_screen.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/worker_check_liability_rows.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/worker_checks/extended_liability_dialogs.h"
#include "app/ui/screens/worker_checks/extended_liability_source.h"
#include "app/ui/screens/worker_checks/register_screen_frame.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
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
namespace lsreg = ExtendedLiabilityRegister;

namespace {

/// The painted button of a card row: one glyph, its tip, its object name.
struct LiabilityRowButton
{
    QString glyph;
    QString tip;
    QString name;
};

// Gives the base RegisterScreen its wording and object names. The chips stand in the same order as
// the addSection() calls of the constructor: arrangements first, agency workers second.
RegisterTexts liabilityTexts()
{
    return {
        .objectName = u"extendedLiabilityScreen"_s,
        .title = u"Extended Liability"_s,
        .printText = u"Print arrangements"_s,
        .barName = u"extended-liability"_s,
        .noticeName = u"extendedLiabilityExplainer"_s,
        .chipPrefix = u"extendedLiabilitySection_"_s,
        .chips = {{u"arrangements"_s, u"Arrangements"_s}, {u"agencyWorkers"_s, u"Agency workers"_s}},
        .logName = u"ExtendedLiabilityScreen"_s,
        .loadFailed = u"could not load the arrangements"_s,
        .writeFailed = u"a write failed"_s,
        .notLoadedPrint = QString(),
        .failedPrint = u"Cannot print - the arrangements could not be loaded. Retry first."_s,
        .printTitle = u"Extended Liability Arrangements"_s,
        .printStem = u"extended-liability"_s,
        .printEmpty = u"No extended-liability arrangements recorded."_s,
        .printFailed = u"could not print the arrangements"_s,
        .printPrefix = u"Could not print the arrangements - "_s,
    };
}

} // namespace

// Without a source, as in registerForExtendedLiability(), the shared one is used; passing one
// replaces the backend for this screen.
ExtendedLiabilityScreen::ExtendedLiabilityScreen(QWidget *parent, ExtendedLiabilitySource *source)
    : RegisterScreen(liabilityTexts(), parent)
    , m_source(source ? *source : ExtendedLiabilitySource::shared())
{
    QWidget *explainer = noticeText()->parentWidget();
    noticeText()->addWidget(registerLabel(
        u"This records what you tell us about your labour-supply arrangements. It is not legal advice and it does "
        u"not determine whether the extended liability provisions apply to any of your contracts."_s,
        u"bold"_s, explainer));
    noticeText()->addWidget(registerLabel(
        u"Where a worker is supplied to you by an employment business, that business is their employer for the "
        u"Right to Work Scheme and owes the check. Your own exposure for them runs through the arrangement you "
        u"have with that business — a written statement of terms, substitution controls, and identity "
        u"verification — rather than through a check on their employee."_s,
        QString(), explainer));
    addSection(buildArrangementsPage());
    addSection(buildAgencyPage());
    // Has to come after both page builders, since they create the two lists passed here.
    start({m_list->list(), m_workerList});
}

ExtendedLiabilityScreen::~ExtendedLiabilityScreen() = default;

void ExtendedLiabilityScreen::registerForExtendedLiability()
{
    ScreenRegistry::registerScreen(
        AppScreen::extendedLiability,
        [](const ScreenContext &, QWidget *parent) -> QWidget * { return new ExtendedLiabilityScreen(parent); });
}

QWidget *ExtendedLiabilityScreen::buildArrangementsPage()
{
    // sectionPage() sets this pointer and answers the layout of the page, so the page can serve as
    // a parent from the next statement on.
    QWidget *page = nullptr;
    QVBoxLayout *layout = sectionPage(page);
    // The zero is a placeholder until refreshArrangements() sets the real count.
    m_heading = registerLabel(lsreg::arrangementsHeading(0), u"strong"_s, page, u"arrangementsHeading"_s);
    QPushButton *add = addHeading(layout, m_heading, u"Record"_s, u"addArrangementButton"_s, true);
    connect(add, &QPushButton::clicked, this, [this] { showRecordArrangement(); });
    m_includeEndedBox = new QCheckBox(u"Include arrangements that have ended"_s, page);
    m_includeEndedBox->setObjectName(u"includeEndedArrangements"_s);
    // Listens to clicked, which setChecked() does not emit. setIncludeEnded() can therefore set
    // the box itself without starting a second load.
    connect(m_includeEndedBox, &QCheckBox::clicked, this, [this](bool on) { setIncludeEnded(on); });
    layout->addWidget(m_includeEndedBox);
    m_noArrangements = registerLabel(u"No arrangements recorded yet. This is a list of the labour-supply "
                                     u"relationships you have told us about — it is not a list of every contract "
                                     u"you hold."_s,
                                     u"subdued"_s, page, u"noArrangements"_s);
    layout->addWidget(m_noArrangements, 0, Qt::AlignTop); // under the heading, not mid-page, when alone

    // The id identifies a record in the list, and the single column supplies its name. Everything
    // else a card shows comes from the role callbacks set below.
    m_list = new RecordListPane<ExtendedLiabilityArrangement>(
        [](const ExtendedLiabilityArrangement &a) { return a.id; },
        {{u"Counterparty"_s,
          [](const ExtendedLiabilityArrangement &a) {
              return QVariant(a.counterpartyName.isEmpty() ? u"(no name)"_s : a.counterpartyName);
          }}},
        {.objectName = u"arrangementList"_s, .cards = true}, page);
    auto *model = m_list->model();
    m_list->list()->setUniformItemSizes(false);       // a missing-requirements line makes a card taller
    m_list->list()->setResizeMode(QListView::Adjust); // cards wrap again when the open detail narrows the list
    model->setRoleData(TileRoles::subtitle, [](const ExtendedLiabilityArrangement &a) {
        QStringList lines{extendedLiabilityCounterpartyRoleLabel(a.counterpartyRole)};
        if (!a.description.isEmpty())
            lines << a.description;
        return QVariant(lines.join(u'\n'));
    });
    // One to three lines: the date line is present in any case, the status note and the missing
    // requirements only when there is something to say.
    model->setRoleData(TileRoles::accent, [](const ExtendedLiabilityArrangement &a) {
        QStringList lines{lsreg::cardDateLine(a)};
        if (!a.statusNote.isEmpty())
            lines << a.statusNote;
        if (const auto missing = lsreg::missingLine(a))
            lines << *missing;
        return QVariant(lines.join(u'\n'));
    });
    // Built under the same conditions as the accent lines, so that tone n belongs to line n. With
    // no status note but a missing requirement, the lines are date and missing, and the tones
    // "subdued" and "warning". A condition changed in one callback has to change in the other.
    model->setRoleData(TileRoles::accentTones, [](const ExtendedLiabilityArrangement &a) {
        QStringList tones{u"subdued"_s};
        if (!a.statusNote.isEmpty())
            tones << u"text"_s;
        if (lsreg::missingLine(a))
            tones << u"warning"_s;
        return QVariant(tones);
    });
    // Worked out whenever the view asks, not stored in the records. A change of m_openId shows
    // after a repaint, which refreshDetail() requests. With nothing open, the empty optional
    // equals no id.
    model->setRoleData(TileRoles::selected,
                       [this](const ExtendedLiabilityArrangement &a) { return QVariant(m_openId == a.id); });
    model->setRoleData(TileRoles::disabled,
                       [this](const ExtendedLiabilityArrangement &) { return QVariant(isBusy()); });
    // The glyph mirrors what the button will do: collapse the open card, or expand a closed one.
    model->setRoleData(TileRoles::buttons, [this](const ExtendedLiabilityArrangement &a) {
        return QVariant(QStringList{m_openId == a.id ? u"expand_less"_s : u"expand_more"_s});
    });
    model->setRoleData(TileRoles::buttonTips, [this](const ExtendedLiabilityArrangement &a) {
        return QVariant(QStringList{m_openId == a.id ? u"Hide record"_s : u"Open record"_s});
    });
    // The cards and their buttons are painted rather than being widgets, so their object names
    // travel as model data.
    model->setRoleData(ExtendedLiabilityRoles::cardName,
                       [](const ExtendedLiabilityArrangement &a) { return QVariant(u"arrangementCard_"_s + a.id); });
    model->setRoleData(ExtendedLiabilityRoles::buttonNames, [](const ExtendedLiabilityArrangement &a) {
        return QVariant(QStringList{u"openArrangement_"_s + a.id});
    });
    // A click on a row only opens. Without the last condition, clicking the open card would reach
    // the toggle in loadDetail() and close it.
    connect(m_list, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const auto a = m_list->recordAt(row); a && !isBusy() && m_openId != a->id)
            loadDetail(a->id);
    });
    // Going back to the list closes the open record by asking loadDetail() for the same id again,
    // which it treats as a toggle.
    connect(m_list, &RecordListPaneBase::backToList, this, [this] {
        if (m_openId && !isBusy())
            loadDetail(*m_openId);
    });
    if (auto *delegate = qobject_cast<TileRowDelegate *>(m_list->list()->itemDelegate()))
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
            // The index comes from the view, which shows the proxy, while recordAt() counts rows
            // of the source model. Unmapped, a sorted or filtered list could open the wrong
            // arrangement.
            const auto a = m_list->recordAt(m_list->proxy()->mapToSource(index).row());
            // Unlike a click on the row there is no test for the open id, so the same button both
            // opens and hides a record.
            if (a && !isBusy())
                loadDetail(a->id);
        });
    layout->addWidget(m_list, 1);
    return page;
}

QWidget *ExtendedLiabilityScreen::buildAgencyPage()
{
    QWidget *page = nullptr;
    QVBoxLayout *layout = sectionPage(page);
    layout->addWidget(registerLabel(u"How each worker is engaged"_s, u"strong"_s, page));
    layout->addWidget(registerLabel(
        u"This is the Code's own contract category, and it decides who owes the right-to-work check. Recording it "
        u"is what makes the count on the Compliance Centre real — leaving it unrecorded is not the same as saying "
        u"somebody is out of scope."_s,
        QString(), page));
    // Left empty here; refreshAgency() fills this line, the error and the empty note, and decides
    // which of them show.
    m_countLine = registerLabel(QString(), u"bold"_s, page, u"suppliedByEmploymentBusinessCount"_s);
    layout->addWidget(m_countLine);
    m_staffErrorLabel = registerLabel(QString(), u"error"_s, page, u"agencyWorkersError"_s);
    layout->addWidget(m_staffErrorLabel);
    m_retryStaff = new QPushButton(u"Try again"_s, page);
    m_retryStaff->setObjectName(u"retryAgencyWorkers"_s);
    m_retryStaff->setProperty("variant", u"filled"_s);
    m_retryStaff->setAutoDefault(false);
    // Runs the whole load again, arrangements included, as the staff step has no load of its own.
    connect(m_retryStaff, &QPushButton::clicked, this, [this] { load(); });
    layout->addWidget(m_retryStaff, 0, Qt::AlignLeft);
    m_noStaff = registerLabel(u"No staff to show yet."_s, u"subdued"_s, page, u"noResolvedStaff"_s);
    layout->addWidget(m_noStaff, 0, Qt::AlignTop);

    using Row = lsreg::WorkerRow;
    // Rows are keyed by staff id, and that id is also what the edit button passes to
    // showContractBasis().
    m_workerModel = new RecordTableModel<Row>([](const Row &r) { return r.staffId; },
                                              {{u"Worker"_s, [](const Row &r) { return QVariant(r.name); }}}, this);
    m_workerModel->setRoleData(TileRoles::subtitle, [](const Row &r) { return QVariant(lsreg::basisLabel(r.basis)); });
    m_workerModel->setRoleData(TileRoles::disabled, [this](const Row &) { return QVariant(isBusy()); });
    m_workerModel->setRoleData(TileRoles::buttons, [](const Row &) { return QVariant(QStringList{u"edit"_s}); });
    // A worker without a recorded basis is offered "Record", one with a basis "Change"; both open
    // the same dialog.
    m_workerModel->setRoleData(TileRoles::buttonTips,
                               [](const Row &r) { return QVariant(QStringList{r.basis ? u"Change"_s : u"Record"_s}); });
    m_workerModel->setRoleData(ExtendedLiabilityRoles::cardName,
                               [](const Row &r) { return QVariant(u"agencyWorkerRow_"_s + r.staffId); });
    m_workerModel->setRoleData(ExtendedLiabilityRoles::buttonNames,
                               [](const Row &r) { return QVariant(QStringList{u"setContractBasis_"_s + r.staffId}); });
    m_workerList = tileListView(u"agencyWorkerList"_s, m_workerModel, page);
    m_workerList->setProperty("role", u"cards"_s);
    m_workerList->setResizeMode(QListView::Adjust);
    m_workerList->setMouseTracking(true);
    // Worker cards have no optional lines, so one measured size can serve them all, in contrast to
    // the arrangement cards.
    m_workerList->setUniformItemSizes(true);
    if (auto *delegate = qobject_cast<TileRowDelegate *>(m_workerList->itemDelegate()))
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
            // The row is used on m_workerModel directly, without the proxy mapping of the
            // arrangement list. The range is checked first, so that at() is not called with a row
            // the model no longer has.
            if (index.row() >= 0 && index.row() < m_workerModel->rowCount() && !isBusy())
                showContractBasis(m_workerModel->at(index.row()).staffId);
        });
    layout->addWidget(m_workerList, 1);
    return page;
}

QListView *ExtendedLiabilityScreen::arrangementList() const
{
    return m_list->list();
}

// The detail pane is rebuilt rather than adjusted because blockButton() reads isBusy() only when
// it makes a button. The rebuild also repaints the arrangement cards, whose disabled role depends
// on the same state.
void ExtendedLiabilityScreen::busyChanged(bool busy)
{
    m_includeEndedBox->setEnabled(!busy);
    m_retryStaff->setEnabled(!busy);
    refreshDetail();
}

void ExtendedLiabilityScreen::setIncludeEnded(bool include)
{
    // A request made while the screen is busy is dropped, not queued, and leaves the flag and the
    // box as they were.
    if (isBusy())
        return;
    // Set before load(), because gather() reads the flag when it asks for the arrangements.
    m_includeEnded = include;
    // Changes nothing after a click, but brings the box into line when this method is called from
    // code.
    m_includeEndedBox->setChecked(include);
    load();
}

// Reads the staff, then maps them to server ids, then fetches the contract bases. If the ticket
// has expired after the first read, it returns the part read so far; gather() makes the same check
// afterwards and throws that part away.
QCoro::Task<ExtendedLiabilityScreen::Workers> ExtendedLiabilityScreen::readWorkers(ScreenLoad::Ticket ticket)
{
    ExtendedLiabilitySource &source = m_source;
    OrgDirectory &directory = OrgDirectory::instance();
    Workers read;
    read.staff = co_await directory.fetchResolvedEmployees();
    if (!ticket.current())
        co_return read;
    // Employees without a server staff id are left out of the map, and workerRows() then reports
    // nullopt for them.
    for (const EmployeeModel &e : std::as_const(read.staff))
        if (const auto id = directory.brokerStaffIdOrNull(e.id()))
            read.serverIds.insert(e.id(), *id);
    read.bases = co_await source.contractBases();
    co_return read;
}

// Collects everything in locals and assigns the members only after the last ticket check. A load
// that has been overtaken thus leaves the earlier data whole, without new arrangements beside an
// old summary. The first two reads are not wrapped in attempt(), so an error in either ends this
// load before a member changes.
QCoro::Task<void> ExtendedLiabilityScreen::gather(ScreenLoad::Ticket ticket)
{
    ExtendedLiabilitySource &source = m_source;
    QList<ExtendedLiabilityArrangement> arrangements = co_await source.arrangements(m_includeEnded);
    if (!ticket.current())
        co_return;
    std::optional<ExtendedLiabilitySummary> summary = co_await source.summary();
    if (!ticket.current())
        co_return;
    // The staff step fails on its own: only the Agency workers section shows it.
    const QString log = logText(u"could not load the workers' contract bases"_s);
    // attempt() turns a failure into a value, so the arrangements and the summary already read can
    // still be stored below.
    Partial<Workers> workers = co_await attempt(readWorkers(ticket), log, words());
    if (!ticket.current())
        co_return;
    m_arrangements = std::move(arrangements);
    m_summary = std::move(summary);
    // After a failed staff step this is an empty Workers, so the staff, bases and ids of an
    // earlier load are cleared too.
    const Workers held = workers.valueOr({});
    m_staff = held.staff;
    m_bases = held.bases;
    m_serverIds = held.serverIds;
    // Reset to nullopt on success, which is what makes an earlier error and its retry button
    // disappear.
    m_staffError = workers ? std::nullopt : std::optional<QString>(workers.error());
}

void ExtendedLiabilityScreen::showRegister()
{
    refreshArrangements();
    refreshAgency();
}

// Puts the loaded arrangements on screen. loadDetail() calls it as well when a record closes,
// because whether the pane shows depends on m_openId.
void ExtendedLiabilityScreen::refreshArrangements()
{
    m_heading->setText(lsreg::arrangementsHeading(m_arrangements.size()));
    m_noArrangements->setVisible(m_arrangements.isEmpty());
    m_list->model()->setRecords(m_arrangements);
    // The records are already at hand, so the pane's own load is begun and finished in one
    // statement instead of around an await.
    m_list->load()->finish(m_list->load()->begin(), true);
    // The detail card lives inside the pane, so an open record keeps the pane on show even when
    // the list is empty. An example is an ended arrangement that was the only one listed when the
    // box for ended arrangements is unticked.
    m_list->setVisible(!m_arrangements.isEmpty() || m_openId);
    refreshDetail();
}

// Joins staff, server ids and recorded bases into rows. refreshAgency() and showContractBasis()
// both use it, so the dialog opens on the same data the list was filled from.
QList<lsreg::WorkerRow> ExtendedLiabilityScreen::workerRows() const
{
    const QHash<QString, QString> ids = m_serverIds;
    return lsreg::workerRows(
        m_staff,
        [&ids](const QString &employeeId) -> std::optional<QString> {
            const auto it = ids.constFind(employeeId);
            return it == ids.cend() ? std::nullopt : std::optional<QString>(*it);
        },
        m_bases);
}

// Chooses between three states: an error with its retry button, the empty note, or the list of
// workers. The count line stands apart from these, since it comes from the summary and not from
// the staff step.
void ExtendedLiabilityScreen::refreshAgency()
{
    // Without a summary the line is hidden rather than showing a count of zero.
    m_countLine->setVisible(m_summary.has_value());
    m_countLine->setText(m_summary ? lsreg::suppliedCountLine(m_summary->workersSuppliedByEmploymentBusiness)
                                   : QString());
    m_staffErrorLabel->setVisible(m_staffError.has_value());
    m_staffErrorLabel->setText(m_staffError.value_or(QString()));
    m_retryStaff->setVisible(m_staffError.has_value());
    // On an error the list is emptied deliberately, and the test below keeps "No staff to show
    // yet." from appearing beside the error.
    const QList<lsreg::WorkerRow> rows = m_staffError ? QList<lsreg::WorkerRow>{} : workerRows();
    m_noStaff->setVisible(!m_staffError && rows.isEmpty());
    m_workerModel->setRecords(rows);
    m_workerList->setVisible(!rows.isEmpty());
}

// Asks isHidden() and not isVisible(): a label inside a section that is not on display counts as
// invisible in Qt, although it has not been hidden itself.
QStringList ExtendedLiabilityScreen::agencyTexts() const
{
    return shownTexts({m_countLine, m_staffErrorLabel, m_noStaff},
                      [](const QLabel *label) { return !label->isHidden(); });
}

// Looks only among the arrangements last loaded. An ended one can be missing here while its detail
// is still open, so callers have to handle nullopt.
std::optional<ExtendedLiabilityArrangement> ExtendedLiabilityScreen::heldArrangement(const QString &id) const
{
    for (const ExtendedLiabilityArrangement &a : m_arrangements)
        if (a.id == id)
            return a;
    return std::nullopt;
}

// Makes the text buttons of the detail pane. The enabled state is taken once, at creation, and
// follows later changes only because busyChanged() rebuilds the pane.
QPushButton *ExtendedLiabilityScreen::blockButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("variant", u"text"_s);
    button->setAutoDefault(false);
    button->setEnabled(!isBusy());
    return button;
}

void ExtendedLiabilityScreen::refreshDetail()
{
    // The selected, disabled and button roles depend on screen state, and no model signal
    // announces their change, so the visible cards are repainted here.
    m_list->list()->viewport()->update();
    if (!m_openId) {
        m_list->closeDetail();
        return;
    }
    const QString id = *m_openId;
    const std::optional<ExtendedLiabilityArrangement> listed = heldArrangement(id);
    // The list supplies the name first. If the arrangement is not listed, or its name is empty,
    // the loaded detail supplies it; while that is still on its way the title stays blank.
    QString title = listed ? listed->counterpartyName : QString();
    if (title.isEmpty() && m_detail)
        title = m_detail->arrangement.counterpartyName;
    auto *hide = blockButton(u"Hide record"_s, u"openArrangement_"_s + id, nullptr);
    hide->setIcon(ShellIcons::icon(u"expand_less"_s, ShellTheme::current().primary, 18));
    // The id is that of the open record, so this unforced call takes the closing branch of
    // loadDetail().
    connect(hide, &QPushButton::clicked, this, [this, id] { loadDetail(id); });
    // Progress shows only when there is nothing else to show. During a forced reload m_detail is
    // still set, so waiting is false and the old blocks stay on screen until the answer arrives.
    const bool waiting = m_detailLoading && !m_detail;
    const RegisterDetailCard card =
        detailCard(u"arrangementDetail"_s, 6, 340, registerLabel(title, u"strong"_s, nullptr), {hide}, waiting,
                   u"arrangementDetailProgress"_s);
    QVBoxLayout *lines = card.lines;
    QWidget *body = lines->parentWidget();
    // The error is tested before the detail, because a forced reload that fails leaves the earlier
    // m_detail in place; the message then takes its place on screen.
    if (!waiting && m_detailError) {
        lines->addWidget(registerLabel(*m_detailError, u"error"_s, body, u"arrangementDetailError"_s));
    } else if (!waiting && m_detail) {
        lines->addWidget(scopeBlock(*m_detail, body));
        lines->addWidget(dividerLine(body));
        lines->addWidget(requirementsBlock(*m_detail, body));
        // The end date comes from the listed record, not from the detail. An arrangement that has
        // ended, or is not in the list, gets no button to end it.
        if (listed && !listed->endedOn) {
            auto *close = blockButton(u"Record that this arrangement ended"_s, u"closeArrangement_"_s + id, body);
            close->setIcon(ShellIcons::icon(u"event_busy"_s, ShellTheme::current().primary, 18));
            connect(close, &QPushButton::clicked, this, [this, id] { showCloseArrangement(id); });
            lines->addWidget(close, 0, Qt::AlignLeft);
        }
    }
    showDetailCard(m_list, card);
}

QWidget *ExtendedLiabilityScreen::scopeBlock(const ExtendedLiabilityArrangementDetail &detail, QWidget *parent)
{
    QWidget *block = nullptr;
    QVBoxLayout *layout = sectionPage(block, parent);
    block->setObjectName(u"scopeAnswerBlock"_s);
    layout->setSpacing(6);
    layout->addWidget(registerLabel(u"The scope question"_s, u"bold"_s, block));
    layout->addWidget(registerLabel(u"Only you can answer this: it turns on what your contract says, which this "
                                    u"system has never seen. An unanswered arrangement is neither a gap nor an "
                                    u"excuse."_s,
                                    QString(), block));
    // There can be more than one current answer, and each gets a card with its own withdraw
    // button.
    const QList<ExtendedLiabilityScopeAnswerRecord> answers = lsreg::currentAnswers(detail);
    if (answers.isEmpty())
        layout->addWidget(registerLabel(u"Nobody has answered this yet."_s, u"subdued"_s, block, u"noScopeAnswer"_s));
    for (const ExtendedLiabilityScopeAnswerRecord &answer : answers) {
        auto *card = registerCard(u"scopeAnswer_"_s + answer.id, block);
        auto *lines = new QVBoxLayout(card);
        lines->setContentsMargins(12, 8, 12, 8);
        // An answer value that is not recognised is still shown, but in the error style, so it
        // does not pass for a normal answer.
        const lsreg::AnswerTitle heading = lsreg::answerTitle(answer.answer);
        lines->addWidget(registerLabel(heading.text, heading.unrecognised ? u"error"_s : u"bold"_s, card));
        lines->addWidget(registerLabel(u"Substitution: "_s + lsreg::substitutionLabel(answer.substitutionPermitted),
                                       QString(), card));
        if (!answer.basisNote.isEmpty())
            lines->addWidget(registerLabel(answer.basisNote, QString(), card));
        lines->addWidget(registerLabel(lsreg::answeredLine(answer), u"subdued"_s, card));
        // The button outlives the local list of answers, so the click handler carries its own copy
        // of the id.
        const QString answerId = answer.id;
        auto *withdraw = blockButton(u"Entered in error"_s, u"withdrawScopeAnswer_"_s + answerId, card);
        connect(withdraw, &QPushButton::clicked, this, [this, answerId] { showWithdrawScopeAnswer(answerId); });
        lines->addWidget(withdraw, 0, Qt::AlignLeft);
        layout->addWidget(card);
    }
    // If the detail came without an id, the id of the open card is used. It is fixed now, so the
    // button keeps to this arrangement even if another card is opened before it is pressed.
    const QString arrangementId =
        detail.arrangement.id.isEmpty() ? m_openId.value_or(QString()) : detail.arrangement.id;
    // Only the wording depends on earlier answers; the button opens the same empty form either
    // way.
    auto *record = blockButton(answers.isEmpty() ? u"Answer the scope question"_s : u"Record a new answer"_s,
                               u"recordScopeAnswerButton"_s, block);
    connect(record, &QPushButton::clicked, this, [this, arrangementId] { showRecordScopeAnswer(arrangementId); });
    layout->addWidget(record, 0, Qt::AlignLeft);
    return block;
}

QWidget *ExtendedLiabilityScreen::requirementsBlock(const ExtendedLiabilityArrangementDetail &detail, QWidget *parent)
{
    QWidget *block = nullptr;
    QVBoxLayout *layout = sectionPage(block, parent);
    block->setObjectName(u"requirementsBlock"_s);
    layout->setSpacing(6);
    layout->addWidget(registerLabel(u"The three prescribed requirements"_s, u"bold"_s, block));
    layout->addWidget(registerLabel(u"The Code asks for systems, not confirmations. Describe what you actually "
                                    u"operate and the date you have operated it from."_s,
                                    QString(), block));
    const QString arrangementId =
        detail.arrangement.id.isEmpty() ? m_openId.value_or(QString()) : detail.arrangement.id;
    // Goes through the known kinds rather than the records, so a kind with nothing recorded still
    // gets a card with an empty note and a button.
    for (const lsreg::Choice &kind : lsreg::requirementKinds()) {
        auto *card = registerCard(u"requirementKind_"_s + kind.value, block);
        auto *lines = new QVBoxLayout(card);
        lines->setContentsMargins(12, 8, 12, 8);
        lines->setSpacing(4);
        lines->addWidget(registerLabel(kind.label, u"bold"_s, card));
        lines->addWidget(registerLabel(kind.description, u"subdued"_s, card));
        const QList<ExtendedLiabilityRequirementRecord> records = lsreg::currentRecordsOf(detail, kind.value);
        if (records.isEmpty())
            lines->addWidget(
                registerLabel(u"No current record."_s, QString(), card, u"requirementEmpty_"_s + kind.value));
        for (const ExtendedLiabilityRequirementRecord &r : records) {
            auto *entry = new QFrame(card);
            entry->setObjectName(u"requirementRecord_"_s + r.id);
            auto *entryLines = new QVBoxLayout(entry);
            entryLines->setContentsMargins(0, 4, 0, 0);
            entryLines->setSpacing(2);
            entryLines->addWidget(registerLabel(r.description, QString(), entry));
            entryLines->addWidget(registerLabel(lsreg::inPlaceLine(r), u"subdued"_s, entry));
            // Method, interval and reference are optional on a record, and a line is added only
            // for those that are present.
            if (r.identityVerificationMethod)
                entryLines->addWidget(
                    registerLabel(extendedLiabilityIdvMethodLabel(*r.identityVerificationMethod), QString(), entry));
            if (r.reverificationIntervalHours)
                entryLines->addWidget(
                    registerLabel(lsreg::intervalLine(*r.reverificationIntervalHours), QString(), entry));
            // Compared with false instead of negated: an empty optional is not equal to false, so
            // a record without a verdict on its interval draws no warning, whereas a plain
            // negation would draw one.
            if (r.intervalWithinCodeStatedMaximum == false)
                entryLines->addWidget(registerLabel(u"Longer than the interval the draft Code states."_s, u"error"_s,
                                                    entry, u"intervalOutsideCode_"_s + r.id));
            if (r.reference && !r.reference->isEmpty())
                entryLines->addWidget(registerLabel(u"Reference: "_s + *r.reference, QString(), entry));
            const QString recordId = r.id;
            auto *withdraw = blockButton(u"Entered in error"_s, u"withdrawRequirement_"_s + recordId, entry);
            connect(withdraw, &QPushButton::clicked, this, [this, recordId] { showWithdrawRequirement(recordId); });
            entryLines->addWidget(withdraw, 0, Qt::AlignLeft);
            lines->addWidget(entry);
        }
        // The raw value, not the label, goes to showRecordRequirement(). "identity_verification"
        // is the one that makes the form ask for a method and an interval.
        const QString kindKey = kind.value;
        auto *record = blockButton(records.isEmpty() ? u"Record what you have"_s : u"Record a change"_s,
                                   u"recordRequirement_"_s + kindKey, card);
        connect(record, &QPushButton::clicked, this,
                [this, arrangementId, kindKey] { showRecordRequirement(arrangementId, kindKey); });
        lines->addWidget(record, 0, Qt::AlignLeft);
        layout->addWidget(card);
    }
    return block;
}

QWidget *ExtendedLiabilityScreen::detailPane() const
{
    return m_list->detail();
}

QStringList ExtendedLiabilityScreen::detailTexts() const
{
    return labelTexts(m_list->detail());
}

// Opens an arrangement, or closes it when it is already open. With `force` set it reads the open
// one again instead of closing it. The id is taken by value because callers pass *m_openId, and
// the closing branch resets that very optional.
QCoro::Task<void> ExtendedLiabilityScreen::loadDetail(QString arrangementId, bool force)
{
    QPointer<ExtendedLiabilityScreen> self(this);
    // Counted up before the closing branch too, so closing a card also outdates a read still under
    // way. Opening A makes it 1 and opening B makes it 2; when A's answer arrives, 1 no longer
    // matches and B's state is left alone.
    const quint64 generation = ++m_detailGeneration;
    if (!force && m_openId == arrangementId) {
        m_openId.reset();
        m_detail.reset();
        m_detailError.reset();
        m_detailLoading = false;
        // The whole arrangements section is refreshed, not just the detail: with an empty list,
        // the pane has to hide once nothing is open.
        refreshArrangements();
        co_return;
    }
    m_openId = arrangementId;
    // A newly opened card starts empty and shows progress. A forced reload keeps the old detail,
    // so the card does not flicker back to a spinner.
    if (!force)
        m_detail.reset();
    m_detailError.reset();
    m_detailLoading = true;
    // Shows the waiting state before the read suspends this coroutine.
    refreshDetail();
    ExtendedLiabilitySource &source = m_source;
    const Partial<ExtendedLiabilityArrangementDetail> detail = co_await attempt(
        source.detail(arrangementId), u"ExtendedLiabilityScreen: could not read an arrangement"_s, words());
    // An answer for an opening that is no longer the latest (another card, or this one closed) is dropped.
    if (!self || generation != m_detailGeneration)
        co_return;
    // On failure m_detail is not touched; refreshDetail() gives the error precedence.
    if (!detail)
        m_detailError = detail.error();
    else
        m_detail = detail.value();
    m_detailLoading = false;
    refreshDetail();
}

// Reads the register first and the open record second, because the card takes its title and its
// end button from the listed arrangement. The open id is looked at again after the first await, as
// the record may have been closed by then; the forced call keeps loadDetail() from closing it.
QCoro::Task<void> ExtendedLiabilityScreen::reloadAfterWrite()
{
    QPointer<ExtendedLiabilityScreen> self(this);
    co_await load();
    if (self && m_openId)
        co_await loadDetail(*m_openId, true);
}

namespace {

// The writes as tasks for ScreenAction::run, made outside the coroutines that await them (GCC keeps no lambda
// temporary in a coroutine frame).
std::function<QCoro::Task<void>()> liabilityArrangementWrite(ExtendedLiabilitySource *source, ArrangementFormResult r)
{
    // Nothing is sent until the returned function is called. The form values are captured by copy,
    // so they do not depend on the caller's locals, but the source is a plain pointer and has to
    // outlive the call.
    return [source, r] {
        return source->createArrangement(r.counterpartyName, r.role, r.recordedBy, r.description, r.startedOn);
    };
}

std::function<QCoro::Task<void>()> liabilityCloseWrite(ExtendedLiabilitySource *source, QString id, QDate endedOn)
{
    return [source, id, endedOn] { return source->closeArrangement(id, endedOn); };
}

std::function<QCoro::Task<void>()> liabilityRequirementWrite(ExtendedLiabilitySource *source, QString arrangementId,
                                                             QString kind, RequirementFormResult r)
{
    // Translates the form result into the source's input type. The arrangement and the kind come
    // from the button that was pressed, not from the form, and an absent method, interval or
    // reference stays absent.
    ExtendedLiabilityRequirementInput input;
    input.arrangementId = arrangementId;
    input.requirement = kind;
    input.description = r.description;
    input.inPlaceSince = r.inPlaceSince;
    input.recordedByName = r.recordedBy;
    input.identityVerificationMethod = r.method;
    input.reverificationIntervalHours = r.intervalHours;
    input.reference = r.reference;
    return [source, input] { return source->recordRequirement(input); };
}

std::function<QCoro::Task<void>()> liabilityScopeWrite(ExtendedLiabilitySource *source, QString arrangementId,
                                                       ScopeAnswerFormResult r)
{
    ExtendedLiabilityScopeAnswerInput input;
    input.arrangementId = arrangementId;
    input.answer = r.answer;
    input.substitutionPermitted = r.substitutionPermitted;
    input.basisNote = r.basisNote;
    input.answeredOn = r.answeredOn;
    input.answeredByName = r.answeredBy;
    return [source, input] { return source->recordScopeAnswer(input); };
}

// Serves both kinds of withdrawal, which differ only in the source method called: true withdraws a
// requirement record, false a scope answer.
std::function<QCoro::Task<void>()> liabilityWithdrawWrite(ExtendedLiabilitySource *source, bool requirement, QString id,
                                                          QString reason)
{
    return [source, requirement, id, reason] {
        return requirement ? source->withdrawRequirement(id, reason) : source->withdrawScopeAnswer(id, reason);
    };
}

std::function<QCoro::Task<void>()> liabilityBasisWrite(ExtendedLiabilitySource *source, QString staffId, QString basis)
{
    return [source, staffId, basis] { return source->setContractBasis(staffId, basis); };
}

} // namespace

// The pattern for the write actions below. Being busy ends the action before a dialog opens, and a
// cancelled form ends it before anything is written.
QCoro::Task<void> ExtendedLiabilityScreen::showRecordArrangement()
{
    if (isBusy())
        co_return;
    // The screen can be destroyed while the dialog is open, so after the await this pointer is
    // tested before `this` or m_source is used again.
    QPointer<ExtendedLiabilityScreen> self(this);
    const std::optional<ArrangementFormResult> result = co_await ArrangementFormDialog::ask(this, AppClock::today());
    if (!self || !result)
        co_return;
    co_await ScreenAction::run(this, liabilityArrangementWrite(&m_source, *result),
                               writeReport(u"Arrangement recorded."_s));
}

QCoro::Task<void> ExtendedLiabilityScreen::showCloseArrangement(QString arrangementId)
{
    if (isBusy())
        co_return;
    QPointer<ExtendedLiabilityScreen> self(this);
    const std::optional<QDate> endedOn = co_await CloseArrangementDialog::ask(this, AppClock::today());
    // The dialog answers an invalid QDate when its tile holds no date, so acceptance alone is not
    // enough; such an answer ends here without a write.
    if (!self || !endedOn || !endedOn->isValid())
        co_return;
    co_await ScreenAction::run(this, liabilityCloseWrite(&m_source, arrangementId, *endedOn),
                               writeReport(u"End date recorded."_s));
}

QCoro::Task<void> ExtendedLiabilityScreen::showRecordRequirement(QString arrangementId, QString kind)
{
    if (isBusy())
        co_return;
    QPointer<ExtendedLiabilityScreen> self(this);
    // The kind is used twice: it shapes the form here and is written with the result below, so
    // both refer to the same requirement.
    const std::optional<RequirementFormResult> result =
        co_await RequirementFormDialog::ask(this, kind, AppClock::today());
    if (!self || !result)
        co_return;
    co_await ScreenAction::run(this, liabilityRequirementWrite(&m_source, arrangementId, kind, *result),
                               writeReport(u"Record saved."_s));
}

QCoro::Task<void> ExtendedLiabilityScreen::showWithdrawRequirement(QString requirementId)
{
    if (isBusy())
        co_return;
    QPointer<ExtendedLiabilityScreen> self(this);
    const std::optional<QString> reason = co_await ReasonDialog::askForWithdrawalReason(
        this, u"Withdraw this record"_s,
        u"This is for a record that was never a record of anything — a typo, the wrong arrangement, a duplicate. A "
        u"system you have CHANGED is recorded by adding a new record, so that the old one stays true for the period "
        u"it covers."_s);
    // An empty reason is treated like a cancelled dialog: nothing is withdrawn.
    if (!self || !reason || reason->isEmpty())
        co_return;
    // The true sends the id to withdrawRequirement(). The ids are plain strings, so the compiler
    // would not notice a record id sent to the wrong method.
    co_await ScreenAction::run(this, liabilityWithdrawWrite(&m_source, true, requirementId, *reason),
                               writeReport(u"Record withdrawn."_s));
}

QCoro::Task<void> ExtendedLiabilityScreen::showRecordScopeAnswer(QString arrangementId)
{
    if (isBusy())
        co_return;
    QPointer<ExtendedLiabilityScreen> self(this);
    // The form opens without earlier answers in it, so what is written is a fresh answer and not
    // an edit of a previous one.
    const std::optional<ScopeAnswerFormResult> result = co_await ScopeAnswerFormDialog::ask(this, AppClock::today());
    if (!self || !result)
        co_return;
    co_await ScreenAction::run(this, liabilityScopeWrite(&m_source, arrangementId, *result),
                               writeReport(u"Answer recorded."_s));
}

QCoro::Task<void> ExtendedLiabilityScreen::showWithdrawScopeAnswer(QString answerId)
{
    if (isBusy())
        co_return;
    QPointer<ExtendedLiabilityScreen> self(this);
    const std::optional<QString> reason = co_await ReasonDialog::askForWithdrawalReason(
        this, u"Withdraw this answer"_s,
        u"This is for an answer that was never a record of anything — a typo, or the wrong arrangement. A CHANGED "
        u"answer is recorded by adding a new one, so that the old one stays a true record of what was believed at "
        u"the time."_s);
    if (!self || !reason || reason->isEmpty())
        co_return;
    // The false picks withdrawScopeAnswer(), the counterpart of the call in
    // showWithdrawRequirement().
    co_await ScreenAction::run(this, liabilityWithdrawWrite(&m_source, false, answerId, *reason),
                               writeReport(u"Answer withdrawn."_s));
}

QCoro::Task<void> ExtendedLiabilityScreen::showContractBasis(QString staffId)
{
    if (isBusy())
        co_return;
    // The row is copied before the dialog opens, so the name in the closing message is the one the
    // user saw, even if the staff are reloaded meanwhile. A staff id that matches no current row
    // ends the action without a dialog.
    std::optional<lsreg::WorkerRow> row;
    for (const lsreg::WorkerRow &r : workerRows())
        if (r.staffId == staffId)
            row = r;
    if (!row)
        co_return;
    QPointer<ExtendedLiabilityScreen> self(this);
    const std::optional<QString> chosen = co_await ContractBasisDialog::ask(this, row->name, row->basis);
    // An accepted dialog hands back a value even if the user changed nothing, so pressing Save on
    // the preset is written too; only a dialog that was not accepted stops here.
    if (!self || !chosen)
        co_return;
    co_await ScreenAction::run(this, liabilityBasisWrite(&m_source, staffId, *chosen),
                               writeReport(u"Recorded how "_s + row->name + u" is engaged."_s));
}

// Prints the arrangements held in memory without reading them again, so ended ones are included
// just when the last load asked for them. Workers and their bases are not part of the print.
void ExtendedLiabilityScreen::fillPrint(PdfReportRequest &request)
{
    request.subtitle = lsreg::printSubtitle(m_arrangements);
    request.headers = reportrows::extendedLiabilityHeaders();
    request.sections = {PdfReportSection{
        QString(), reportrows::buildExtendedLiabilityRows(m_arrangements, DateText::pattern(DateText::Day))}};
}

ScreenAction::Printer ExtendedLiabilityScreen::printer()
{
    return ScreenAction::printerOf(m_source);
}
