/*
 * Loads staff, clients, organisation, patterns and assignments, and shows the assignments as a
 * list of painted cards under a panel of dates and filters. The loaded lists and the assignment
 * map are the shared state: refreshList() derives the rows from them and hands these to the model,
 * whose roles feed the delegate. A changed filter only derives the rows again, while a changed
 * date also reads the assignments again. Print and calendar export work from what is already
 * loaded. Answers that arrive late are dropped by a ticket for a whole load and by a counter for a
 * range.
 */
#include "app/ui/screens/rota/custom_rota_view_screen.h"

#include "app/services/core/child_entity_label.h"
#include "app/services/core/date_text.h"
#include "app/services/core/text_notifier.h"
#include "app/services/logger_service.h"
#include "app/services/reports/rota_pdf_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/uk_date_edit.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/screens/rota/custom_rota_view_source.h"
#include "app/ui/screens/rota/rota_task_answers.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDebug>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The model is given these roles in the constructor and the delegate reads them in paint(), so
// both sides must use the same numbers.
constexpr int customDateRole = RecordTableRoles::firstCustomRole;
constexpr int customStaffRole = RecordTableRoles::firstCustomRole + 1;
constexpr int customColorRole = RecordTableRoles::firstCustomRole + 2;
const QDate firstPickable(2023, 1, 1);
const QDate lastPickable(2030, 1, 1);

// Asks for the word at each call instead of keeping a copy.
QString clientWord()
{
    return ChildEntityLabel::instance().singular().value();
}

HelpTopic customRotaHelp()
{
    return {u"Custom Rota View"_s,
            {{u"What this screen does"_s,
              u"A flat, filterable list of published assignments across any date range \u2014 filter by staff member, "
              "{client} or shift, print the result as a PDF (e.g. one person's rota for a month), or use Export to "
              "Calendar (.ics) to save it as a calendar file staff can import into their own calendar app."_s}}};
}

/// One card per row: the weekday over the day of the month, "client - shift" over "Staff: name", and a bar
/// in the staff member's colour at the end.
class CustomRotaRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The fixed 68 pixels leave a 60 pixel card after the 4 pixel margins above and below. The
    // list is told that its items have uniform sizes, so the height must not come to depend on the
    // row.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), 68};
    }

    // Works out all positions from the card's edges: date box on the left, colour bar on the
    // right, text in what remains. In a row 400 wide starting at 0 the card runs from 12 to 388,
    // the date box from 24 to 68, the bar from 372 to 376 and the text from 80 to 360.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ShellColors c = ShellTheme::current();
        // The painter is shared with the rows painted after this one, so its pen, font and render
        // hint are put back by the restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF cardRect = QRectF(option.rect).adjusted(12, 4, -12, -4);
        QPainterPath path;
        path.addRoundedRect(cardRect, 12, 12);
        painter->fillPath(path, c.surface);
        painter->setPen(c.outline);
        painter->drawPath(path);

        const QDate date = index.data(customDateRole).toDate();
        QFont bold = option.font;
        bold.setBold(true);
        const QRectF dateBox(cardRect.left() + 12, cardRect.top(), 44, cardRect.height());
        painter->setPen(c.text);
        painter->setFont(bold);
        // The weekday sits at the bottom of the upper half and the day number at the top of the
        // lower half, so the two lines meet at the card's middle.
        painter->drawText(dateBox.adjusted(0, 8, 0, -cardRect.height() / 2), Qt::AlignHCenter | Qt::AlignBottom,
                          DateText::format(date, DateText::Weekday, DateText::British));
        painter->setFont(option.font);
        painter->drawText(dateBox.adjusted(0, cardRect.height() / 2, 0, -8), Qt::AlignHCenter | Qt::AlignTop,
                          DateText::format(date, DateText::DayNumber, DateText::British));

        const QRectF bar(cardRect.right() - 16, cardRect.center().y() - 20, 4, 40);
        // An opaque colour such as 0xFF000000 is 4278190080, too large for a signed 32-bit int,
        // hence the 64-bit read before the cast. fromRgba() keeps the alpha byte, which the plain
        // QColor constructor for a QRgb would ignore.
        painter->fillRect(bar, QColor::fromRgba(QRgb(index.data(customColorRole).toLongLong())));

        const QRectF text(dateBox.right() + 12, cardRect.top() + 10, bar.left() - dateBox.right() - 24,
                          cardRect.height() - 20);
        painter->setFont(bold);
        painter->setPen(c.text);
        const QFontMetrics boldMetrics(bold);
        // The text is cut to the width with the metrics of the font it is drawn in, bold here and
        // normal below; otherwise a long name would run into the bar.
        painter->drawText(
            text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
            boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, int(text.width())));
        painter->setFont(option.font);
        painter->setPen(c.subdued);
        painter->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(u"Staff: "_s + index.data(customStaffRole).toString(),
                                                        Qt::ElideRight, int(text.width())));
        painter->restore();
    }
};

