/*
 * Shows one staff member's leave: the balance, a warning about a missing statutory record, and
 * tiles of pending, booked and sick leave with buttons to act on them. load() fetches everything
 * into members and refresh() redraws the widgets from those members, so data flows one way.
 * Actions run as coroutines that ask through a dialog, send the change to the source, emit
 * leaveChanged and load again instead of editing the lists in place. Because the page can be
 * closed during an await, the coroutines hold a QPointer to it and test that before touching it
 * again. ready() gates the changes that need the organisation's settings.
 */
#include "app/ui/screens/leave_availability/leave_manager_page.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/leave_report_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/screens/leave_availability/annual_leave_records_screen.h"
#include "app/ui/screens/leave_availability/holiday_pay_dialogs.h"
#include "app/ui/screens/leave_availability/leave_dialogs.h"
#include "app/ui/screens/leave_availability/leave_review.h"
#include "app/ui/screens/leave_availability/leave_source.h"
#include "app/ui/screens/leave_availability/leave_texts.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/built_report_print.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/theme/shell_theme.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace leavemanagerfetch {

/// What the page cannot show without: the organisation, the staff member as stored now, their requests
/// and every staff member with their approved leave.
struct LeaveManagerFetch
{
    std::optional<OrganizationModel> organization;
    // Unset when the lookup finds nobody; load() then falls back to the staff member the page was
    // opened with.
    std::optional<EmployeeModel> fresh;
    QList<TimeOffRequestModel> requests;
    // Becomes m_allStaff, which is handed to the review of a request.
    QList<EmployeeModel> withLeave;
};

// Awaits its five reads one after another; an error in any of them ends the whole fetch, so load()
// gets either a complete result or none. The staff list must come before the approved leave, which
// is added to it. The id is taken by value, because a coroutine's reference parameter could dangle
// after the first suspension.
QCoro::Task<LeaveManagerFetch> fetchLeaveManager(LeaveSource &source, QString staffId)
{
    LeaveManagerFetch fetched;
    fetched.organization = co_await OrgDirectory::instance().fetchOrganization();
    fetched.fresh = co_await source.fetchEmployeeById(staffId);
    const QList<EmployeeModel> staff = co_await OrgDirectory::instance().fetchResolvedEmployees();
    fetched.requests = co_await source.getTimeOffRequests(staffId);
    fetched.withLeave = co_await source.withBrokerApprovedLeave(staff);
    co_return fetched;
}

} // namespace leavemanagerfetch

