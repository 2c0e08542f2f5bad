/*
 * Shows the open swap requests as tiles, lets the office approve or reject them, switches the
 * approval policy and prints the queue. load() fetches everything in one go, fills the name
 * lookups and the request list, and rebuildRows() turns these into single, group-head and offer
 * rows whose text the model's role functions work out on demand. A button click goes through
 * onButton() to approve(), reject() or rejectGroup(), which all send through decide(), and a
 * reload follows. These are coroutines, so they check that the screen still exists after a wait
 * before they touch it.
 */
#include "app/ui/screens/leave_availability/swap_approval_screen.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/organization_model.h"
#include "app/base/app_clock.h"
#include "app/services/core/reports/availability_request_rows.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/screens/leave_availability/swap_approval_source.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace swapapproval;

namespace swapqueue {

/// What the queue shows: the names of staff, clients and patterns, the organisation's policy, the open swaps.
struct SwapQueueFetch
{
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clients;
    QList<ShiftPattern> patterns;
    std::optional<OrganisationModel> profile;
    QList<SwapRequestModel> requests;
};

// The reads run one after another, and an exception in one ends the whole fetch. load() therefore
// gets a full set or a failure, never new requests beside missing names. The source is held by
// reference and must outlive the wait.
QCoro::Task<SwapQueueFetch> fetchSwapQueue(SwapApprovalSource &source)
{
    SwapQueueFetch fetched;
    fetched.staff = co_await OrgDirectory::instance().fetchResolvedEmployees();
    fetched.clients = co_await OrgDirectory::instance().fetchClients();
    fetched.patterns = co_await source.getShiftPatterns();
    fetched.profile = co_await source.getOrganisation();
    fetched.requests = co_await source.getOpenSwapRequests();
    co_return fetched;
}

} // namespace swapqueue

namespace {

// Tooltips for buttons drawn as waiting. They go with the tests in onButton(), which ignores a
// click under the same conditions.
const QString swapWaitApprove = u"Waiting for this colleague to accept — you can't approve it yet."_s;
const QString swapWaitReject = u"Waiting for this colleague to accept — you can't reject it yet either."_s;

QString swapQuoted(const QString &note)
{
    return u"“"_s + note + u"”"_s;
}

/// "Who should cover this shift?": one line per candidate, and Cancel.
class SwapCovererDialog final : public QDialog
{
public:
    using Candidate = QPair<QString, QString>; ///< id, name

    // The id serves as the record key and the name as the visible column, so two people with the
    // same name remain separate entries.
    SwapCovererDialog(const QList<Candidate> &candidates, QWidget *parent)
        : QDialog(parent)
        , m_model(new RecordTableModel<Candidate>([](const Candidate &c) { return c.first; },
                                                  {{u"Name"_s, [](const Candidate &c) { return QVariant(c.second); }}},
                                                  this))
        , m_list(new QListView(this))
    {
        setObjectName(u"swapCovererDialog"_s);
        setWindowTitle(u"Who should cover this shift?"_s);
        setModal(true);
        auto *layout = new QVBoxLayout(this);
        auto *title = new QLabel(u"Who should cover this shift?"_s, this);
        title->setProperty("role", u"dialogTitle"_s);
        layout->addWidget(title);
        m_list->setObjectName(u"swapCovererList"_s);
        m_model->setRecords(candidates);
        m_list->setModel(m_model);
        layout->addWidget(m_list, 1);
        auto *cancel = new QPushButton(u"Cancel"_s, this);
        cancel->setObjectName(u"swapCovererCancel"_s);
        cancel->setProperty("variant", u"text"_s);
        layout->addWidget(cancel, 0, Qt::AlignRight);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // A single click both chooses and closes. m_chosen must be set before accept(), because
        // the caller reads it while the accepted signal is being handled.
        connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
            if (!index.isValid())
                return;
            m_chosen = m_model->at(index.row()).first;
            accept();
        });
        resize(360, 420);
    }
    // Empty until a row has been clicked, so also after Cancel.
    QString chosen() const { return m_chosen; }

