/*
 * Shows and changes which months are locked for availability, and shows, month by month, who has
 * submitted theirs. Both dialogs fetch when constructed and after a wait check a load ticket or a
 * guarded pointer, so a late answer does not overwrite newer state. The lock dialog draws its
 * boxes from one set of locked month keys, changed at once on a click and settled by the server's
 * answer. The overview joins the staff list to the month's summaries by staff id; rows, the count
 * line and the printed report all come from that pair. Printing works on copies, so it does not
 * depend on the dialog staying open.
 */
#include "app/ui/screens/leave_availability/availability_dialogs.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/availability_request_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/leave_availability/availability_logic.h"
#include "app/ui/screens/leave_availability/availability_source.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/built_report_print.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace availabilitylogic;

namespace {

// Plain text is forced so that a name or message containing markup is shown as typed instead of
// being rendered. The role property is set only when one is given.
QLabel *dialogLabel(const QString &text, QWidget *parent, const QString &role = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

// The parent window's width less 128, held between 300 and 420: a window 500 wide gives 372, one
// 400 wide gives 300 (272 is too small), one 1280 wide gives 420. Without a parent it is 420.
int dialogWidth(QWidget *parent)
{
    return parent && parent->window() ? std::max(300, std::min(420, parent->window()->width() - 128)) : 420;
}

} // namespace

namespace availabilityoverview {

// A missing month and an empty one read the same, "Not submitted", so "Fully available" appears
// only for a month that holds something and has no unavailable slot. One slot takes the singular
// wording.
QString rowLine(const std::optional<AvailabilityMonth> &month)
{
    if (!month || month->isEmpty())
        return u"Not submitted"_s;
    const int off = unavailableCount(*month);
    if (off == 0)
        return u"Fully available"_s;
    return QString::number(off) + (off == 1 ? u" slot unavailable"_s : u" slots unavailable"_s);
}

} // namespace availabilityoverview

// --- lock dialog -------------------------------------------------------------------------------------

AvailabilityLockDialog::AvailabilityLockDialog(AvailabilitySource &source, QWidget *parent, QDate today)
    : QDialog(parent)
    , m_source(source)
    , m_months(monthsFrom(today.isValid() ? today : AppClock::today(), 0, 6))
{
    setObjectName(u"availabilityLockDialog"_s);
    setWindowTitle(u"Lock availability"_s);
    setMinimumWidth(dialogWidth(parent));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialogLabel(u"Lock availability"_s, this, u"dialogTitle"_s));
    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(dialogLabel(
        u"Locking a month stops all staff submitting availability for it in Ostrail. It also clears any individual "
        "exceptions for that month. You can lock or unlock at any time."_s,
        content, u"note"_s));
    // Boxes are appended in the order of m_months, so one index serves both lists; refresh() and
    // switchFor() rely on that.
    for (const QDate &month : std::as_const(m_months)) {
        auto *box = new QCheckBox(monthLabel(month), content);
        box->setObjectName(u"availabilityLockSwitch_"_s + monthKey(month));
        // clicked comes only from the user, not from setChecked(), so redrawing a box cannot start
        // a write. The month is captured by value because the loop variable is a reference.
        connect(box, &QCheckBox::clicked, this, [this, month](bool on) { toggle(month, on); });
        contentLayout->addWidget(box);
        m_switches << box;
    }
    m_load = new ScreenLoad(content, {}, this);
    m_load->setRetry([this] { load(); });
    layout->addWidget(m_load, 1);
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"availabilityLockClose"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    refresh();
    load();
}

AvailabilityLockDialog::~AvailabilityLockDialog() = default;

// The date is reduced to the first of its month before the search, so 17 March finds the box of 1
// March. A month that is not listed gives null.
QCheckBox *AvailabilityLockDialog::switchFor(const QDate &month) const
{
    const qsizetype i = m_months.indexOf(firstOfMonth(month));
    return i < 0 ? nullptr : m_switches.value(i);
}