namespace {

QString tileTitle(const TimeOffRequestModel &r)
{
    // The requests carry date-times; only the calendar date is shown.
    return DateText::format(r.startDate.date(), DateText::DayPadded, DateText::British) + u" — "_s
           + DateText::format(r.endDate.date(), DateText::DayPadded, DateText::British);
}

HelpTopic leaveHelpTopic()
{
    return {u"Staff Holidays"_s,
            {{u"What this screen does"_s,
              u"Book holidays per employee and approve or deny their time-off requests. Staff on holiday are blocked "
              "from the rota that day."_s},
             {u"Time-off requests"_s,
              u"Requests submitted via Ostrail (through the broker) appear at the top. Approving one automatically "
              "adds the days to the employee's holidays."_s}}};
}

QLabel *plainLabel(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Names and notes are typed by people, so they are shown as written and never read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

// A strict comparison, as the sort requires. Requests that start at the same moment compare as
// equal and keep their order under the stable sort.
bool newestStartFirst(const TimeOffRequestModel &a, const TimeOffRequestModel &b)
{
    return a.startDate > b.startDate;
}

// Built outside the coroutine: the compiler mishandles aggregate temporaries in a coroutine frame.
PdfReportRequest leaveReportRequest(const EmployeeModel &employee, const QList<TimeOffRequestModel> &requests,
                                    const QString &unit, const std::optional<OrganizationModel> &organization)
{
    PdfReportRequest request;
    request.title = u"Leave Report"_s;
    request.subtitle = reportrows::buildLeaveBalanceSummary(employee, unit);
    request.headers =
        QStringList{u"Employee"_s, u"Leave Type"_s, u"Start"_s,   u"End"_s,          u"Days"_s,         u"Paid"_s,
                    u"Status"_s,   u"Requested"_s,  u"Decided"_s, u"Reason given"_s, u"Decision note"_s};
    // Copied so that the lambda below owns its text. That lambda ignores the id it is given, since
    // the requests on this page belong to the one employee.
    const QString name = employee.name();
    request.sections = reportrows::buildLeaveReportSections(requests, [name](const QString &) { return name; });
    request.emptyMessage = u"No leave recorded for "_s + name + u"."_s;
    request.landscape = false;
    request.organization = organization;
    return request;
}

} // namespace

/// One titled list of tiles, with its empty line.
struct LeaveManagerPage::Section
{
    // The key of the section: refresh() picks its rows by it, tileButton() its actions, and the
    // object names of its widgets start with it.
    QString which;
    QLabel *heading = nullptr;
    QListView *list = nullptr;
    // Owned by the page as its QObject parent, not by this struct.
    RecordTableModel<TimeOffRequestModel> *model = nullptr;
    // Stays null for the two sick sections, which share one empty line, so test it before use.
    QLabel *empty = nullptr;
};

// Without a source the shared one is used. m_opened copies the employee and m_employee then moves
// from it, so m_opened has to be declared first in the class. m_opened stays as it was and
// supplies the id for requests, while m_employee is replaced by each successful load. build() must
// run before load(), which uses the m_load widget made there.
LeaveManagerPage::LeaveManagerPage(EmployeeModel employee, QWidget *parent, LeaveSource *source)
    : QWidget(parent)
    , m_source(source ? *source : LeaveSource::instance())
    , m_opened(employee)
    , m_employee(std::move(employee))
    , m_today([] { return AppClock::today(); })
{
    setObjectName(u"leaveManagerPage"_s);
    setWindowTitle(m_opened.name() + u" - Leave"_s);
    build();
    load();
}

LeaveManagerPage::~LeaveManagerPage()
{
    // The sections are plain structs without a Qt parent, so they are deleted here; their widgets
    // and models go with their own parents.
    qDeleteAll(m_sections);
}

void LeaveManagerPage::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The page's own bar: title, then the actions.
    auto *bar = new QWidget(this);
    m_titleBar = bar;
    bar->setObjectName(u"screenTitleBar"_s);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 8, 8);
    m_title = plainLabel(m_opened.name() + u" - Leave"_s, u"heading"_s, bar);
    m_title->setObjectName(u"leaveManagerTitle"_s);
    barRow->addWidget(m_title, 1);
    const QColor ink = palette().color(QPalette::WindowText);
    m_statutory = new QAction(ShellIcons::icon(u"event_note"_s, ink), u"Statutory record"_s, this);
    m_statutory->setObjectName(u"open-statutory-record"_s);
    connect(m_statutory, &QAction::triggered, this, [this] { openStatutoryRecord(); });
    m_booking = new QAction(ShellIcons::icon(u"notifications"_s, ink), u"Request holiday booking"_s, this);
    m_booking->setObjectName(u"requestHolidayBooking"_s);
    connect(m_booking, &QAction::triggered, this, [this] { requestBookHolidays(); });
    m_print = new BusyAction(u"print"_s, u"Print Leave Report"_s, this);
    m_print->setObjectName(u"printLeaveReport"_s);
    connect(m_print, &QAction::triggered, this, [this] { printLeaveReport(); });
    auto *help = new HelpButton(leaveHelpTopic(), this);
    // This local hides QWidget::close, which is why the handler has to write this->close().
    auto *close = new QAction(ShellIcons::icon(u"close"_s, ink), u"Close"_s, this);
    close->setObjectName(u"closeLeaveManager"_s);
    connect(close, &QAction::triggered, this, [this] {
        Q_EMIT closeRequested();
        // A page over the leave list closes as its back action does; a window of its own closes itself.
        if (isWindow())
            this->close();
        else
            PageOver::closeContaining(this);
    });
    // The casts give the braced list a single element type, which the loop needs. The order here
    // is the order on the bar.
    for (QAction *action : {static_cast<QAction *>(m_statutory), m_booking, static_cast<QAction *>(m_print),
                            static_cast<QAction *>(help), close}) {
        auto *button = new QToolButton(bar);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        // Only these two show their words beside the icon; the others are icons with a tooltip.
        if (action == m_statutory || action == m_booking)
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        barRow->addWidget(button);
    }
    layout->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"leaveManagerScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    m_banner = new QFrame(content);
    m_banner->setObjectName(u"missing-statutory-record"_s);
    m_banner->setProperty("role", u"warningBanner"_s);
    auto *bannerLayout = new QVBoxLayout(m_banner);
    auto *bannerHead = new QHBoxLayout();
    auto *warn = new QLabel(m_banner);
    warn->setPixmap(ShellIcons::icon(u"warning"_s, ShellTheme::current().warning).pixmap(20, 20));
    bannerHead->addWidget(warn);
    bannerHead->addWidget(plainLabel(u"Leave year ended with no statutory leave record"_s, u"bold"_s, m_banner), 1);
    bannerLayout->addLayout(bannerHead);
    m_bannerText = plainLabel(QString(), QString(), m_banner);
    m_bannerText->setObjectName(u"missingStatutoryRecordText"_s);
    m_bannerText->setWordWrap(true);
    bannerLayout->addWidget(m_bannerText);
    auto *produce = new QPushButton(u"Produce the record"_s, m_banner);
    produce->setObjectName(u"produce-statutory-record"_s);
    produce->setProperty("variant", u"filled"_s);
    connect(produce, &QPushButton::clicked, this, [this] { openStatutoryRecord(); });
    bannerLayout->addWidget(produce, 0, Qt::AlignLeft);
    // Hidden until refreshBanner() finds a leave year without a record.
    m_banner->hide();
    column->addWidget(m_banner);

    m_balance = new QFrame(content);
    m_balance->setObjectName(u"leaveBalanceCard"_s);
    m_balance->setProperty("role", u"card"_s);
    m_balanceRow = new QVBoxLayout(m_balance);
    column->addWidget(m_balance);

    // Makes one section and adds it to the column, so the order of the calls is the order on the
    // page. It captures locals by reference and is called only within build().
    auto addSection = [&](const QString &which, const QString &title, const QString &role, const QString &emptyText) {
        auto *section = new Section;
        section->which = which;
        section->heading = plainLabel(title, role, content);
        section->heading->setObjectName(which + u"Heading"_s);
        column->addWidget(section->heading);
        // The request's id identifies a record to the model. The one column holds the tile's
        // title; the rest of the tile comes from the roles that refresh() sets.
        section->model = new RecordTableModel<TimeOffRequestModel>(
            [](const TimeOffRequestModel &r) { return r.id; },
            {{u"Dates"_s, [](const TimeOffRequestModel &r) { return QVariant(tileTitle(r)); }}}, this);
        section->list = teamscreens::makeTileList(which + u"Tiles"_s, content);
        section->list->setModel(section->model);
        // The list grows to the height of its rows and never scrolls by itself, leaving a single
        // scroll bar for the whole page.
        section->list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        section->list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        section->list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *delegate = new TileRowDelegate(section->list);
        section->list->setItemDelegate(delegate);
        // The number passed on is the button's position in the list given for TileRoles::buttons,
        // which tileButton() turns back into an action. The captured section lives until the
        // page's destructor.
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this, section](const QModelIndex &index, int b) {
            if (index.isValid())
                tileButton(section->which, section->model->at(index.row()), b);
        });
        column->addWidget(section->list);
        // An empty text means no line of its own: the sick sections share m_sickEmpty, shown when
        // both are empty.
        if (!emptyText.isEmpty()) {
            section->empty = plainLabel(emptyText, u"subdued"_s, content);
            section->empty->setObjectName(which + u"Empty"_s);
            column->addWidget(section->empty);
        }
        m_sections.append(section);
        return section;
    };
    addSection(u"pending"_s, u"Pending Holiday Requests"_s, u"strong"_s, u"No pending holiday requests."_s);
    addSection(u"booked"_s, u"Booked Holiday"_s, u"strong"_s, u"No booked holiday."_s);
    auto *divider = dividerLine(content);
    column->addWidget(divider);
    column->addWidget(plainLabel(u"Sick Leave (tracked only)"_s, u"strong"_s, content));
    Section *sickPending = addSection(u"sickPending"_s, u"Pending"_s, u"semibold"_s, QString());
    Section *sickHistory = addSection(u"sickHistory"_s, u"History"_s, u"semibold"_s, QString());
    m_sickPendingHeading = sickPending->heading;
    m_sickHistoryHeading = sickHistory->heading;
    m_sickEmpty = plainLabel(u"No sick leave recorded."_s, u"subdued"_s, content);
    m_sickEmpty->setObjectName(u"sickEmpty"_s);
    column->addWidget(m_sickEmpty);
    column->addSpacing(80); // the floating button never covers the last tile
    column->addStretch();
    scroll->setWidget(content);
    m_load = new ScreenLoad(scroll, {}, this);
    layout->addWidget(m_load, 1);

    auto *bottom = new QHBoxLayout();
    bottom->setContentsMargins(16, 8, 16, 16);
    bottom->addStretch();
    m_add = new QPushButton(ShellIcons::icon(u"add"_s, palette().color(QPalette::ButtonText)), u"Add Leave"_s, this);
    m_add->setObjectName(u"addLeave"_s);
    m_add->setProperty("variant", u"filled"_s);
    connect(m_add, &QPushButton::clicked, this, [this] { addLeave(); });
    bottom->addWidget(m_add);
    layout->addLayout(bottom);
    // F5 reloads, as a drag down past the top does on a touch screen.
    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    // Ignored while a load is under way, so holding the key down does not stack up requests.
    connect(reload, &QShortcut::activated, this, [this] {
        if (!m_loading)
            load();
    });
    // Comes last because it touches nearly every widget made above. No organisation is loaded yet,
    // so Add Leave starts out disabled.
    refresh();
}