private:
    RecordTableModel<Candidate> *m_model;
    QListView *m_list;
    QString m_chosen;
};

QString swapBadge(const SwapRequestModel &r)
{
    // Expiry is tested first and so wins over the status: an expired request shows as expired even
    // if its status is still pending or accepted.
    if (r.isExpired())
        return u"Expired — nobody answered"_s;
    if (r.status == SwapStatus::peerAccepted)
        return u"Accepted — needs approval"_s;
    return u"Awaiting a colleague"_s;
}

bool swapAnyAccepted(const QList<SwapRequestModel> &offers)
{
    return std::any_of(offers.begin(), offers.end(),
                       [](const SwapRequestModel &r) { return r.status == SwapStatus::peerAccepted; });
}

/// Fills a shift's missing pattern and place from the slot it names, so that the print still says which
/// shift it is when the server sent the slot alone.
void swapFillFromSlot(const QString &slotId, std::optional<QString> &pattern, std::optional<QString> &site,
                      const SlotNames &names)
{
    // One name from the server is enough to tell the shift, so both fields are then left as sent.
    if (pattern || site)
        return;
    // An id that does not parse leaves both fields empty, and a parsed one fills only the names
    // found in the lookups.
    const std::optional<RotaSlotId> slot = RotaSlotId::tryParse(slotId);
    if (!slot)
        return;
    if (names.patterns.contains(slot->shiftPatternId))
        pattern = names.patterns.value(slot->shiftPatternId);
    if (names.clients.contains(slot->clientId))
        site = names.clients.value(slot->clientId);
}

/// The printed queue: one untitled section, landscape.
PdfReportRequest swapReport(QList<SwapRequestModel> requests, const SlotNames &names,
                            const QHash<QString, QString> &staffNames)
{
    // The list was taken by value, so filling in names here changes the printout and not the
    // requests on the screen.
    for (SwapRequestModel &r : requests) {
        swapFillFromSlot(r.shiftSlotId, r.shiftPatternName, r.shiftSiteName, names);
        // Only a request that names an offered slot has an exchange to fill in.
        if (r.offeredShift.slotId)
            swapFillFromSlot(*r.offeredShift.slotId, r.offeredShift.shiftPatternName, r.offeredShift.siteName, names);
    }
    PdfReportRequest request;
    request.title = u"Shift Swaps"_s;
    request.subtitle = swapReportSubtitle(requests);
    request.headers = {u"Shift date"_s,          u"Shift"_s,  u"Requested by"_s, u"Type"_s,
                       u"Offered in exchange"_s, u"Status"_s, u"Covered by"_s,   u"Requester note"_s,
                       u"Decision note"_s};
    request.sections << PdfReportSection{QString(), reportrows::buildSwapRequestRows(requests, staffNames)};
    request.landscape = true;
    request.emptyMessage = u"No swap requests."_s;
    return request;
}

} // namespace