// Draws each box from m_locked and m_busy and changes neither. A month whose write is under way
// has its box disabled, so it cannot be clicked again until toggle() has settled it.
void AvailabilityLockDialog::refresh()
{
    const ShellColors colours = ShellTheme::current();
    for (qsizetype i = 0; i < m_months.size(); ++i) {
        const QString key = monthKey(m_months[i]);
        QCheckBox *box = m_switches[i];
        const bool locked = m_locked.contains(key);
        const QSignalBlocker blocker(box);
        box->setChecked(locked);
        box->setEnabled(!m_busy.contains(key));
        box->setIcon(ShellIcons::icon(u"lock"_s, locked ? colours.error : colours.subdued, 18));
    }
}

QCoro::Task<void> AvailabilityLockDialog::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    const Partial<QStringList> locked =
        co_await attempt(m_source.getAvailabilityLocks(), u"Could not load the availability locks"_s);
    // An outdated load stops here, before it can replace the locks or report a failure over a
    // newer load.
    if (!ticket.current())
        co_return;
    if (!locked) {
        m_load->fail(ticket, u"Could not load: "_s + locked.error());
        co_return;
    }
    // The set is replaced only on success; a failed load leaves the earlier one as it was. The
    // boxes are redrawn before the load is reported as finished.
    m_locked = QSet<QString>(locked.get()->cbegin(), locked.get()->cend());
    refresh();
    m_load->finish(ticket, true);
}

// The click is applied to m_locked immediately, then sent. On success the server's answer replaces
// the set; on failure this month returns to its value before the click. In both cases the month
// stays in m_busy until the result is settled, which also protects it from the answers of other
// months' writes.
QCoro::Task<void> AvailabilityLockDialog::toggle(const QDate &month, bool locked)
{
    QPointer<AvailabilityLockDialog> self(this);
    // Taken before the first wait: month is a reference, and nothing after the wait reads it.
    const QString key = monthKey(month);
    if (m_busy.contains(key))
        co_return;
    const bool before = m_locked.contains(key);
    if (locked)
        m_locked.insert(key);
    else
        m_locked.remove(key);
    m_busy.insert(key);
    refresh();
    // The lambda is itself a coroutine and reads its captures after its wait, so the closure has
    // to outlive the write; this local keeps it in the frame of toggle().
    const std::function<QCoro::Task<void>()> change = [this, key, locked]() -> QCoro::Task<void> {
        QPointer<AvailabilityLockDialog> alive(this);
        const QStringList answer = co_await m_source.setGlobalAvailabilityLock(key, locked);
        if (!alive)
            co_return;
        // The server's months, except those whose own change is still on its way.
        QSet<QString> next(answer.cbegin(), answer.cend());
        // Example: March is being locked and April unlocked at the same time. If March's answer
        // still lists April, April is taken out again, because m_locked already holds the user's
        // newer choice for it.
        for (const QString &other : std::as_const(m_busy))
            if (other != key) {
                if (m_locked.contains(other))
                    next.insert(other);
                else
                    next.remove(other);
            }
        // The whole set is replaced, so a month changed elsewhere since the load is corrected here
        // too.
        m_locked = next;
    };
    const bool changed = co_await ScreenAction::run(
        this, change,
        {.logText = u"Could not update an availability lock"_s, .messagePrefix = u"Could not update lock: "_s});
    // The dialog may have been destroyed during the write; no member may be touched then.
    if (!self)
        co_return;
    if (!changed) {
        // Only this month goes back: other months' changes stand.
        if (before)
            m_locked.insert(key);
        else
            m_locked.remove(key);
    }
    m_busy.remove(key);
    refresh();
}

// --- overview dialog ---------------------------------------------------------------------------------