// Looks the section up by its key and gives null for an unknown one, as tileModel() does.
QListView *LeaveManagerPage::tileList(const QString &which) const
{
    for (const Section *s : m_sections)
        if (s->which == which)
            return s->list;
    return nullptr;
}

RecordTableModel<TimeOffRequestModel> *LeaveManagerPage::tileModel(const QString &which) const
{
    for (const Section *s : m_sections)
        if (s->which == which)
            return s->model;
    return nullptr;
}

QLabel *LeaveManagerPage::emptyHint(const QString &which) const
{
    // "sick" is not a section key but stands for the line shared by both sick sections. Asking for
    // "sickPending" or "sickHistory" gives null.
    if (which == u"sick")
        return m_sickEmpty;
    for (const Section *s : m_sections)
        if (s->which == which)
            return s->empty;
    return nullptr;
}

QString LeaveManagerPage::unit() const
{
    return leaveui::holidayUnit(m_organization);
}

double LeaveManagerPage::minimumHours() const
{
    return leaveui::minBookableHours(m_organization);
}

// Replaces the clock that the banner reads, and redraws because the last completed leave year
// depends on the day.
void LeaveManagerPage::setToday(std::function<QDate()> today)
{
    m_today = std::move(today);
    refresh();
}

bool LeaveManagerPage::ready() const
{
    // Needs the organisation as well, since the unit and the minimum hours come from it. If the
    // first load fails the page stays not ready; if a later one fails, the organisation from
    // before is kept and the page can be used again.
    return !m_loading && m_organization.has_value();
}