// The check box, list and label are made without a parent here and are given one below, once the
// content widget that holds them exists. A null source falls back to the shared instance, and a
// given one must outlive the screen.
SwapApprovalScreen::SwapApprovalScreen(QWidget *parent, SwapApprovalSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : SwapApprovalSource::instance())
    , m_print(new BusyAction(u"print"_s, u"Print swaps"_s, this))
    , m_model(nullptr)
    , m_policy(new QCheckBox(u"Require admin approval"_s))
    , m_list(new QListView())
    , m_empty(new QLabel(u"No open swap requests."_s))
{
    setObjectName(u"swapApprovalScreen"_s);
    setScreenTitle(u"Shift Swaps"_s);
    m_print->setObjectName(u"print-swaps"_s);
    // There is nothing to print yet; load() turns the action on after its read.
    m_print->setEnabled(false);
    connect(m_print, &QAction::triggered, this, [this] { printRegister(); });
    setScreenActions({m_print});

    // The model's one column carries the title; every other part of a row comes from its roles, which
    // read the screen's lookups as they are when the rows are rebuilt.
    m_model = new RecordTableModel<SwapQueueRow>(
        [](const SwapQueueRow &r) { return r.key; },
        {{u"Swap"_s,
          [this](const SwapQueueRow &r) {
              switch (r.kind) {
              case SwapQueueRow::Kind::single:
                  return QVariant(r.request.type == SwapType::direct ? u"Direct swap"_s : u"Give-away"_s);
              case SwapQueueRow::Kind::groupHead:
                  return QVariant(u"Swap — "_s + QString::number(r.offers.size()) + u" offers"_s);
              case SwapQueueRow::Kind::offer:
                  break;
              }
              // An offer row is titled with the colleague it was made to, because its shift and
              // requester already stand on the group head above it.
              return QVariant(nameFor(colleagueOf(r.request), m_staffNames));
          }}},
        this);

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *policyRow = new QWidget(content);
    auto *policyLayout = new QVBoxLayout(policyRow);
    policyLayout->setContentsMargins(16, 12, 16, 12);
    m_policy->setObjectName(u"swapPolicySwitch"_s);
    m_policy->setParent(policyRow);
    // A placeholder state only; load() replaces it with the stored policy and then enables the
    // box.
    m_policy->setChecked(true);
    m_policy->setEnabled(false); // until the profile has loaded: there is no value to change yet
    policyLayout->addWidget(m_policy);
    auto *policyNote = new QLabel(u"When on, a colleague accepting a swap waits for your approval. When off, an "
                                  "accepted swap applies automatically."_s,
                                  policyRow);
    policyNote->setWordWrap(true);
    policyNote->setProperty("role", u"note"_s);
    policyLayout->addWidget(policyNote);
    column->addWidget(policyRow);
    auto *divider = dividerLine(content);
    column->addWidget(divider);
    m_empty->setObjectName(u"swapQueueEmpty"_s);
    m_empty->setParent(content);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("role", u"emptyTitle"_s);
    column->addWidget(m_empty, 1);

    m_list->setObjectName(u"swapQueueList"_s);
    m_list->setParent(content);
    m_list->setProperty("role", u"tiles"_s);
    m_list->setModel(m_model);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(u"Open swap requests"_s);
    column->addWidget(m_list, 1);
    connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
        // The click arrives with an index from the view, so the row is checked against the model's
        // present size before it is read.
        if (index.isValid() && index.row() < m_model->rowCount())
            onButton(m_model->at(index.row()), button);
    });
    // clicked is sent for the user's own action and not by setChecked(), so putting the box into a
    // state from code does not start another policy change.
    connect(m_policy, &QCheckBox::clicked, this, [this](bool on) { toggleApproval(on); });

    // Builds the lines under the title by row kind. A single direct swap can have the requester,
    // their shift, the exchange heading, the offered shift and the note; a group head has the
    // requester, the shift, the hint about alternatives and the note; an offer has its exchange,
    // if any, and its state.
    m_model->setRoleData(TileRoles::subtitle, [this](const SwapQueueRow &r) {
        QStringList lines;
        const SwapRequestModel &q = r.request;
        if (r.kind != SwapQueueRow::Kind::offer) {
            lines << nameFor(q.requesterEmployeeId, m_staffNames) + u" wants to give up:"_s << shiftLabel(q, m_names);
        }
        // The exchange is shown here for single rows only. In a group each offer may propose a
        // different shift, so it stands on the offer's own row.
        if (r.kind == SwapQueueRow::Kind::single && q.type == SwapType::direct && q.offeredShift.slotId) {
            lines << u"In exchange for "_s + nameFor(colleagueOf(q), m_staffNames) + u"'s:"_s
                  << offeredShiftLabel(q, m_names);
        }
        if (r.kind == SwapQueueRow::Kind::groupHead)
            lines << u"These offers are alternatives — approving one cancels the others."_s;
        if (r.kind != SwapQueueRow::Kind::offer && !q.note.isEmpty())
            lines << swapQuoted(q.note);
        if (r.kind == SwapQueueRow::Kind::offer) {
            if (q.offeredShift.slotId)
                lines << u"In exchange for: "_s + offeredShiftLabel(q, m_names);
            lines << (q.status == SwapStatus::peerAccepted ? u"Accepted — ready to approve"_s
                                                           : u"Awaiting their response"_s);
        }
        return QVariant(lines.join(u'\n'));
    });
    m_model->setRoleData(TileRoles::accent, [this](const SwapQueueRow &r) {
        return r.kind == SwapQueueRow::Kind::single
                   ? QVariant(u"Coverer: "_s + nameFor(colleagueOf(r.request), m_staffNames))
                   : QVariant();
    });
    m_model->setRoleData(TileRoles::trailing, [](const SwapQueueRow &r) {
        switch (r.kind) {
        case SwapQueueRow::Kind::single:
            return QVariant(swapBadge(r.request));
        case SwapQueueRow::Kind::groupHead:
            // One accepted offer is enough to mark the whole group as needing approval, although
            // the others may still be waiting.
            return QVariant(swapAnyAccepted(r.offers) ? u"Accepted — needs approval"_s : u"Awaiting colleagues"_s);
        case SwapQueueRow::Kind::offer:
            break;
        }
        return QVariant();
    });
    m_model->setRoleData(TileRoles::avatar, [this](const SwapQueueRow &r) {
        // The avatar is the first letter of the shown name, in upper case. An offer without a
        // colleague gets "U", from "Unassigned".
        return r.kind == SwapQueueRow::Kind::offer
                   ? QVariant(nameFor(colleagueOf(r.request), m_staffNames).left(1).toUpper())
                   : QVariant();
    });
    // The order matters: position 0 is reject and position 1 is approve, both in onButton() and in
    // the tip and colour lists below. A group head has only the reject button, so its lists have
    // one entry.
    m_model->setRoleData(TileRoles::buttons, [](const SwapQueueRow &r) {
        return QVariant(r.kind == SwapQueueRow::Kind::groupHead ? QStringList{u"close"_s}
                                                                : QStringList{u"close"_s, u"check"_s});
    });
    m_model->setRoleData(TileRoles::buttonTips, [](const SwapQueueRow &r) {
        const SwapRequestModel &q = r.request;
        switch (r.kind) {
        case SwapQueueRow::Kind::groupHead:
            return QVariant(QStringList{u"Reject all"_s});
        case SwapQueueRow::Kind::single:
            // The tips follow the same tests as onButton(), so a button that would do nothing
            // explains itself. A pending give-away that nobody has taken can be approved, since a
            // coverer is then asked for.
            return QVariant(QStringList{canReject(q) ? u"Reject this swap"_s : swapWaitReject,
                                        canApproveNow(q) ? u"Approve this swap"_s : swapWaitApprove});
        case SwapQueueRow::Kind::offer:
            break;
        }
        return QVariant(QStringList{canReject(q) ? u"Reject this offer"_s : swapWaitReject,
                                    q.status == SwapStatus::peerAccepted ? u"Approve this offer"_s : swapWaitApprove});
    });
    // A button that cannot act yet gets the plain text colour instead of the error or primary one.
    // Keep these conditions the same as in onButton(), or a button would look active and ignore
    // the click.
    m_model->setRoleData(TileRoles::buttonColors, [](const SwapQueueRow &r) {
        if (r.kind == SwapQueueRow::Kind::groupHead)
            return QVariant(QStringList{u"error"_s});
        return QVariant(QStringList{canReject(r.request) ? u"error"_s : u"text"_s,
                                    canApproveNow(r.request) ? u"primary"_s : u"text"_s});
    });

    // m_load must exist before load() is called, which begins a ticket on it straight away. The
    // rows are rebuilt first so that the list and the empty label start in a matching state.
    m_load = new ScreenLoad(content, {.emptyIcon = u"swap_horiz"_s}, this);
    m_load->setRetry([this] { load(); });
    bodyLayout()->addWidget(m_load, 1);
    rebuildRows();
    load();
}

