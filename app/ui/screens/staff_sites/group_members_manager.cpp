/*
 * Shows the staff assigned to one group and lets them be removed by a row button or chosen afresh
 * in a picker dialog. The group's own id list decides who belongs, and the live staff list
 * supplies the names and colours for those ids. Both ways of editing pass a complete new id list
 * to updateGroupMembers, which marks the widget busy while writeMembership saves it. The held
 * group is replaced only after the save succeeds, and showMembers redraws everything from that
 * group, the staff feed and the busy and failed flags.
 */
#include "app/ui/screens/staff_sites/group_members_manager.h"

#include "app/services/live/live_value.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/screens/staff_sites/teams_source.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/staff_list_widget.h"

#include <QColor>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace groupmembers {

// Keeps the order of `next` and any repeats in it, so callers that need unique ids must filter
// them.
QStringList addedIds(const QStringList &current, const QStringList &next)
{
    QStringList added;
    for (const QString &id : next)
        if (!current.contains(id))
            added.append(id);
    return added;
}

QStringList removedIds(const QStringList &current, const QStringList &next)
{
    QStringList removed;
    for (const QString &id : current)
        if (!next.contains(id))
            removed.append(id);
    return removed;
}

// Removes one occurrence at most: [a, b, a] without a gives [b, a], and an id that is absent
// leaves the list as it was.
QStringList withoutFirst(QStringList ids, const QString &id)
{
    const qsizetype at = ids.indexOf(id);
    if (at >= 0)
        ids.removeAt(at);
    return ids;
}

// Works out which staff records must change along with the group. Added and removed people are
// treated alike: a write only takes the group's id out of a person's assigned groups, and people
// who don't carry it get none. With current [a, b] and next [b, c], c and a are examined; if a has
// groups [g, h], c has [h] and the group is g, the one write is a with [h].
QList<GroupMemberGroups> memberWrites(const QString &clientId, const QStringList &current, const QStringList &next,
                                      const QList<EmployeeModel> &staff)
{
    // Holds pointers into `staff`, which must stay unchanged while the map is in use. The first
    // record wins when an id occurs twice.
    QHash<QString, const EmployeeModel *> byId;
    for (const EmployeeModel &e : staff)
        if (!byId.contains(e.id()))
            byId.insert(e.id(), &e);
    QList<GroupMemberGroups> writes;
    QSet<QString> seen;
    for (const QString &id : addedIds(current, next) + removedIds(current, next)) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const EmployeeModel *member = byId.value(id);
        // An id with no staff record yields a null pointer here and is passed over, so a stale id
        // can still be dropped from the group.
        if (!member || !member->assignedGroups().contains(clientId))
            continue;
        writes.append({id, withoutFirst(member->assignedGroups(), clientId)});
    }
    return writes;
}

} // namespace groupmembers

namespace {

QString memberAvatarLetter(const QString &name)
{
    return name.isEmpty() ? u"?"_s : name.left(1).toUpper();
}

ServiceUserModel groupWithMembers(const ServiceUserModel &client, const QStringList &ids)
{
    ServiceUserModel::Changes changes;
    changes.assignedStaffIds = ids;
    return client.copyWith(changes);
}

} // namespace