void LeaveManagerPage::setLoading(bool loading)
{
    // Redraws in both directions, so load() has to store its results before it calls this with
    // false.
    m_loading = loading;
    refresh();
}

// --- loading -------------------------------------------------------------------------------------

QCoro::Task<void> LeaveManagerPage::load()
{
    // The pointer tells whether the page still exists after an await, the ticket whether this load
    // is still the one that counts. A change can start another load, and then the older one must
    // neither write its data nor switch the loading state off.
    QPointer<LeaveManagerPage> self(this);
    const ScreenLoad::Ticket ticket = m_load->begin();
    setLoading(true);
    Partial<leavemanagerfetch::LeaveManagerFetch> fetched =
        co_await attempt(leavemanagerfetch::fetchLeaveManager(m_source, m_opened.id()), u"Error loading leave data"_s);
    if (!self)
        co_return;
    // Null when any of the main reads failed.
    if (leavemanagerfetch::LeaveManagerFetch *loaded = fetched.get()) {
        // Parts the page does without: each failure is logged and leaves its part out.
        const Partial<OrgFeatureToggles> toggles =
            co_await attempt(m_source.getOrgFeatureToggles(), u"Could not load org feature toggles"_s);
        if (!self)
            co_return;
        // Runs after the main fetch because it needs the requests from it.
        const Partial<QHash<QString, RequestHolidayPay>> pay =
            co_await attempt(loadSavedHolidayPay(loaded->requests), u"Could not load holiday pay calculations"_s);
        if (!self)
            co_return;
        const Partial<QList<AnnualLeaveRecordModel>> records = co_await attempt(
            m_source.getAnnualLeaveRecords(m_opened.id(), true), u"Could not load statutory leave records"_s);
        if (!ticket.current())
            co_return;
        // The members are written together after the last await, so the page never shows new
        // requests beside an old balance.
        m_organization = std::move(loaded->organization);
        // Keeps a failed read apart from an empty list: without a value the banner stays away,
        // whereas an empty list means that no record exists.
        m_records = records.value();
        m_employee = loaded->fresh ? *loaded->fresh : m_opened;
        m_requests = std::move(loaded->requests);
        m_allStaff = std::move(loaded->withLeave);
        m_toggles = toggles.value();
        // A failed read gives an empty map, which drops the pay lines and the receipt buttons but
        // leaves the page usable.
        m_savedPay = pay.valueOr({});
    } else if (ticket.current()) {
        // Nothing is assigned on this path, so the data of the last successful load stays on the
        // page.
        SnackBar::show(this, u"Failed to load leave data: "_s + fetched.error(), SnackBar::Kind::error);
    }
    if (!ticket.current())
        co_return;
    setLoading(false);
    m_load->finish(ticket, true);
}

// Finds the saved holiday pay for the annual requests and groups it by request id. The source is
// asked by date range, so the range is stretched well past the requests' own start dates. Takes
// the list by value, to own it across the await.
QCoro::Task<QHash<QString, RequestHolidayPay>>
LeaveManagerPage::loadSavedHolidayPay(QList<TimeOffRequestModel> requests)
{
    QList<TimeOffRequestModel> annual;
    for (const TimeOffRequestModel &r : requests)
        if (r.leaveType == u"annual")
            annual.append(r);
    // Without annual leave there are no dates to build a range from, and first() below needs an
    // element.
    if (annual.isEmpty())
        co_return QHash<QString, RequestHolidayPay>();
    QDateTime earliest = annual.first().startDate;
    QDateTime latest = annual.first().startDate;
    for (const TimeOffRequestModel &r : annual) {
        earliest = std::min(earliest, r.startDate);
        latest = std::max(latest, r.startDate);
    }
    // 400 spans of 24 hours, taken before the dates are written (the one place days are not calendar days).
    const qint64 span = qint64(400) * 24 * 3600;
    // A single request starting at noon on 1 March 2026 gives a range from 25 January 2025 to 5
    // April 2027.
    const QDate from = earliest.addSecs(-span).date();
    const QDate to = latest.addSecs(span).date();
    const QList<HolidayPayCalculation> calculations =
        co_await m_source.getHolidayPayCalculations(from, to, m_opened.id(), std::nullopt);
    QHash<QString, RequestHolidayPay> grouped;
    // A request without a group gets no entry, and that absence is what hides its receipt button.
    for (const auto &[requestId, summary] : groupHolidayPayByRequest(calculations))
        grouped.insert(requestId, summary);
    co_return grouped;
}

// --- what the page shows -------------------------------------------------------------------------

std::optional<LeaveYearWindow> LeaveManagerPage::leaveYearMissingARecord(const QDate &today) const
{
    // With the organisation or the records unknown, no claim is made that a record is missing.
    if (!m_organization || !m_records)
        return std::nullopt;
    // The organisation sets the month in which its leave year starts, so the window can differ
    // from the calendar year.
    const LeaveYearWindow window = previousCompletedLeaveYear(today, m_organization->holidayYearStartMonth());
    // A year that ended before the regulation applied needs no record; one that ended on that very
    // day is still checked.
    if (window.end < kReg16BInForceOn)
        return std::nullopt;
    // A voided record does not count, so voiding the only one for a year brings the banner back.
    // The match is on the exact start date of the leave year.
    for (const AnnualLeaveRecordModel &r : *m_records)
        if (!r.voidedAt && r.leaveYearStart == window.start)
            return std::nullopt;
    return window;
}