SwapApprovalScreen::~SwapApprovalScreen() = default;

void SwapApprovalScreen::registerForSwaps()
{
    ScreenRegistry::registerScreen(AppScreen::swaps, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new SwapApprovalScreen(parent);
    });
}

// Replaces all rows from m_requests. A group of one becomes a single row, and a group of three
// becomes a head and three offer rows, four in all. Call it whenever the requests or the name
// lookups have changed.
void SwapApprovalScreen::rebuildRows()
{
    QList<SwapQueueRow> rows;
    for (const QList<SwapRequestModel> &group : groupedSwaps(m_requests)) {
        if (group.size() == 1) {
            // The key prefix tells the row kinds apart. A group head and its first offer carry the
            // same request id and would otherwise share a key.
            rows.append({SwapQueueRow::Kind::single, u"swap:"_s + group[0].id, group[0], {}});
            continue;
        }
        // The head borrows the first offer for the requester, shift and note, and keeps the full
        // list so that "Reject all" can work through it.
        rows.append({SwapQueueRow::Kind::groupHead, u"group:"_s + group[0].id, group[0], group});
        for (const SwapRequestModel &offer : group)
            rows.append({SwapQueueRow::Kind::offer, u"offer:"_s + offer.id, offer, {}});
    }
    m_model->setRecords(rows);
    m_empty->setVisible(rows.isEmpty());
    m_list->setVisible(!rows.isEmpty());
}

