/*
 * Shows two tabs for team leaders: one picks a leader per client, the other switches staff on or
 * off as general team leaders. Both follow live lists from the organisation directory, fill a
 * table model from them and report the data through a callback. Edits go through the records
 * service of the teams source and don't touch the models, so the cards change when the live lists
 * deliver new values. If the edit succeeds but the server copy was not updated, a snack bar warns
 * the user.
 */
#include "app/ui/screens/staff_sites/team_leader_tabs.h"

#include "app/services/core/child_entity_label.h"
#include "app/services/core/text_notifier.h"
#include "app/services/live/live_value.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/staff_records/staff_records_service.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/screens/staff_sites/teams_source.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

/// The drop-down shown over a card while it is open; tells when its list closes.
class TeamLeaderPicker final : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Run after the list closes, whether or not a choice was made.
    std::function<void()> closed;
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // Waits for the next pass of the event loop, so the combo box finishes its own closing
        // work before the callback hides it. The timer has this picker as its context and is
        // dropped if the picker is destroyed first.
        if (closed)
            QTimer::singleShot(0, this, [this] {
                // Tested again because the callback could have been cleared while the timer was
                // pending.
                if (closed)
                    closed();
            });
    }
};

// "anna" gives "A", and an empty name gives "?".
QString leaderAvatarLetter(const QString &name)
{
    return name.isEmpty() ? u"?"_s : name.left(1).toUpper();
}

/// The change through the staff records service (the document first, then the server), where the user sees
/// it (not a coroutine itself, so no closure lives in a coroutine frame). `pushed` tells whether the server
/// took the change.
QCoro::Task<bool> changeTeamLeaderVisibly(QWidget *context, TeamsSource *source, ServiceUserModel client,
                                          QList<EmployeeModel> staff, std::optional<QString> staffId,
                                          std::shared_ptr<bool> pushed)
{
    // The closure holds copies of the records, but source is a raw pointer and must outlive the
    // task. The pushed flag is shared because the closure writes it and the awaiting caller reads
    // it afterwards.
    return ScreenAction::run(
        context,
        [source, client, staff, staffId, pushed]() -> QCoro::Task<void> {
            *pushed = co_await source->records().setClientTeamLeader(client, staff, staffId);
        },
        ScreenAction::covered(context, u"change the team leader"_s));
}

// Gives two answers: the returned bool covers the action as a whole, and pushed covers the server
// copy. The caller looks at pushed only when the action succeeded.
QCoro::Task<bool> flagGeneralTeamLeaderVisibly(QWidget *context, TeamsSource *source, EmployeeModel employee, bool on,
                                               std::shared_ptr<bool> pushed)
{
    return ScreenAction::run(
        context,
        [source, employee, on, pushed]() -> QCoro::Task<void> {
            *pushed = co_await source->records().setGeneralTeamLeader(employee, on);
        },
        ScreenAction::covered(context, u"update this team leader"_s));
}

} // namespace

// The wording completes "the previous ...", so it must be a noun phrase without a full stop, such
// as "team leader".
void warnTeamLeaderNotMirrored(QWidget *context, const QString &wording)
{
    if (!context)
        return;
    SnackBar::show(
        context,
        u"Saved in Tavrin, but the server still has the previous "_s + wording
            + u". Ostrail and notifications use the server copy \u2014 set it again once you are back online."_s,
        SnackBar::Kind::error, 6000);
}

// --- staff choices ------------------------------------------------------------------------------

StaffChoiceModel::StaffChoiceModel(QObject *parent)
    : RecordTableModel<EmployeeModel>(
        [](const EmployeeModel &e) { return e.id(); },
        {{u"Name"_s, [](const EmployeeModel &e) { return QVariant(e.id().isEmpty() ? u"None"_s : e.name()); }}}, parent)
{
    // Puts the "None" row in place at once, so row 0 exists before any staff have arrived.
    setStaff({});
}