GroupMembersManager::GroupMembersManager(ServiceUserModel client, TeamsSource &source, Updated onUpdated,
                                         QWidget *parent)
    : QWidget(parent)
    , m_client(std::move(client))
    , m_source(source)
    , m_onUpdated(std::move(onUpdated))
    , m_heading(new QLabel(this))
    , m_manage(new QPushButton(u"Manage Members"_s, this))
    , m_message(new QLabel())
    , m_model(new RecordTableModel<EmployeeModel>(
          [](const EmployeeModel &e) { return e.id(); },
          {{u"Name"_s, [](const EmployeeModel &e) { return QVariant(e.name()); }}}, this))
    , m_list(teamscreens::makeTileList(u"groupMemberList"_s))
{
    setObjectName(u"groupMembersManager"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(16, 12, 16, 12);
    m_heading->setObjectName(u"groupMembersHeading"_s);
    m_heading->setProperty("role", u"heading"_s);
    m_heading->setText(m_client.name() + u" Group Members"_s);
    m_manage->setObjectName(u"manageMembers"_s);
    m_manage->setProperty("variant", u"filled"_s);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    connect(m_manage, &QPushButton::clicked, this, [this] { showAddMembersDialog(); });
    header->addWidget(m_heading, 1);
    header->addWidget(m_manage);
    layout->addLayout(header);

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_message->setObjectName(u"groupMembersMessage"_s);
    m_message->setProperty("role", u"subdued"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // The message and the list share this space, and showMembers makes one of them visible at a
    // time.
    contentLayout->addWidget(m_message, 1);
    contentLayout->addWidget(m_list, 1);
    m_load = new ScreenLoad(content, {}, this);
    layout->addWidget(m_load, 1);

    m_model->setRoleData(TileRoles::subtitle, [](const EmployeeModel &e) { return QVariant(e.role()); });
    m_model->setRoleData(TileRoles::avatar,
                         [](const EmployeeModel &e) { return QVariant(memberAvatarLetter(e.name())); });
    // The stored number is read as 32-bit ARGB with its alpha kept, so 0xFF2196F3 is an opaque
    // colour with red 33, green 150 and blue 243.
    m_model->setRoleData(TileRoles::avatarColor, [](const EmployeeModel &e) {
        return QVariant(QColor::fromRgba(QRgb(quint32(e.colorValue()))));
    });
    // The three button roles are parallel lists with one entry each, which is why the click
    // handler can ignore the button number.
    m_model->setRoleData(TileRoles::buttons, [](const EmployeeModel &) { return QVariant(QStringList{u"close"_s}); });
    m_model->setRoleData(TileRoles::buttonColors,
                         [](const EmployeeModel &) { return QVariant(QStringList{u"error"_s}); });
    m_model->setRoleData(TileRoles::buttonTips,
                         [](const EmployeeModel &) { return QVariant(QStringList{u"Remove"_s}); });
    m_list->setModel(m_model);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setAccessibleName(u"Group members"_s);
    connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
        // Clicks during a save are ignored, because the new list is built from m_client, which
        // still holds the old members until the save ends.
        if (!index.isValid() || m_updating)
            return;
        const QString id = m_model->at(index.row()).id();
        updateGroupMembers(groupmembers::withoutFirst(m_client.assignedStaffIds(), id));
    });
    // Comes last because it calls showMembers at once, which needs the model, the list and the
    // load widget in place.
    subscribe();
}

GroupMembersManager::~GroupMembersManager() = default;

// Replaces any earlier feed and clears the failed flag before following the staff list again.
void GroupMembersManager::subscribe()
{
    delete m_live.data();
    m_staffFailed = false;
    using LiveStaff = LiveValue<QList<EmployeeModel>> *;
    const Partial<LiveStaff> followed = attemptNow<LiveStaff>(
        [this] { return OrgDirectory::instance().liveEmployees(this); }, u"Could not follow the staff"_s);
    if (!followed) {
        m_staffFailed = true;
        showMembers();
        return;
    }
    m_live = *followed.get();
    connect(m_live, &LiveValueSignals::changed, this, &GroupMembersManager::showMembers);
    // A later change signal doesn't clear this flag, so the message asking for a reopen stays up.
    connect(m_live, &LiveValueSignals::failed, this, [this] {
        m_staffFailed = true;
        showMembers();
    });
    // The feed may have failed before the signals were connected, so its state is also read
    // directly.
    if (m_live->hasFailed())
        m_staffFailed = true;
    showMembers();
}

// The order of the checks matters: a running save hides everything else, and an empty group is
// reported even when the staff feed failed, since it needs no staff data.
void GroupMembersManager::showMembers()
{
    m_manage->setEnabled(!m_updating);
    // The members, or the line that says why there are none.
    const auto show = [this](const QString &why) {
        m_message->setText(why);
        m_message->setVisible(!why.isEmpty());
        m_list->setVisible(why.isEmpty());
        m_load->finish(m_load->beginQuiet(), true);
    };
    if (m_updating) {
        m_load->begin();
        return;
    }
    const QStringList &ids = m_client.assignedStaffIds();
    if (ids.isEmpty()) {
        m_model->setRecords({});
        show(u"No staff assigned to this group yet."_s);
        return;
    }
    if (m_staffFailed) {
        m_model->setRecords({});
        show(u"Group members could not be loaded. Reopen this screen to try again."_s);
        return;
    }
    if (!m_live || !m_live->hasValue()) {
        m_load->begin();
        return;
    }
    // Rows follow the order of the staff list, not of the ids, and ids without a record are left
    // out. Ids [c, x, a] with staff [a, b, c] show a, then c; the message appears only when nobody
    // matches.
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    QList<EmployeeModel> members;
    QSet<QString> shown;
    for (const EmployeeModel &e : m_live->value())
        if (wanted.contains(e.id()) && !shown.contains(e.id())) {
            shown.insert(e.id());
            members.append(e);
        }
    m_model->setRecords(members);
    show(members.isEmpty() ? u"No members found (IDs might be invalid)"_s : QString());
}