void SwapApprovalScreen::onButton(const SwapQueueRow &row, int button)
{
    // A head has just one button, so its number need not be looked at.
    if (row.kind == SwapQueueRow::Kind::groupHead) {
        rejectGroup(row.offers);
        return;
    }
    // A button drawn as waiting does nothing: its tooltip says why.
    if (button == 0 && canReject(row.request))
        reject(row.request);
    else if (button == 1 && canApproveNow(row.request))
        approve(row.request);
}

// Reads the whole queue again and swaps it in at once. On failure the earlier requests, names and
// policy are left untouched.
QCoro::Task<void> SwapApprovalScreen::load()
{
    m_loading = true;
    m_print->setEnabled(false);
    // Each read takes its own ticket. If another load() begins during the wait, this one is no
    // longer current and leaves without storing its older answer.
    const ScreenLoad::Ticket ticket = m_load->begin();
    const Partial<swapqueue::SwapQueueFetch> fetched =
        co_await attempt(swapqueue::fetchSwapQueue(m_source), u"Error loading swap approval queue"_s);
    if (!ticket.current())
        co_return;
    // Cleared only after the ticket test: a superseded read must not report the queue as loaded
    // while the newer one is still running.
    m_loading = false;
    // A print may have been started before this read and still be running; the action then stays
    // off until printRegister() turns it on again.
    m_print->setEnabled(!m_print->isBusy());
    if (!fetched) {
        // What was shown before stays.
        SnackBar::show(this, u"Failed to load the swap approval queue: "_s + fetched.error(), SnackBar::Kind::error);
        m_load->finish(ticket, true);
        co_return;
    }
    const QList<EmployeeModel> &staff = fetched.get()->staff;
    const QList<ServiceUserModel> &clients = fetched.get()->clients;
    const QList<ShiftPattern> &patterns = fetched.get()->patterns;
    const std::optional<OrganisationModel> &profile = fetched.get()->profile;
    const QList<SwapRequestModel> &requests = fetched.get()->requests;
    m_requests = requests;
    // The lookups are emptied before they are filled, so people, clients and patterns that are no
    // longer returned do not linger.
    m_staffNames.clear();
    for (const EmployeeModel &e : staff)
        m_staffNames.insert(e.id(), e.name());
    m_names = {};
    for (const ServiceUserModel &c : clients)
        m_names.clients.insert(c.id(), c.name());
    for (const ShiftPattern &p : patterns)
        m_names.patterns.insert(p.id(), p.name());
    m_profile = profile;
    {
        // Shows the stored policy without sending signals, so that it is not taken for a change
        // made by the user.
        const QSignalBlocker quiet(m_policy);
        m_policy->setChecked(profile->swapsRequireAdminApproval);
    }
    m_policy->setEnabled(true);
    // Must come after the lookups have been filled, because the rows' texts read m_staffNames and
    // m_names.
    rebuildRows();
    m_load->finish(ticket, true);
}