// Rebuilds the rows and the id lookup together. Staff with ids a, b, a give the rows None, a, b
// and the lookup a to 1, b to 2.
void StaffChoiceModel::setStaff(const QList<EmployeeModel> &staff)
{
    QList<EmployeeModel> rows;
    rows.reserve(staff.size() + 1);
    // Must stay first: rowOf() falls back to row 0, and the picker reads row 0 as no leader. Its
    // empty id is also what makes the name column show "None".
    rows.append(EmployeeModel(EmployeeModel::Fields{})); // "None"
    m_rows.clear();
    m_rows.reserve(staff.size());
    for (const EmployeeModel &e : staff) {
        if (e.id().isEmpty() || m_rows.contains(e.id()))
            continue; // row ids are unique; the first record of an id is the one offered
        // The size before the append is the index the record is about to get, starting at 1 after
        // the "None" row.
        m_rows.insert(e.id(), int(rows.size()));
        rows.append(e);
    }
    // The lookup is complete by now, so code that reacts to the model change finds row numbers
    // that match the new records.
    setRecords(rows);
}

// No id and an id that isn't among the staff both give row 0, "None".
int StaffChoiceModel::rowOf(const std::optional<QString> &staffId) const
{
    return staffId ? m_rows.value(*staffId, 0) : 0;
}

// An empty optional means the id is not in the staff list, which differs from a listed person
// whose name is blank.
std::optional<QString> StaffChoiceModel::nameOf(const QString &staffId) const
{
    const auto found = m_rows.constFind(staffId);
    if (found == m_rows.cend())
        return std::nullopt;
    return at(*found).name();
}

// --- client tab ---------------------------------------------------------------------------------