// Takes the whole new member list, not a difference. The widget can be destroyed during the save,
// so it is touched afterwards only through the guarded pointer. After a failed save m_client is
// unchanged, and the redraw shows the former members.
QCoro::Task<void> GroupMembersManager::updateGroupMembers(QStringList newIds)
{
    QPointer<GroupMembersManager> self(this);
    m_updating = true;
    showMembers();
    // Kept as a local so that the callable lives in the coroutine frame until the awaited action
    // ends.
    const std::function<QCoro::Task<void>()> write = [this, newIds] { return writeMembership(newIds); };
    co_await ScreenAction::run(this, write, u"Error updating group"_s);
    if (self) {
        m_updating = false;
        showMembers();
    }
}

QCoro::Task<void> GroupMembersManager::writeMembership(QStringList newIds)
{
    QPointer<GroupMembersManager> self(this);
    // Copies: the manager may go while the writes are under way.
    const ServiceUserModel client = m_client;
    // The source is held by plain pointer and so must outlive the save, even if this widget
    // doesn't.
    TeamsSource *source = &m_source;
    const ServiceUserModel updated = groupWithMembers(client, newIds);
    // Fetched anew for the save instead of taken from the live list, which may have no value yet.
    // An exception here or in the next await skips the lines that replace m_client and notify the
    // owner.
    const QList<EmployeeModel> staff = co_await OrgDirectory::instance().fetchEmployees();
    const QList<GroupMemberGroups> writes =
        groupmembers::memberWrites(client.id(), client.assignedStaffIds(), newIds, staff);
    co_await source->updateGroupMembership(client.id(), newIds, writes);
    if (!self)
        co_return;
    m_client = updated;
    if (m_onUpdated)
        m_onUpdated(updated);
}

QCoro::Task<void> GroupMembersManager::showAddMembersDialog()
{
    QPointer<GroupMembersManager> self(this);
    if (m_memberDialog || m_updating)
        co_return;
    // Shared by this coroutine and the picker's callback, so it stays valid whichever finishes
    // first. Cancelling simply leaves it unused.
    auto selection = std::make_shared<QStringList>(m_client.assignedStaffIds());
    auto *dialog = new QDialog(window());
    dialog->setObjectName(u"groupMemberDialog"_s);
    const QString title = u"Manage "_s + m_client.name() + u" Group"_s;
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(u"groupMemberDialogTitle"_s);
    heading->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(heading);
    auto *prompt = new QLabel(u"Select staff to assign to this group:"_s, dialog);
    prompt->setObjectName(u"groupMemberDialogPrompt"_s);
    layout->addWidget(prompt);
    StaffListWidget::Options options;
    options.selectionMode = true;
    options.initialSelectedIds = *selection;
    options.onSelectionChanged = [selection](const QStringList &ids) { *selection = ids; };
    options.feed = [](QObject *owner) { return OrgDirectory::instance().liveEmployees(owner); };
    auto *picker = new StaffListWidget(options, dialog);
    const int windowWidth = window() ? window()->width() : 800;
    // Leaves 128 pixels of the window's width free, within 260 to 500: a window 800 wide gives
    // 500, one of 500 gives 372, and one of 300 gives 260.
    picker->setFixedSize(qMin(500, qMax(260, windowWidth - 128)), 400);
    layout->addWidget(picker);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setObjectName(u"groupMemberCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    auto *save = new QPushButton(u"Save Changes"_s, dialog);
    save->setObjectName(u"groupMemberSave"_s);
    save->setProperty("variant", u"filled"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    // Set before the wait so that another click on the manage button finds the open dialog and
    // returns.
    m_memberDialog = dialog;
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (!self || result != QDialog::Accepted)
        co_return;
    // Also without a change: the member list is written as chosen.
    co_await updateGroupMembers(*selection);
}