// Sends one decision and returns whether it was stored. `notify` covers only the success message,
// while a failure is always shown if the screen still exists. `refresh` reloads the queue after
// success. The strings are taken by value, as the caller's may not last through the wait.
QCoro::Task<bool> SwapApprovalScreen::decide(QString swapId, QString decision, std::optional<QString> coverer,
                                             bool notify, bool refresh, std::optional<QString> responseNote)
{
    QPointer<SwapApprovalScreen> self(this);
    const Partial<void> decided =
        co_await attempt(m_source.decideSwap(swapId, decision, coverer, responseNote), u"Could not decide a swap"_s);
    // With the screen gone there is nowhere to show a message, but the caller still learns how the
    // request went.
    if (!self)
        co_return bool(decided);
    if (!decided) {
        // The server's refusal says why in its own words; any other failure is worded here.
        SnackBar::show(this,
                       decided.refusalStatus() ? decided.error() : u"Could not decide the swap: "_s + decided.error(),
                       SnackBar::Kind::error);
        co_return false;
    }
    if (notify)
        SnackBar::show(this, u"Swap "_s + (decision == u"reject"_s ? u"rejected"_s : u"approved"_s) + u"."_s,
                       SnackBar::Kind::success);
    // The reload is awaited, so a caller that asked for it continues only once the queue has been
    // read again.
    if (refresh)
        co_await load();
    co_return true;
}

QCoro::Task<void> SwapApprovalScreen::approve(SwapRequestModel request)
{
    // Only the presence of a decision matters here: a request with a colleague is approved as it
    // stands, and one without needs someone chosen first.
    if (approveDecisionFor(request)) {
        co_await decide(request.id, u"approve"_s, std::nullopt, true, true, std::nullopt);
        co_return;
    }
    co_await approveWithChosenCoverer(std::move(request));
}

// Lets the office pick a coverer and sends the approval with that choice. Closing the dialog
// without a choice sends nothing.
QCoro::Task<void> SwapApprovalScreen::approveWithChosenCoverer(SwapRequestModel request)
{
    QPointer<SwapApprovalScreen> self(this);
    QList<QPair<QString, QString>> candidates;
    // The requester is left out, as they cannot cover the shift they are giving up.
    for (auto it = m_staffNames.cbegin(); it != m_staffNames.cend(); ++it)
        if (it.key() != request.requesterEmployeeId)
            candidates.append({it.key(), it.value()});
    // The hash has no useful order, so candidates are sorted by name without regard to case. Equal
    // names fall back to the id, which keeps their order the same each time.
    std::sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) {
        const int byName = a.second.toLower().compare(b.second.toLower());
        return byName != 0 ? byName < 0 : a.first < b.first;
    });
    if (candidates.isEmpty()) {
        SnackBar::show(this, u"There is no other member of staff to cover this shift."_s, SnackBar::Kind::neutral,
                       4000);
        co_return;
    }
    QDialog *dialog = new SwapCovererDialog(candidates, this);
    QString chosen;
    // The choice is copied while the dialog is closing, so the dialog need not be touched after
    // the wait. `chosen` lives in this coroutine, which is still waiting at that moment.
    connect(dialog, &QDialog::accepted, this,
            [&chosen, dialog] { chosen = static_cast<SwapCovererDialog *>(dialog)->chosen(); });
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (!self || result != QDialog::Accepted || chosen.isEmpty())
        co_return;
    // Coming from approve(), the request has no colleague, so the decision always carries the
    // chosen coverer.
    const SwapDecision decision = amendDecisionFor(request, chosen);
    co_await decide(request.id, decision.decision, decision.coverer, true, true, std::nullopt);
}