// Gives an empty text when there is nothing to say, and the tile then leaves the line out. That
// covers a request with no saved pay, one with neither a current figure nor a withdrawal, and a
// current calculation that carries no amount.
QString LeaveManagerPage::recordedHolidayPayLabel(const QString &requestId) const
{
    const auto it = m_savedPay.constFind(requestId);
    if (it == m_savedPay.cend())
        return {};
    if (!it->operative)
        return it->withdrawnCount >= 1 ? u"Holiday pay withdrawn — no current figure"_s : QString();
    const HolidayPayCalculation &c = *it->operative;
    if (!c.holidayPayPence)
        return {};
    // A calculation that replaces an earlier one is marked as corrected.
    return c.holidayPayLabel() + u" holiday pay ("_s + holidayPayMethodLabel(c.method) + u")"_s
           + (c.supersedesId ? u" · corrected"_s : QString());
}

QStringList LeaveManagerPage::bookedButtons(const TimeOffRequestModel &request) const
{
    // These icon names double as the buttons' identity. With saved pay the positions are receipt
    // 0, edit 1, close 2; without it edit is 0 and close 1. The tips and colours in refresh() must
    // follow the same order and the same condition.
    QStringList buttons;
    if (m_savedPay.contains(request.id))
        buttons << u"receipt_long"_s;
    buttons << u"edit"_s << u"close"_s;
    return buttons;
}

void LeaveManagerPage::refreshBalance()
{
    // Empties the card before rebuilding it. The figures sit in a nested layout, whose items are
    // taken out and deleted first, because deleting a layout does not delete the widgets it
    // arranges. For a nested layout widget() is null, which delete accepts, and the item deleted
    // last is the layout itself.
    while (QLayoutItem *item = m_balanceRow->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *child = inner->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        }
        delete item->widget();
        delete item;
    }
    m_balanceRow->addWidget(plainLabel(u"Annual Leave Balance"_s, u"strong"_s, m_balance));
    auto *stats = new QHBoxLayout();
    const double entitlement = m_employee.annualLeaveEntitlement();
    const double carried = m_employee.holidayCarriedOver();
    const double taken = m_employee.holidayTaken();
    // Adds one figure with its unit and caption. The name is a stem: "balanceTaken" also gives
    // "balanceTakenValue" and "balanceTakenUnit".
    auto stat = [&](const QString &label, double value, const QString &name) {
        auto *box = new QWidget(m_balance);
        box->setObjectName(name);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto *number = plainLabel(leaveui::trimNum(value), u"statNumber"_s, box);
        number->setObjectName(name + u"Value"_s);
        v->addWidget(number, 0, Qt::AlignHCenter);
        auto *unitLabel = plainLabel(unit(), u"subdued"_s, box);
        unitLabel->setObjectName(name + u"Unit"_s);
        v->addWidget(unitLabel, 0, Qt::AlignHCenter);
        v->addWidget(plainLabel(label, u"semibold"_s, box), 0, Qt::AlignHCenter);
        stats->addWidget(box, 1);
    };
    stat(u"Entitlement"_s, entitlement, u"balanceEntitlement"_s);
    // Only an exact zero hides the figure; a negative carry-over is shown and lowers what remains.
    if (carried != 0)
        stat(u"Carried Over"_s, carried, u"balanceCarriedOver"_s);
    stat(u"Taken"_s, taken, u"balanceTaken"_s);
    // An entitlement of 28 with 2 carried over and 10 taken leaves 20.
    stat(u"Remaining"_s, entitlement + carried - taken, u"balanceRemaining"_s);
    m_balanceRow->addLayout(stats);
}

void LeaveManagerPage::refreshBanner()
{
    const std::optional<LeaveYearWindow> missing = leaveYearMissingARecord(m_today());
    m_banner->setVisible(missing.has_value());
    // The text keeps its old content while the banner is hidden and is set anew before it shows
    // again.
    if (!missing)
        return;
    m_bannerText->setText(u"The leave year "_s
                          + DateText::format(missing->start, DateText::DayPadded, DateText::British) + u" — "_s
                          + DateText::format(missing->end, DateText::DayPadded, DateText::British)
                          + u" has ended and this staff member has no statutory leave record for it. Regulation 16B "
                            "has applied since 6 April 2026 and records are produced on demand, not automatically."_s);
}