AvailabilityOverviewDialog::AvailabilityOverviewDialog(AvailabilitySource &source,
                                                       std::function<void(const EmployeeModel &)> openGrid,
                                                       QWidget *parent, QDate today)
    : QDialog(parent)
    , m_source(source)
    , m_openGrid(std::move(openGrid))
    , m_months(monthsFrom(today.isValid() ? today : AppClock::today(), 0, 6))
{
    setObjectName(u"availabilityOverviewDialog"_s);
    setWindowTitle(u"Availability overview"_s);
    setMinimumWidth(dialogWidth(parent));
    resize(dialogWidth(parent), 560);
    auto *layout = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout();
    titleRow->addWidget(dialogLabel(u"Availability overview"_s, this, u"dialogTitle"_s), 1);
    m_print = new QPushButton(ShellIcons::icon(u"print"_s, palette().color(QPalette::ButtonText)), QString(), this);
    m_print->setObjectName(u"availabilityOverviewPrint"_s);
    m_print->setToolTip(u"Print availability overview"_s);
    m_print->setProperty("variant", u"text"_s);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    m_sync = new QPushButton(u"Sync now"_s, this);
    m_sync->setObjectName(u"availabilityOverviewSync"_s);
    m_sync->setProperty("variant", u"text"_s);
    connect(m_sync, &QPushButton::clicked, this, [this] { load(); });
    titleRow->addWidget(m_print);
    titleRow->addWidget(m_sync);
    layout->addLayout(titleRow);

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_month = new QComboBox(content);
    m_month->setObjectName(u"availabilityOverviewMonth"_s);
    for (const QDate &month : std::as_const(m_months))
        m_month->addItem(monthLabel(month));
    // activated comes only from the user's choice, so the setCurrentIndex() in refresh() starts no
    // load. It also fires when the same month is chosen again, which loads that month afresh.
    connect(m_month, &QComboBox::activated, this, [this](int index) { selectMonth(index); });
    contentLayout->addWidget(m_month);
    m_line = dialogLabel(QString(), content, u"semibold"_s);
    m_line->setObjectName(u"availabilityOverviewLine"_s);
    contentLayout->addWidget(m_line);
    using availabilityoverview::Row;
    // Rows are identified by employee id. The single column holds two lines of text: the name,
    // then the status, with "· locked" added when the month is locked for that person.
    m_model = new RecordTableModel<Row>([](const Row &r) { return r.employee.id(); },
                                        {{u"Name"_s,
                                          [](const Row &r) {
                                              return QVariant(r.employee.name() + u"\n"_s
                                                              + availabilityoverview::rowLine(r.month)
                                                              + (r.locked ? u"  · locked"_s : QString()));
                                          }}},
                                        this);
    // Uses the same test as rowLine(): a submitted month gets the tick even when it has
    // unavailable slots, and a missing or empty month gets the cross.
    m_model->setRoleData(Qt::DecorationRole, [](const Row &r) {
        const bool submitted = r.month && !r.month->isEmpty();
        return QVariant(ShellIcons::icon(submitted ? u"check_circle"_s : u"close"_s,
                                         submitted ? ShellTheme::current().success : ShellTheme::current().subdued,
                                         20));
    });
    m_rows = new QListView(content);
    m_rows->setObjectName(u"availabilityOverviewRows"_s);
    // The view measures one item and uses its size for the others, which suits rows that each have
    // a name and one status line. A row with more lines would be cut off.
    m_rows->setUniformItemSizes(true);
    m_rows->setSpacing(2);
    m_rows->setModel(m_model);
    // The row number is used as an index into m_staff, so the model has to keep the order in which
    // refresh() builds the rows.
    connect(m_rows, &QListView::clicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    contentLayout->addWidget(m_rows, 1);
    m_noStaff = dialogLabel(u"No staff."_s, content, u"subdued"_s);
    m_noStaff->setObjectName(u"availabilityOverviewNoStaff"_s);
    m_noStaff->hide();
    contentLayout->addWidget(m_noStaff, 1, Qt::AlignTop);
    m_load = new ScreenLoad(content, {}, this);
    m_load->setRetry([this] { load(); });
    layout->addWidget(m_load, 1);
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"availabilityOverviewClose"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    // Comes after m_load is created, because refreshButtons() asks it for its state. With no staff
    // yet, this call sets only the buttons and the month.
    refresh();
    load();
}

AvailabilityOverviewDialog::~AvailabilityOverviewDialog() = default;

// Named (not anonymous): the print's coroutine frame holds what it awaits.
namespace availabilityoverviewprint {

// Counts over the staff list, not over the summaries, so a summary for someone not listed is
// ignored and the count cannot exceed the number of staff. Of 5 staff with 3 summaries, one of
// them empty, 2 count as submitted. It takes its data as arguments so that the print's worker can
// call it without the dialog.
int submittedAmong(const QList<EmployeeModel> &staff, const QHash<QString, AvailabilityStaffSummary> &summaries)
{
    int n = 0;
    for (const EmployeeModel &e : staff) {
        const auto it = summaries.constFind(e.id());
        n += it != summaries.cend() && it->month && !it->month->isEmpty();
    }
    return n;
}

/// The report made on a worker, then handed to the source's printer.
QCoro::Task<void> printOnWorker(AvailabilitySource *source, screenprint::RequestBuilder build, QString fileName)
{
    // The builder and file name are parameters by value, so they live in this coroutine's frame
    // across the waits. The source is a bare pointer and must outlive the print.
    PdfReportRequest request = co_await screenprint::reportOnWorker(std::move(build));
    co_await source->printReport(std::move(request), std::move(fileName));
}

} // namespace availabilityoverviewprint

int AvailabilityOverviewDialog::submittedCount() const
{
    return m_staff ? availabilityoverviewprint::submittedAmong(*m_staff, m_summaries) : 0;
}

// Printing needs loaded content on screen: after a failed load the button stays off even though
// m_staff may still hold an earlier answer. Syncing is blocked only while a load runs.
void AvailabilityOverviewDialog::refreshButtons()
{
    const bool shown = m_load->state() == ScreenLoad::State::content;
    m_sync->setEnabled(!m_loading);
    m_print->setEnabled(!m_loading && shown && !m_printing);
}

void AvailabilityOverviewDialog::refresh()
{
    refreshButtons();
    const QSignalBlocker blocker(m_month);
    m_month->setCurrentIndex(m_selected);
    // During a load m_selected may already name the new month while m_summaries still belongs to
    // the old one; going on would put the old numbers under the new month's name.
    if (m_loading || !m_staff)
        return;
    const int total = int(m_staff->size());
    m_line->setText(QString::number(submittedCount()) + u" of "_s + QString::number(total) + u" staff submitted for "_s
                    + monthLabel(selectedMonth()));
    QList<availabilityoverview::Row> rows;
    rows.reserve(m_staff->size());
    for (const EmployeeModel &e : std::as_const(*m_staff)) {
        // A staff member without a summary still gets a row, as not submitted and not locked. A
        // summary that says nothing about the lock also counts as unlocked.
        const auto it = m_summaries.constFind(e.id());
        rows << availabilityoverview::Row{e, it != m_summaries.cend() ? it->month : std::nullopt,
                                          it != m_summaries.cend() && it->monthLocked.value_or(false)};
    }
    m_model->setRecords(rows);
    m_rows->setVisible(!rows.isEmpty());
    m_noStaff->setVisible(rows.isEmpty());
}

// The index is stored before load() runs, because load() takes the month to ask for from it. An
// index outside the list, such as -1, is ignored.
void AvailabilityOverviewDialog::selectMonth(int index)
{
    if (index < 0 || index >= m_months.size())
        return;
    m_selected = index;
    load();
}

// Fetches the staff, then the month's availability, then the organisation, each only if the step
// before it succeeded. Staff and availability are both required; a failure of the organisation
// alone does not fail the load. The members are replaced together at the end, so a failed load
// leaves the previous answer whole.
QCoro::Task<void> AvailabilityOverviewDialog::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    refresh();
    Partial<QList<EmployeeModel>> staff =
        co_await attempt(OrgDirectory::instance().fetchResolvedEmployees(), u"Could not load the staff"_s);
    // An outdated load returns without clearing m_loading: the newer load still needs that flag
    // and clears it itself.
    if (!ticket.current())
        co_return;
    Partial<OrgAvailability> answer;
    if (staff)
        answer = co_await attempt(m_source.getOrgAvailability(monthKey(selectedMonth())),
                                  u"Could not load the organisation's availability"_s);
    if (!ticket.current())
        co_return;
    // Without the organisation, printing has no organisation header.
    Partial<OrganizationModel> organisation;
    if (answer)
        organisation = co_await attempt(OrgDirectory::instance().fetchOrganization(),
                                        u"Could not load the organisation for the availability overview"_s);
    if (!ticket.current())
        co_return;
    m_loading = false;
    if (!staff || !answer) {
        // When the staff could not be loaded the availability was not asked for, so the staff's
        // error is the one to show.
        m_load->fail(ticket, u"Could not load: "_s + (staff ? answer.error() : staff.error()));
        refresh();
        co_return;
    }
    QHash<QString, AvailabilityStaffSummary> summaries;
    // Summaries carry a different form of staff id; it is converted here so that lookups by
    // EmployeeModel::id() find them. If two summaries convert to the same id, the later one stays.
    for (const AvailabilityStaffSummary &s : answer.get()->staff)
        summaries.insert(OrgDirectory::instance().firestoreEmployeeId(s.staffId), s);
    m_staff = std::move(*staff.get());
    m_summaries = std::move(summaries);
    m_organisation = organisation.value();
    // Before refresh(), because the print button is enabled only when m_load reports its content
    // as shown.
    m_load->finish(ticket, true);
    refresh();
}