QCoro::Task<void> SwapApprovalScreen::reject(SwapRequestModel request)
{
    QPointer<SwapApprovalScreen> self(this);
    const std::optional<QString> reason =
        co_await ReasonDialog::ask(this, u"Reject swap?"_s, u"Reject"_s, u"swapReject"_s);
    // Without a reason object nothing is sent. The given reason goes to decide() as the response
    // note.
    if (!self || !reason)
        co_return;
    co_await decide(request.id, u"reject"_s, std::nullopt, true, true, *reason);
}

// Asks for one reason and uses it for each offer in the group. The offers come by value, so a
// reload while the question is open does not change what is being rejected.
QCoro::Task<void> SwapApprovalScreen::rejectGroup(QList<SwapRequestModel> offers)
{
    QPointer<SwapApprovalScreen> self(this);
    const QString count = QString::number(offers.size());
    const std::optional<QString> reason =
        co_await ReasonDialog::ask(this, u"Reject all "_s + count + u" offers?"_s, u"Reject all"_s, u"swapReject"_s);
    if (!self || !reason)
        co_return;
    // One after another; every offer is tried even after one fails.
    bool all = true;
    for (const SwapRequestModel &offer : offers) {
        // The message and the reload are switched off here, or a group of three would show three
        // bars and read the queue three times. A failed offer still shows its own error from
        // decide().
        const bool stored = co_await decide(offer.id, u"reject"_s, std::nullopt, false, false, *reason);
        // One failure is enough for the warning. If the second of three is refused, `all` becomes
        // false, the third is still sent, and the closing message says that some could not be
        // rejected.
        all = all && stored;
        // decide() returns even when the screen has gone, so this must be tested before the next
        // call uses it.
        if (!self)
            co_return;
    }
    SnackBar::show(this, all ? u"All offers rejected."_s : u"Some offers could not be rejected."_s,
                   all ? SnackBar::Kind::success : SnackBar::Kind::warning);
    // Reloads after partial failure too, since some of the offers may have been decided.
    co_await load();
}

// Shows the new policy at once, sends it, and puts the box back if it was not stored.
QCoro::Task<void> SwapApprovalScreen::toggleApproval(bool on)
{
    QPointer<SwapApprovalScreen> self(this);
    {
        const QSignalBlocker quiet(m_policy);
        m_policy->setChecked(on);
    }
    // The action is passed as a function, so the request is made when ScreenAction::run() calls
    // it.
    const std::function<QCoro::Task<void>()> change = [this, on] { return m_source.setSwapsRequireAdminApproval(on); };
    const bool changed = co_await ScreenAction::run(this, change,
                                                    {.logText = u"Could not update the swap approval policy"_s,
                                                     .messagePrefix = u"Could not update the policy: "_s});
    if (!self)
        co_return;
    if (!changed) {
        const QSignalBlocker quiet(m_policy);
        // The box goes back to the opposite of what was asked for, which is the state it had
        // before the click.
        m_policy->setChecked(!on);
        co_return;
    }
    // The kept profile follows only after success, so it never holds a policy that failed to be
    // stored. It is empty until a first load has succeeded.
    if (m_profile)
        m_profile->swapsRequireAdminApproval = on;
}

// Prints what the screen holds, without a new read. The report is built from copies before the
// wait, so a later reload does not alter it.
QCoro::Task<void> SwapApprovalScreen::printRegister()
{
    // This is also true during a reload, when the requests on the screen are about to be replaced.
    if (m_loading) {
        SnackBar::show(this, u"Cannot print - the swaps have not loaded yet."_s);
        co_return;
    }
    if (m_print->isBusy())
        co_return;
    QPointer<SwapApprovalScreen> self(this);
    co_await ScreenAction::printReport(this, swapReport(m_requests, m_names, m_staffNames),
                                       ScreenAction::datedFileName(u"shift-swaps"_s), ScreenAction::printerOf(m_source),
                                       {.logText = u"Could not print the shift swaps"_s,
                                        .messagePrefix = u"Could not print the swaps - "_s,
                                        .kind = SnackBar::Kind::neutral},
                                       m_print);
    // A load() that ended during printing left the action off, and one still running will turn it
    // on itself, so the state is worked out afresh from m_loading.
    if (self)
        m_print->setEnabled(!m_loading);
}