// Brings every part of the page in line with the members and may be called at any time after
// build(). It sorts the requests into the four sections, then gives each model its role functions
// and rows.
void LeaveManagerPage::refresh()
{
    m_title->setText(m_employee.name() + u" - Leave"_s);
    m_statutory->setEnabled(!m_loading);
    // Only a staff member with a linked account can be asked to book, so the action is absent for
    // others and not merely disabled.
    m_booking->setVisible(m_employee.ostrailLinkedAt().has_value());
    m_booking->setEnabled(!m_loading);
    m_print->setAvailable(!m_loading);
    // Stricter than the actions above, which only wait for loading to end: adding leave also needs
    // the organisation's unit and minimum.
    m_add->setEnabled(ready());
    refreshBanner();
    refreshBalance();

    QList<TimeOffRequestModel> pending, booked, sickPending, sickHistory;
    // Requests with any other status, such as declined ones, land in no list and are not shown.
    for (const TimeOffRequestModel &r : m_requests) {
        const bool sick = r.leaveType == u"sick";
        if (r.status == TimeOffRequestStatus::pending)
            (sick ? sickPending : pending).append(r);
        else if (r.status == TimeOffRequestStatus::approved)
            (sick ? sickHistory : booked).append(r);
    }
    // Only the approved lists are sorted; pending requests keep the order in which the source
    // returned them.
    std::stable_sort(booked.begin(), booked.end(), newestStartFirst);
    std::stable_sort(sickHistory.begin(), sickHistory.end(), newestStartFirst);
    const QHash<QString, QList<TimeOffRequestModel>> lists = {{u"pending"_s, pending},
                                                              {u"booked"_s, booked},
                                                              {u"sickPending"_s, sickPending},
                                                              {u"sickHistory"_s, sickHistory}};

    // Copied into the role functions below, as is the enabled state, so those functions have to be
    // set again at each refresh.
    const QString unitWord = unit();
    const bool enabled = ready();
    for (Section *s : std::as_const(m_sections)) {
        const bool isPending = s->which == u"pending" || s->which == u"sickPending";
        RecordTableModel<TimeOffRequestModel> *model = s->model;
        model->setRoleData(TileRoles::avatar, [](const TimeOffRequestModel &r) {
            return QVariant(leaveui::leaveTypeLabel(r.leaveType).left(1));
        });
        // Read when the row is painted, so the avatar takes the theme in force.
        model->setRoleData(TileRoles::avatarColor, [isPending](const TimeOffRequestModel &r) {
            const ShellColors c = ShellTheme::current();
            return QVariant(isPending ? c.leavePending : (r.leaveType == u"sick" ? c.sickRecord : c.success));
        });
        // A pending tile shows the type and the note on one line. An approved one adds its length
        // and any paid amount, then the holiday pay and the note on lines of their own. Annual
        // leave from 5 to 7 March with 3 paid, counted in days, reads " · 3 days · 3 days paid"
        // after the type.
        model->setRoleData(TileRoles::subtitle, [this, isPending, unitWord](const TimeOffRequestModel &r) {
            QString line = leaveui::leaveTypeLabel(r.leaveType);
            if (isPending) {
                if (!r.note.isEmpty())
                    line += u" · "_s + r.note;
                return QVariant(line);
            }
            const qint64 days = qint64(r.rangeDayCount());
            line += u" · "_s + QString::number(days) + (days == 1 ? u" day"_s : u" days"_s);
            if (r.leaveType == u"annual" && r.paidDays)
                line += u" · "_s + leaveui::trimNum(*r.paidDays) + u" "_s + unitWord + u" paid"_s;
            const QString pay = recordedHolidayPayLabel(r.id);
            if (!pay.isEmpty())
                line += u"\n"_s + pay;
            if (!r.note.isEmpty())
                line += u"\n"_s + r.note;
            return QVariant(line);
        });
        // Buttons, tips and colours are three parallel lists matched by position, so a button
        // added to one must be added to all three.
        model->setRoleData(TileRoles::buttons, [this, isPending](const TimeOffRequestModel &r) {
            return QVariant(isPending ? QStringList{u"check"_s, u"close"_s} : bookedButtons(r));
        });
        model->setRoleData(TileRoles::buttonTips, [this, isPending](const TimeOffRequestModel &r) {
            if (isPending)
                return QVariant(QStringList{u"Approve / amend"_s, u"Decline"_s});
            // Same condition and order as bookedButtons(), so that each tip lands on its own
            // button.
            QStringList tips;
            if (m_savedPay.contains(r.id))
                tips << u"Holiday pay record"_s;
            tips << u"Amend"_s << u"Revoke"_s;
            return QVariant(tips);
        });
        model->setRoleData(TileRoles::buttonColors, [this, isPending](const TimeOffRequestModel &r) {
            if (isPending)
                return QVariant(QStringList{u"primary"_s, u"error"_s});
            QStringList colors;
            if (m_savedPay.contains(r.id))
                colors << u"text"_s;
            colors << u"primary"_s << u"error"_s;
            return QVariant(colors);
        });
        model->setRoleData(TileRoles::disabled, [enabled](const TimeOffRequestModel &) { return QVariant(!enabled); });
        const QList<TimeOffRequestModel> rows = lists.value(s->which);
        model->setRecords(rows);
        // The role functions may answer differently even for unchanged records, for instance once
        // loading has ended, so the views are told to read all rows again. The check avoids
        // building an invalid range for an empty model.
        if (model->rowCount() > 0)
            Q_EMIT model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, 0));
        s->list->setVisible(!rows.isEmpty());
        if (s->empty)
            s->empty->setVisible(rows.isEmpty());
        // The list's height follows its rows, so the layout has to ask for its size again.
        s->list->updateGeometry();
    }
    // The sick headings vanish with their rows, and one shared line stands in when both are empty.
    // The pending and booked headings always stay, with their own empty line below.
    m_sickPendingHeading->setVisible(!sickPending.isEmpty());
    m_sickHistoryHeading->setVisible(!sickHistory.isEmpty());
    m_sickEmpty->setVisible(sickPending.isEmpty() && sickHistory.isEmpty());
}