// The employee is copied before the dialog closes, and the grid is opened only after accept().
// Without a callback the dialog just closes.
void AvailabilityOverviewDialog::openRow(int row)
{
    if (!m_staff || row < 0 || row >= m_staff->size())
        return;
    const EmployeeModel employee = m_staff->at(row);
    accept();
    if (m_openGrid)
        m_openGrid(employee);
}

QCoro::Task<void> AvailabilityOverviewDialog::print()
{
    // Refused during a load as well, since the selected month and the summaries may not belong
    // together until it ends.
    if (m_printing || m_loading || !m_staff)
        co_return;
    QPointer<AvailabilityOverviewDialog> self(this);
    m_printing = true;
    refreshButtons();
    // Copies of what the dialog shows: the report's rows (a month's cells counted for every staff member)
    // are made on a worker.
    const QList<EmployeeModel> staff = *m_staff;
    const QHash<QString, AvailabilityStaffSummary> summaries = m_summaries;
    const QString month = monthLabel(selectedMonth());
    const std::optional<OrganizationModel> organisation = m_organisation;
    // Captures only copies and not the dialog, because it runs on a worker thread while the dialog
    // may reload or be closed.
    const screenprint::RequestBuilder build = [staff, summaries, month, organisation] {
        PdfReportRequest request;
        request.title = u"Availability Overview"_s;
        request.subtitle = month + u" · "_s
                           + QString::number(availabilityoverviewprint::submittedAmong(staff, summaries)) + u" of "_s
                           + QString::number(staff.size()) + u" staff submitted"_s;
        request.headers = {u"Name"_s, u"Role"_s, u"Submitted"_s, u"Available Slots"_s, u"Unavailable Slots"_s};
        request.sections = {PdfReportSection{QString(), reportrows::buildAvailabilitySummaryRows(staff, summaries)}};
        request.organization = organisation;
        request.emptyMessage = u"No staff on record."_s;
        return request;
    };
    // Taken as a pointer of its own so that the print lambda need not capture the dialog, which
    // may be gone before the report reaches the printer.
    AvailabilitySource *source = &m_source;
    const QString file =
        u"Availability_Overview_"_s + DateText::format(selectedMonth(), DateText::CompactMonth) + u".pdf"_s;
    // Not a coroutine itself: it passes copies to printOnWorker(), whose own frame keeps them, so
    // nothing depends on this closure once the task has been created.
    const std::function<QCoro::Task<void>()> print = [source, build, file] {
        return availabilityoverviewprint::printOnWorker(source, build, file);
    };
    co_await ScreenAction::run(this, print, u"Error generating PDF"_s);
    // The flag is cleared after a failed print as well as a successful one, so printing can be
    // tried again; refreshButtons() still keeps the button off if a load is running by then.
    if (self) {
        m_printing = false;
        refreshButtons();
    }
}