ClientAssignmentsTab::ClientAssignmentsTab(TeamsSource &source, Report report, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_report(std::move(report))
    , m_staffModel(new StaffChoiceModel(this))
    , m_model(new RecordTableModel<ClientLeaderRow>(
          [](const ClientLeaderRow &r) { return r.client.id(); },
          {{u"Name"_s, [](const ClientLeaderRow &r) { return QVariant(r.client.name()); }}}, this))
    , m_list(teamscreens::makeTileList(u"clientLeaderList"_s))
{
    setObjectName(u"clientAssignmentsTab"_s);
    m_model->setRoleData(TileRoles::combo, [](const ClientLeaderRow &r) {
        return QVariant(r.leaderName.value_or(u"Select Team Leader"_s));
    });
    // Derived from the same leaderName as the text above, so the hint flag is set exactly when
    // "Select Team Leader" is shown.
    m_model->setRoleData(TileRoles::comboHint,
                         [](const ClientLeaderRow &r) { return QVariant(!r.leaderName.has_value()); });
    m_model->setRoleData(TileRoles::comboLabel, [](const ClientLeaderRow &) { return QVariant(u"Team Leader: "_s); });
    m_list->setModel(m_model);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setAccessibleName(u"Team leader per client"_s);
    connect(delegate, &TileRowDelegate::comboClicked, this, &ClientAssignmentsTab::openPicker);

    // A child of the viewport, because openPicker() sets the card's rectangle as its geometry and
    // a child's geometry is relative to its parent. One picker serves all the cards.
    auto *picker = new TeamLeaderPicker(m_list->viewport());
    picker->setObjectName(u"teamLeaderPicker"_s);
    picker->setModel(m_staffModel);
    picker->setProperty("role", u"longList"_s);
    picker->setMaxVisibleItems(14);
    picker->hide();
    picker->closed = [picker] { picker->hide(); };
    m_picker = picker;
    // QComboBox sends activated for a user's choice and not for setCurrentIndex(), so preselecting
    // a row in openPicker() doesn't save anything. Choosing the row that is already current does
    // send it.
    connect(picker, &QComboBox::activated, this, [this](int row) {
        m_picker->hide();
        // The client is found again by id because a live update may have reordered or replaced the
        // rows while the picker was open. A negative row means the client is no longer listed, and
        // the choice is dropped.
        const int at = m_model->rowOf(m_pickerClientId);
        if (at < 0)
            return;
        const ServiceUserModel client = m_model->at(at).client;
        const QVariant id = m_staffModel->index(row, 0).data(StaffChoiceModel::staffIdRole);
        // Row 0 becomes an empty optional, meaning no leader, instead of an empty id string. The
        // returned task is not awaited; a QCoro task starts at once and runs on by itself.
        chooseLeader(client, row == 0 ? std::nullopt : std::optional<QString>(id.toString()));
    });

    m_load = new ScreenLoad(m_list, {.emptyIcon = u"people"_s}, this);
    m_load->setRetry([this] { subscribe(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_load);
    // Comes last because a live list that already has its value fills the tab during this call,
    // which needs the models and m_load in place.
    subscribe();
}

ClientAssignmentsTab::~ClientAssignmentsTab() = default;

// Starts the load from scratch, both at construction and on retry. Staff are followed first and
// clients once staff have arrived, since the client rows need staff names.
void ClientAssignmentsTab::subscribe()
{
    // Deleting the previous live values also ends their connections, so a retry doesn't leave two
    // sets of handlers filling the tab.
    delete m_staffLive.data();
    delete m_clientsLive.data();
    m_staffArrived = false;
    // The handlers below keep this ticket, and those that take data stop once it is no longer
    // current, so results from an earlier load are not shown.
    const ScreenLoad::Ticket ticket = m_load->begin();
    using LiveStaff = LiveValue<QList<EmployeeModel>> *;
    const Partial<LiveStaff> followed = attemptNow<LiveStaff>(
        [this] { return OrgDirectory::instance().liveEmployees(this); }, u"Could not follow the staff"_s);
    // With nothing to follow there is nothing to connect to, so the error is shown and a retry has
    // to call subscribe() again.
    if (!followed) {
        m_load->fail(ticket, u"Could not load staff: "_s + followed.error());
        return;
    }
    LiveStaff staff = *followed.get();
    m_staffLive = staff;
    connect(staff, &LiveValueSignals::failed, this,
            [this, ticket](const QString &error) { m_load->fail(ticket, u"Could not load staff: "_s + error); });
    // Runs for every staff update. The first one opens the client list, and later ones just redraw
    // the rows with the new names.
    const auto takeStaff = [this, ticket, staff] {
        if (!ticket.current())
            return;
        m_staff = staff->value();
        // The choices are filled before any client is shown, because showClients() looks leader
        // names up in this model.
        m_staffModel->setStaff(m_staff);
        if (!m_staffArrived) {
            // Set before the clients are followed, so that a further staff update takes the other
            // branch and doesn't open a second client list.
            m_staffArrived = true;
            // With the staff list, follow the clients.
            using LiveClients = LiveValue<QList<ServiceUserModel>> *;
            const Partial<LiveClients> followedClients = attemptNow<LiveClients>(
                [this] { return OrgDirectory::instance().liveClients(this); }, u"Could not follow the clients"_s);
            if (!followedClients) {
                m_load->fail(ticket, u"Could not load "_s + ChildEntityLabel::instance().pluralLower() + u": "_s
                                         + followedClients.error());
                return;
            }
            LiveClients clients = *followedClients.get();
            m_clientsLive = clients;
            connect(clients, &LiveValueSignals::failed, this, [this, ticket](const QString &error) {
                m_load->fail(ticket,
                             u"Could not load "_s + ChildEntityLabel::instance().pluralLower() + u": "_s + error);
            });
            const auto takeClients = [this, ticket, clients] {
                if (!ticket.current())
                    return;
                m_clients = clients->value();
                showClients(ticket);
            };
            // Connected before the current state is checked. A list that already has its value or
            // error won't necessarily signal again, so that state is handled by hand just below.
            connect(clients, &LiveValueSignals::changed, this, takeClients);
            if (clients->hasFailed())
                m_load->fail(ticket, u"Could not load "_s + ChildEntityLabel::instance().pluralLower() + u": "_s
                                         + clients->error());
            else if (clients->hasValue())
                takeClients();
        } else if (m_clientsLive && m_clientsLive->hasValue()) {
            // A staff change can rename or remove a leader shown on a card, so the rows are
            // rebuilt. Before the clients arrive there is nothing to redraw.
            showClients(ticket);
        }
    };
    connect(staff, &LiveValueSignals::changed, this, takeStaff);
    // Covers a list that had failed or was filled before the connections were made. Failure is
    // tested first, so an error wins over a value that is also present.
    if (staff->hasFailed())
        m_load->fail(ticket, u"Could not load staff: "_s + staff->error());
    else if (staff->hasValue())
        takeStaff();
}

// Joins each client to its leader's name and settles the load. A client whose leader id is missing
// from the staff list gets no name, so its card shows "Select Team Leader" although an id is
// stored.
void ClientAssignmentsTab::showClients(const ScreenLoad::Ticket &ticket)
{
    QList<ClientLeaderRow> rows;
    rows.reserve(m_clients.size());
    for (const ServiceUserModel &client : std::as_const(m_clients)) {
        std::optional<QString> name;
        if (client.teamLeaderId())
            name = m_staffModel->nameOf(*client.teamLeaderId());
        rows.append({client, name});
    }
    m_model->setRecords(rows);
    // Reported before the empty check, so the listener also hears about an empty client list.
    if (m_report)
        m_report(m_clients, m_staff);
    if (m_clients.isEmpty()) {
        // The empty text follows the organisation's own words.
        m_load->finish(ticket, false);
        if (auto *title = m_load->findChild<QLabel *>(u"emptyStateTitle"_s))
            title->setText(u"No "_s + ChildEntityLabel::instance().plural().value() + u" found."_s);
    } else {
        m_load->finish(ticket, true);
    }
}

void ClientAssignmentsTab::openPicker(const QModelIndex &index, const QRect &rect)
{
    if (!index.isValid())
        return;
    const ClientLeaderRow &row = m_model->at(index.row());
    // Keeps the id and not the row number, since rows can move while the picker is open.
    m_pickerClientId = row.client.id();
    m_picker->setGeometry(rect);
    // Preselects the current leader, or "None" when the card shows no name, so the picker agrees
    // with the card.
    m_picker->setCurrentIndex(m_staffModel->rowOf(row.leaderName ? row.client.teamLeaderId() : std::nullopt));
    // The popup is positioned from the combo box, so the geometry and visibility are set before it
    // opens.
    m_picker->show();
    m_picker->showPopup();
}

// Takes its arguments by value because the caller's locals are gone once the coroutine suspends.
// It saves the choice and leaves the rows alone.
QCoro::Task<void> ClientAssignmentsTab::chooseLeader(ServiceUserModel client, std::optional<QString> staffId)
{
    // The tab may be destroyed while the save is awaited, so it is tested through this pointer
    // before being used again.
    QPointer<ClientAssignmentsTab> self(this);
    // Starts as true so that an action which ends before the service answers doesn't count as a
    // missed server update.
    auto pushed = std::make_shared<bool>(true);
    const bool done = co_await changeTeamLeaderVisibly(this, &m_source, client, m_staff, staffId, pushed);
    // Warns only when the action succeeded and the server copy was not updated. A failed action is
    // left out, as "Saved" would be untrue.
    if (done && !*pushed && self)
        warnTeamLeaderNotMirrored(self, u"team leader"_s);
}

// --- general tab --------------------------------------------------------------------------------

GeneralTeamLeadersTab::GeneralTeamLeadersTab(TeamsSource &source, Report report, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_report(std::move(report))
    , m_model(new RecordTableModel<EmployeeModel>(
          [](const EmployeeModel &e) { return e.id(); },
          {{u"Name"_s, [](const EmployeeModel &e) { return QVariant(e.name()); }}}, this))
    , m_list(teamscreens::makeTileList(u"generalLeaderList"_s))
{
    setObjectName(u"generalTeamLeadersTab"_s);
    m_model->setRoleData(TileRoles::subtitle, [](const EmployeeModel &e) { return QVariant(e.role()); });
    m_model->setRoleData(TileRoles::avatar,
                         [](const EmployeeModel &e) { return QVariant(leaderAvatarLetter(e.name())); });
    m_model->setRoleData(TileRoles::switchOn, [](const EmployeeModel &e) { return QVariant(e.isGeneralTeamLeader()); });
    m_list->setModel(m_model);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setAccessibleName(u"General team leaders"_s);
    connect(delegate, &TileRowDelegate::switchClicked, this, [this](const QModelIndex &index) {
        // Copied, because a live update can replace the model's records while the change is being
        // saved. The request is the opposite of the stored flag: a person flagged true is sent
        // false.
        const EmployeeModel e = m_model->at(index.row());
        setGeneralTeamLeader(e, !e.isGeneralTeamLeader());
    });

    // The note and the list share one page, so the load wrapper handles them as a single piece of
    // content.
    auto *page = new QWidget();
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    m_note = new QLabel(page);
    m_note->setObjectName(u"generalLeaderNote"_s);
    m_note->setProperty("role", u"note"_s);
    m_note->setWordWrap(true);
    m_note->setContentsMargins(16, 12, 16, 4);
    column->addWidget(m_note);
    column->addWidget(m_list, 1);

    m_load = new ScreenLoad(
        page,
        {.emptyIcon = u"people"_s,
         .emptyTitle = u"No staff yet. Add staff on the Staff screen to flag General Team Leaders here."_s},
        this);
    m_load->setRetry([this] { subscribe(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_load);
    subscribe();
}

GeneralTeamLeadersTab::~GeneralTeamLeadersTab() = default;

void GeneralTeamLeadersTab::subscribe()
{
    // Removes the list from an earlier subscription, so its signals can't reach the tab after a
    // retry.
    delete m_live.data();
    using LiveStaff = LiveValue<QList<EmployeeModel>> *;
    const Partial<LiveStaff> followed = attemptNow<LiveStaff>(
        [this] { return OrgDirectory::instance().liveEmployees(this); }, u"Could not follow the staff"_s);
    if (!followed) {
        // No ticket has been taken on this path yet, so one is begun just to report the failure.
        m_load->fail(m_load->begin(), u"Could not load staff: "_s + followed.error());
        return;
    }
    LiveStaff live = *followed.get();
    m_live = live;
    connect(live, &LiveValueSignals::failed, this,
            [this](const QString &error) { m_load->fail(m_load->begin(), u"Could not load staff: "_s + error); });
    m_load->follow<QList<EmployeeModel>>(live, [this](const QList<EmployeeModel> &staff) {
        // Set on each update, so the note picks up the organisation's current word for a client.
        m_note->setText(u"Auto-Fill prefers a General Team Leader over an ordinary team member, but always prefers the "
                        "team leader assigned to that particular "_s
                        + ChildEntityLabel::instance().singularLower() + u" first."_s);
        m_model->setRecords(staff);
        if (m_report)
            m_report(staff);
        // The result says whether there is anything to show; an empty list gives false, the case
        // the "No staff yet" title is for.
        return !staff.isEmpty();
    });
}

// Follows the same steps as chooseLeader(): await the save, check that the tab still exists, then
// warn if the server copy lags behind. The switch is drawn from the model, so it moves when the
// live staff list brings the new flag.
QCoro::Task<void> GeneralTeamLeadersTab::setGeneralTeamLeader(EmployeeModel employee, bool on)
{
    QPointer<GeneralTeamLeadersTab> self(this);
    auto pushed = std::make_shared<bool>(true);
    const bool done = co_await flagGeneralTeamLeaderVisibly(this, &m_source, employee, on, pushed);
    if (done && !*pushed && self)
        warnTeamLeaderNotMirrored(self, u"team leaders"_s);
}