void LeaveManagerPage::tileButton(const QString &which, const TimeOffRequestModel &request, int button)
{
    // Tested here as well as in the tiles' disabled state, so a click that arrives during a load
    // does nothing.
    if (!ready())
        return;
    if (which == u"pending" || which == u"sickPending") {
        // Pending tiles have two buttons, approve at 0 and decline at 1.
        if (button == 0)
            reviewRequest(request);
        else
            declineRequest(request);
        return;
    }
    // Rebuilds the list the tile was drawn from, so that a position means the same button in both
    // places. value() gives an empty text for a position outside the list, and then no branch
    // applies.
    const QStringList buttons = bookedButtons(request);
    const QString glyph = buttons.value(button);
    if (glyph == u"receipt_long")
        showHolidayPayRecord(request);
    else if (glyph == u"edit")
        reviewRequest(request, true);
    else if (glyph == u"close")
        declineRequest(request, true);
}

// --- actions -------------------------------------------------------------------------------------

QCoro::Task<void> LeaveManagerPage::addLeave()
{
    QPointer<LeaveManagerPage> self(this);
    if (!ready())
        co_return;
    auto *dialog = new AddLeaveDialog(unit(), minimumHours(), this);
    // Taken before the await, because the dialog may be gone once it has answered; the shared
    // pointer keeps the values alive.
    const std::shared_ptr<AddLeaveDialog::Values> values = dialog->values();
    const int result = co_await DialogAwait::openAndAwait(dialog);
    // The order matters: a page that is gone must not be used, and after a cancel the values hold
    // nothing the user confirmed.
    if (!self || result != QDialog::Accepted)
        co_return;
    const std::shared_ptr<const AddLeaveDialog::Values> added = values;
    // Kept in a named local so that the function and its captures live in this coroutine's frame
    // until the action has finished.
    const std::function<QCoro::Task<void>()> creation = [this, added] {
        return m_source.createLeave(m_opened.id(), added->start, added->end, added->leaveType, added->paidAmount,
                                    added->note);
    };
    co_await ScreenAction::run(this, creation, changeReport(u"Failed to add leave: "_s, u"Leave added."_s));
}

// The common report for adding, declining and revoking. Its follow-up announces the change and
// returns the task of the reload, so the runner can await it; the page shows the server's state
// and not a guess at it.
ScreenAction::Report LeaveManagerPage::changeReport(QString messagePrefix, QString successText)
{
    return {.logText = u"LeaveManagerPage: a change failed"_s,
            .messagePrefix = std::move(messagePrefix),
            .successText = std::move(successText),
            .successKind = SnackBar::Kind::success,
            .then = [this] {
                Q_EMIT leaveChanged();
                return load();
            }};
}

// Serves both declining a pending request and revoking approved leave: the wording differs, the
// call to the source is the same. The request is taken by value, since a reload may replace the
// model's rows while the question is open.
QCoro::Task<void> LeaveManagerPage::declineRequest(TimeOffRequestModel request, bool isRevoke)
{
    QPointer<LeaveManagerPage> self(this);
    const std::optional<QString> reason = co_await ReasonDialog::ask(
        this, isRevoke ? u"Revoke Approved Leave?"_s : u"Decline Request?"_s, isRevoke ? u"Revoke"_s : u"Decline"_s,
        u"declineLeave"_s,
        isRevoke ? u"Revoke this approved leave? The dates will be freed and the balance restored."_s : QString());
    // No value means the question was cancelled. A reason that is present but blank still goes on
    // and is sent as an empty text.
    if (!self || !reason)
        co_return;
    const QString id = request.id;
    const QString trimmed = reason->trimmed();
    const std::function<QCoro::Task<void>()> decline = [this, id, trimmed] {
        return m_source.declineLeave(id, trimmed);
    };
    co_await ScreenAction::run(this, decline,
                               changeReport(u"Failed to "_s + (isRevoke ? u"revoke"_s : u"decline"_s) + u": "_s,
                                            isRevoke ? u"Leave revoked."_s : u"Request declined."_s));
}

leavereview::ReviewContext LeaveManagerPage::reviewContext(const TimeOffRequestModel &request, bool isAmendment)
{
    // Built outside the coroutine: the compiler mishandles aggregate temporaries in a coroutine frame.
    const bool recordsPay = request.leaveType == u"annual" && m_toggles.has_value() && m_toggles->dualHolidayPayEnabled;
    // Approved annual leave is already in "Taken": amending it weighs the new amount against the balance
    // without it.
    double left = m_employee.annualLeaveEntitlement() + m_employee.holidayCarriedOver() - m_employee.holidayTaken();
    // With 28 of entitlement, nothing carried and 10 taken, 5 of them by this request, 18 is left
    // and the amendment is weighed against 23. Approved leave without a paid amount counts as its
    // calendar length when the unit is days, and as 0 in hours, where the length says nothing
    // about hours.
    if (request.status == TimeOffRequestStatus::approved && request.leaveType == u"annual")
        left += request.paidDays.value_or(unit() == u"days" ? double(request.rangeDayCount()) : 0.0);
    return {.anchor = this,
            .source = m_source,
            .request = request,
            .isAmendment = isAmendment,
            .unit = unit(),
            .minimumHours = minimumHours(),
            .allStaff = m_allStaff,
            .recordsHolidayPay = recordsPay,
            .balanceLeft = left};
}