QDateEdit *dateTile(const QString &objectName, const QDate &date, QWidget *parent)
{
    auto *edit = new UkDateEdit(date, parent);
    edit->setObjectName(objectName);
    edit->setCalendarPopup(true);
    // Both ends can be picked, so the last possible day is 1 January 2030 itself.
    edit->setDateRange(firstPickable, lastPickable);
    edit->setDisplayFormat(DateText::editFormat(DateText::DayPadded));
    return edit;
}

QWidget *captioned(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *label = new QLabel(caption, box);
    label->setProperty("role", u"note"_s);
    column->addWidget(label);
    column->addWidget(field);
    return box;
}

/// Fills a filter box: the "All" entry (no value), then one entry per record by name with its id.
template<typename T>
void fillBox(QComboBox *box, const QString &allText, const QList<T> &records, const std::optional<QString> &filter)
{
    // Clearing and refilling moves the current index. Without the blocker each move would reach
    // the filter setters, and the "All" entry would wipe the filter that is about to be shown
    // again.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(allText, QVariant());
    int shown = 0;
    for (const T &record : records) {
        box->addItem(record.name(), record.id());
        // Index 0 is the "All" entry, so shown == 0 means no match yet and the first record with
        // the id is taken. If the filter is the second record, the count is 3 after adding it and
        // shown becomes 2.
        if (filter && record.id() == *filter && shown == 0)
            shown = box->count() - 1;
    }
    box->setCurrentIndex(shown);
}