QCoro::Task<void> LeaveManagerPage::reviewRequest(TimeOffRequestModel request, bool isAmendment)
{
    QPointer<LeaveManagerPage> self(this);
    if (!ready())
        co_return;
    // Built before the await, so the review works on the staff, unit and balance as they stood
    // when it was opened.
    leavereview::ReviewContext context = reviewContext(request, isAmendment);
    const bool sent = co_await leavereview::runReview(std::move(context));
    // The review reports whether it sent something; if not, the page is left as it is.
    if (self && sent) {
        Q_EMIT leaveChanged();
        load();
    }
}

QCoro::Task<void> LeaveManagerPage::showHolidayPayRecord(TimeOffRequestModel request)
{
    QPointer<LeaveManagerPage> self(this);
    auto *dialog = new HolidayPayRecordDialog(request, m_employee.name(), m_source, this);
    // Shared with the dialog so that it can be read after the dialog has gone. Only an accepted
    // dialog that also reports a change causes a reload, so merely viewing the record costs none.
    const std::shared_ptr<bool> changed = dialog->changedFlag();
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (self && result == QDialog::Accepted && *changed) {
        Q_EMIT leaveChanged();
        load();
    }
}

QCoro::Task<void> LeaveManagerPage::requestBookHolidays()
{
    const QString name = m_employee.name();
    const QString id = m_employee.id();
    // This lambda is itself a coroutine and uses its captures after suspending. They live in the
    // named function object, which therefore has to outlast the run awaited below.
    const std::function<QCoro::Task<void>()> ask = [this, id, name]() -> QCoro::Task<void> {
        QPointer<LeaveManagerPage> alive(this);
        const bool reached = co_await m_source.requestBookHolidays(id);
        if (!alive)
            co_return;
        // Both outcomes count as done, with different words, so the message is shown here and the
        // report below has no success text. Not reaching the device is a warning; an actual error
        // goes through the report's failure message.
        SnackBar::show(this,
                       reached ? u"Requested "_s + name + u" to book their holidays."_s
                               : u"Couldn't reach "_s + name
                                     + u"'s device just now — the request is queued and will be retried."_s,
                       reached ? SnackBar::Kind::success : SnackBar::Kind::warning);
    };
    co_await ScreenAction::run(this, ask,
                               {.logText = u"Could not ask a staff member to book their holidays"_s,
                                .messagePrefix = u"Failed to send request: "_s});
}

// Returns the opened page to the caller. It shares this page's source, which must outlive it.
QWidget *LeaveManagerPage::openStatutoryRecord()
{
    // A page over this one, with a way back (the back arrow before its own title, or Esc); nothing here
    // reloads when it closes. The screen's own bar is the page's only one.
    auto *page = new AnnualLeaveRecordsScreen(m_opened.id(), nullptr, &m_source);
    page->setMayLiveOutsideShell(true);
    PageOver::addBackButton(page);
    PageOver::openWithOwnBar(this, page);
    return page;
}

// Named (not anonymous): the print's coroutine frame holds what it awaits.
namespace leavemanagerprint {

/// The report made on a worker, then handed to the source's printer.
QCoro::Task<void> printOnWorker(LeaveSource *source, screenprint::RequestBuilder build, QString fileName)
{
    // Both arguments are taken by value and moved on, so nothing here depends on the caller's
    // locals after the first suspension.
    PdfReportRequest request = co_await screenprint::reportOnWorker(std::move(build));
    co_await source->printReport(std::move(request), std::move(fileName));
}

} // namespace leavemanagerprint

QCoro::Task<void> LeaveManagerPage::printLeaveReport()
{
    // A second trigger while a report is being made is dropped.
    if (ScreenAction::isRunning(m_print))
        co_return;
    // Copies of what the page shows: the rows of the staff member's requests are made on a worker.
    const EmployeeModel employee = m_employee;
    const QList<TimeOffRequestModel> requests = m_requests;
    const QString shownUnit = unit();
    const std::optional<OrganizationModel> organization = m_organization;
    const screenprint::RequestBuilder build = [employee, requests, shownUnit, organization] {
        return leaveReportRequest(employee, requests, shownUnit, organization);
    };
    const QString fileName = leaveui::leaveReportFileName(m_employee.name(), AppClock::today());
    // The print task takes the source and not the page, so its own work does not depend on the
    // page staying open.
    LeaveSource *source = &m_source;
    const std::function<QCoro::Task<void>()> print = [source, build, fileName] {
        return leavemanagerprint::printOnWorker(source, build, fileName);
    };
    // Passing the action ties this run to it, which is what the check at the top asks about.
    co_await ScreenAction::run(this, print, u"Error generating PDF"_s, m_print);
}