std::optional<QString> boxValue(const QComboBox *box)
{
    // The "All" entry carries an invalid QVariant, which tells it apart from any id, even an empty
    // one.
    const QVariant value = box->currentData();
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace

// The source is held by reference, so one that is passed in must outlive the screen. The widgets
// are built first, then shown without data, and the first load starts last because it needs
// m_load, the filter boxes and the model.
CustomRotaViewScreen::CustomRotaViewScreen(QWidget *parent, CustomRotaViewSource *source, QDate today)
    : ShellScreen(parent)
    , m_source(source ? *source : CustomRotaViewSource::instance())
    , m_start(today.addDays(-7))
    , m_end(today.addDays(7))
    , m_results(new QStackedWidget())
    , m_list(new QListView())
    , m_model(new RecordTableModel<CustomRotaRow>(
          [](const CustomRotaRow &r) { return r.slotId; },
          {{u"Assignment"_s, [](const CustomRotaRow &r) { return QVariant(r.clientName + u" - "_s + r.shiftName); },
            [](const CustomRotaRow &r) { return QVariant(r.date); }}},
          this))
    , m_print(new BusyAction(u"print"_s, u"Print this view as PDF"_s, this))
    , m_calendar(new QAction(this))
    , m_refresh(new QAction(u"Refresh"_s, this))
{
    setObjectName(u"customRotaViewScreen"_s);
    setScreenTitle(u"Custom Rota"_s);
    m_print->setObjectName(u"customRotaPrint"_s);
    m_calendar->setObjectName(u"customRotaCalendar"_s);
    m_calendar->setIcon(ShellIcons::icon(u"calendar_month"_s, ShellTheme::current().text, 20));
    m_refresh->setObjectName(u"customRotaRefresh"_s);
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    connect(m_calendar, &QAction::triggered, this, [this] { exportToCalendar(); });
    connect(m_refresh, &QAction::triggered, this, [this] { loadData(); });
    setScreenActions({new HelpButton(customRotaHelp(), this), m_print, m_calendar, m_refresh});
    refreshCalendarTip();

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *panel = new QFrame(content);
    panel->setObjectName(u"customRotaFilters"_s);
    panel->setProperty("role", u"card"_s);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 12, 16, 12);
    panelColumn->setSpacing(10);
    auto *dates = new QHBoxLayout();
    dates->setSpacing(12);
    m_startEdit = dateTile(u"customRotaStart"_s, m_start, panel);
    m_endEdit = dateTile(u"customRotaEnd"_s, m_end, panel);
    dates->addWidget(captioned(u"Start Date"_s, m_startEdit, panel), 1);
    dates->addWidget(captioned(u"End Date"_s, m_endEdit, panel), 1);
    panelColumn->addLayout(dates);
    // Connected after the tiles have their dates, so building them does not call the setters. A
    // date picked by the user and one set from code both go through setStartDate() or
    // setEndDate().
    connect(m_startEdit, &QDateEdit::dateChanged, this, [this](const QDate &d) { setStartDate(d); });
    connect(m_endEdit, &QDateEdit::dateChanged, this, [this](const QDate &d) { setEndDate(d); });

    m_staffBox = new QComboBox(panel);
    m_staffBox->setObjectName(u"customRotaStaffFilter"_s);
    m_clientBox = new QComboBox(panel);
    m_clientBox->setObjectName(u"customRotaClientFilter"_s);
    m_shiftBox = new QComboBox(panel);
    m_shiftBox->setObjectName(u"customRotaShiftFilter"_s);
    for (QComboBox *box : {m_staffBox, m_clientBox, m_shiftBox}) {
        box->setProperty("role", u"longList"_s);
        // Keeps a box from growing to its longest entry, which could be a long name and would
        // widen the whole row.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    m_filterRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_filterRow->setSpacing(12);
    m_filterRow->addWidget(captioned(u"Staff Filter"_s, m_staffBox, panel), 1);
    m_filterRow->addWidget(captioned(clientWord() + u" Filter"_s, m_clientBox, panel), 1);
    m_filterRow->addWidget(captioned(u"Shift Filter"_s, m_shiftBox, panel), 1);
    panelColumn->addLayout(m_filterRow);
    // The lambdas ignore the index and read the entry's data, so the setters get an id or no
    // value, not a position that changes with the lists.
    connect(m_staffBox, &QComboBox::currentIndexChanged, this, [this] { setStaffFilter(boxValue(m_staffBox)); });
    connect(m_clientBox, &QComboBox::currentIndexChanged, this, [this] { setClientFilter(boxValue(m_clientBox)); });
    connect(m_shiftBox, &QComboBox::currentIndexChanged, this, [this] { setShiftFilter(boxValue(m_shiftBox)); });
    column->addWidget(panel);
    auto *divider = dividerLine(content);
    column->addWidget(divider);

    m_list->setObjectName(u"customRotaList"_s);
    m_list->setProperty("role", u"cards"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CustomRotaRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(true);
    m_list->setAccessibleName(u"Published assignments"_s);
    // The display text already holds client and shift; these roles add the rest of what the
    // delegate paints.
    m_model->setRoleData(customDateRole, [](const CustomRotaRow &r) { return QVariant(r.date); });
    m_model->setRoleData(customStaffRole, [](const CustomRotaRow &r) { return QVariant(r.staffName); });
    m_model->setRoleData(customColorRole, [](const CustomRotaRow &r) { return QVariant(r.colorValue); });
    auto *empty = new EmptyState(u"search"_s, u"No assignments found"_s,
                                 u"Try widening the date range or clearing the staff/"_s + clientWord().toLower()
                                     + u"/shift filters. Only PUBLISHED (live) rotas appear here."_s);
    empty->setObjectName(u"customRotaEmpty"_s);
    // The order matters: refreshList() picks page 0 for the list and page 1 for the empty state.
    m_results->addWidget(m_list);
    m_results->addWidget(empty);
    column->addWidget(m_results, 1);

    m_load = new ScreenLoad(content, {}, this);
    m_load->setRetry([this] { loadData(); });
    bodyLayout()->addWidget(m_load, 1);
    // Gives the boxes their "All" entries and the stack its empty page before any answer is in.
    refreshFilterBoxes();
    refreshList();
    // The task is not awaited: the constructor returns while the load is still waiting for its
    // answers.
    loadData();
}

CustomRotaViewScreen::~CustomRotaViewScreen() = default;

void CustomRotaViewScreen::registerForCustomRotaView()
{
    // Each opening builds a new screen with the default arguments, so it uses the shared source
    // and a range around the day on which it is opened.
    ScreenRegistry::registerScreen(AppScreen::customRotaView, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new CustomRotaViewScreen(parent);
    });
}

void CustomRotaViewScreen::resizeEvent(QResizeEvent *event)
{
    // The filters stand side by side only on an expanded screen and are stacked otherwise.
    // Changing the direction keeps the same boxes, so their choices stay.
    m_filterRow->setDirection(ScreenSizeOf::of(this) == ScreenSize::expanded ? QBoxLayout::LeftToRight
                                                                             : QBoxLayout::TopToBottom);
    ShellScreen::resizeEvent(event);
}

CustomRotaFilters CustomRotaViewScreen::filters() const
{
    CustomRotaFilters f;
    f.start = m_start;
    f.end = m_end;
    f.staffId = m_staffFilter;
    f.clientId = m_clientFilter;
    f.shiftPatternId = m_shiftFilter;
    return f;
}

// The one place where m_rows is derived. Whatever changes the assignments, the loaded lists, the
// range or a filter must call it afterwards, or list and state drift apart.
void CustomRotaViewScreen::refreshList()
{
    m_rows = customRotaRows(m_assignments, m_clients, m_patterns, filters(), clientWord());
    m_model->setRecords(m_rows);
    m_results->setCurrentIndex(m_rows.isEmpty() ? 1 : 0);
}

void CustomRotaViewScreen::refreshFilterBoxes()
{
    fillBox(m_staffBox, u"All Staff"_s, m_staff, m_staffFilter);
    fillBox(m_clientBox, u"All "_s + ChildEntityLabel::instance().plural().value(), m_clients, m_clientFilter);
    fillBox(m_shiftBox, u"All Shifts"_s, m_patterns, m_shiftFilter);
}

// The action stays enabled without a staff member; its text then says what is needed, and
// triggering it shows a message. It has to run whenever m_staffFilter changes.
void CustomRotaViewScreen::refreshCalendarTip()
{
    m_calendar->setToolTip(m_staffFilter ? u"Export to Calendar (.ics)"_s
                                         : u"Select a staff member to export their rota to a calendar file"_s);
    m_calendar->setText(m_calendar->toolTip());
}

// Reads one thing after another, because the assignments at the end are asked for with the staff
// and clients read before. Each answer goes into a local first and reaches its member only while
// the ticket is current, so an older load cannot overwrite the lists of a newer one.
QCoro::Task<bool> CustomRotaViewScreen::readAll(ScreenLoad::Ticket ticket)
{
    const QList<EmployeeModel> staff = co_await OrgDirectory::instance().fetchEmployees();
    if (!ticket.current())
        co_return false;
    m_staff = staff;
    const QList<ServiceUserModel> clients = co_await OrgDirectory::instance().fetchClients();
    if (!ticket.current())
        co_return false;
    m_clients = clients;
    // The letterhead does without the organisation: the list still loads.
    const Partial<OrganizationModel> organization = co_await attempt(
        OrgDirectory::instance().fetchOrganization(), u"CustomRotaViewScreen: the organisation could not be read"_s);
    if (!ticket.current())
        co_return false;
    // After a failed read the member keeps its value: none on a first load, the earlier
    // organisation on a refresh.
    if (const OrganizationModel *read = organization.get())
        m_organization = *read;
    const QList<ShiftPattern> patterns = co_await m_source.getShiftPatterns();
    if (!ticket.current())
        co_return false;
    m_patterns = patterns;
    // Fills the boxes before the slower part, so names can be chosen while the assignments are
    // still being read.
    refreshFilterBoxes();
    co_await loadAssignmentsInRange();
    co_return true;
}

// Wraps readAll() so that a failure ends in a message and not in an exception nobody handles.
// m_loading is cleared only by the load whose ticket is still current; an overtaken one returns
// without touching it.
QCoro::Task<void> CustomRotaViewScreen::loadData()
{
    QPointer<CustomRotaViewScreen> self(this);
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    const Partial<bool> read = co_await attempt(readAll(ticket), u"CustomRotaViewScreen: could not load the rota"_s);
    if (!self || !ticket.current())
        co_return;
    if (!read)
        SnackBar::show(this, u"Could not load the rota \u2014 "_s + read.error(), SnackBar::Kind::error);
    // Reached after a failure too: the lists read before it are shown together with the earlier
    // values of the rest, and the load is still finished.
    refreshFilterBoxes();
    refreshList();
    m_loading = false;
    m_load->finish(ticket, true);
}

QCoro::Task<bool> CustomRotaViewScreen::loadAssignmentsInRange()
{
    QPointer<CustomRotaViewScreen> self(this);
    // Taken before the wait. If two ranges are asked for in a row, they get 5 and 6; when the
    // answer to 5 arrives the counter is at 6, so it is dropped, in whichever order the two come
    // back.
    const quint64 generation = ++m_rangeGeneration;
    const RotaAssignments answer = co_await m_source.getRotaForAllSites(m_clients, m_start, m_staff, m_end);
    if (!self || generation != m_rangeGeneration)
        co_return false; // a newer load or range asked since: this answer is out of date
    m_assignments = answer;
    co_return true;
}

QCoro::Task<void> CustomRotaViewScreen::reloadAssignmentsForNewRange()
{
    QPointer<CustomRotaViewScreen> self(this);
    // The number loadAssignmentsInRange() is about to take, as a QCoro task runs at once up to its
    // first wait. With the counter at 4 both hold 5; if another range has raised it to 6 by the
    // time this read fails, the failure is not reported.
    const quint64 generation = m_rangeGeneration + 1;
    const Partial<bool> read =
        co_await attempt(loadAssignmentsInRange(), u"CustomRotaViewScreen: could not load the rota for a range"_s);
    if (!self)
        co_return;
    if (!read && generation == m_rangeGeneration)
        SnackBar::show(this, u"Could not load the rota for that range \u2014 "_s + read.error(), SnackBar::Kind::error);
    // Runs whichever way the read ended, since the rows are derived from the last answer that was
    // applied.
    refreshList();
}

void CustomRotaViewScreen::setStartDate(const QDate &date)
{
    if (!date.isValid() || date == m_start)
        return;
    m_start = date;
    // Differs only when the call did not come from the tile. The signal is blocked because this
    // call already handles the change.
    if (m_startEdit->date() != date) {
        const QSignalBlocker blocker(m_startEdit);
        m_startEdit->setDate(date);
    }
    // First narrows what is loaded to the new range at once; days not loaded before appear when
    // the read comes back. A start after the end gives an empty list.
    refreshList();
    reloadAssignmentsForNewRange();
}

void CustomRotaViewScreen::setEndDate(const QDate &date)
{
    if (!date.isValid() || date == m_end)
        return;
    m_end = date;
    if (m_endEdit->date() != date) {
        const QSignalBlocker blocker(m_endEdit);
        m_endEdit->setDate(date);
    }
    refreshList();
    reloadAssignmentsForNewRange();
}

// The assignments are read for all loaded staff and clients whatever the filters say, so a filter
// needs only new rows. This one also decides what the calendar action offers.
void CustomRotaViewScreen::setStaffFilter(const std::optional<QString> &staffId)
{
    m_staffFilter = staffId;
    refreshCalendarTip();
    refreshList();
}

void CustomRotaViewScreen::setClientFilter(const std::optional<QString> &clientId)
{
    m_clientFilter = clientId;
    refreshList();
}

void CustomRotaViewScreen::setShiftFilter(const std::optional<QString> &patternId)
{
    m_shiftFilter = patternId;
    refreshList();
}

// Collects a print input from the loaded data instead of from m_rows, because it needs whole
// clients, patterns and days, including days without an assignment.
QCoro::Task<void> CustomRotaViewScreen::print()
{
    QPointer<CustomRotaViewScreen> self(this);
    if (m_print->isBusy())
        co_return;
    // Such a range would give customRotaDays() no days and so nothing to print.
    if (m_end < m_start) {
        SnackBar::show(this, u"End date must be on or after the start date."_s, SnackBar::Kind::neutral, 4000);
        co_return;
    }
    RotaPrintInput input;
    input.days = customRotaDays(m_start, m_end);
    for (const ServiceUserModel &c : std::as_const(m_clients))
        if (!m_clientFilter || c.id() == *m_clientFilter)
            input.clients.append(c);
    for (const ShiftPattern &p : std::as_const(m_patterns))
        if (!m_shiftFilter || p.id() == *m_shiftFilter)
            input.shiftPatterns.append(p);
    // The map is narrowed by staff only; the client and shift filters act through the two lists
    // above. Without a staff filter entries with no employee are kept, with one they are left out,
    // and the null check must come before id().
    for (auto it = m_assignments.cbegin(); it != m_assignments.cend(); ++it)
        if (!m_staffFilter || (it.value() && it.value()->id() == *m_staffFilter))
            input.assignments.insert(it.key(), it.value());
    input.organization = m_organization;
    // The input is captured by copy, so dates or filters changed while printing runs do not reach
    // it.
    const std::function<QCoro::Task<void>()> printing = [this, input] { return m_source.printList(input); };
    co_await ScreenAction::run(this, printing,
                               ScreenAction::Report{.logText = u"CustomRotaViewScreen: could not print the rota"_s,
                                                    .messagePrefix = u"Print Error: "_s},
                               m_print);
}

QCoro::Task<void> CustomRotaViewScreen::exportToCalendar()
{
    QPointer<CustomRotaViewScreen> self(this);
    if (!m_staffFilter) {
        SnackBar::show(this, u"Select a staff member first to export their rota to a calendar file."_s,
                       SnackBar::Kind::neutral, 4000);
        co_return;
    }
    const EmployeeModel *member = nullptr;
    for (const EmployeeModel &e : std::as_const(m_staff))
        if (e.id() == *m_staffFilter)
            member = &e;
    if (!member) {
        SnackBar::show(this, u"That staff member no longer exists. Please select someone else."_s,
                       SnackBar::Kind::neutral, 4000);
        co_return;
    }
    // Every loaded shift of the member: the client and shift filters do not narrow a calendar file.
    const QString id = member->id();
    // Id and name are copied because member points into m_staff, which a load can replace while
    // the export is awaited.
    const QString name = member->name();
    QList<MyShift> shifts = RotaRulesEngine::myAssignedShifts(m_assignments, m_clients, id, m_patterns);
    // Shared between this coroutine and the export lambda, so the flag lives as long as either
    // needs it. It starts as false, which stands for "nothing exported".
    auto exported = std::make_shared<bool>(false);
    const std::function<QCoro::Task<void>()> exporting = [this, exported, shifts, id, name] {
        return rotatask::keep(exported, m_source.exportCalendar(shifts, id, name, name + u" \u2014 Rota"_s));
    };
    const bool done = co_await ScreenAction::run(this, exporting, u"Could not export the calendar"_s);
    // The note needs an action that completed and a flag still false, so a failed export does not
    // also claim that there were no shifts. The screen may have been closed during the wait, hence
    // self comes first.
    if (self && done && !*exported)
        SnackBar::show(self, u"No shifts to export for this staff member in this date range."_s,
                       SnackBar::Kind::neutral, 4000);
}
