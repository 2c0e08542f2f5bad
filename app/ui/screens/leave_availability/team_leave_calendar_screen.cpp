/*
 * Shows one month of staff leave as a grid of days, with a sheet of who is off on a clicked day
 * and a printed register of the month. A load fetches the staff and then the leave, and stores
 * both; redraw() hands the stored lists and the chosen month to the grid, which sorts the requests
 * into days and paints them. Changing the month redraws from what is stored and fetches nothing.
 * The day sheet and the print also read the stored lists, so the three views agree until the next
 * successful load.
 */
#include "app/ui/screens/leave_availability/team_leave_calendar_screen.h"

#include "app/models/organization_model.h"
#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/leave_availability/leave_calendar_grid.h"
#include "app/ui/screens/leave_availability/leave_calendar_source.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QIcon>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace leavecalendar;

namespace {

const QStringList &calendarWeekdays()
{
    static const QStringList days = {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    return days;
}

// Gives "Anna" for "Anna Lee". A name that is empty or all spaces has no first part, so it comes
// back as it was.
QString calendarFirstWord(const QString &name)
{
    return name.split(u' ', Qt::SkipEmptyParts).value(0, name);
}

// Works on its own copy of the colour, so the theme colour passed in keeps its opacity.
QColor calendarAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

/// A row of the day sheet: one request of the day and the name of whose it is.
struct DaySheetRow
{
    TimeOffRequestModel request;
    QString name;
};

// Three roles next to each other carry the request's state from the sheet's model to its delegate;
// they must stay distinct, or one value would replace another.
constexpr int kDaySheetApprovedRole = RecordTableRoles::firstCustomRole;
constexpr int kDaySheetSickRole = RecordTableRoles::firstCustomRole + 1;
constexpr int kDaySheetColourRole = RecordTableRoles::firstCustomRole + 2;
constexpr int kDaySheetAvatar = 28;

/// The round avatar of a day-sheet row: the leave's colour (faint while pending) behind its glyph.
QPixmap daySheetAvatar(const QColor &colour, bool approved, bool sick, qreal dpr)
{
    // The pixmap is made in device pixels and then told its ratio: at a ratio of 2 it holds 56 by
    // 56 pixels, while the painting below still counts in 28 by 28.
    QPixmap avatar(QSize(kDaySheetAvatar, kDaySheetAvatar) * dpr);
    avatar.setDevicePixelRatio(dpr);
    avatar.fill(Qt::transparent);
    QPainter p(&avatar);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(approved ? colour : calendarAlpha(colour, 0.15));
    p.drawEllipse(QRectF(0, 0, kDaySheetAvatar, kDaySheetAvatar));
    // A 16 pixel glyph placed at 6, 6 leaves 6 on each side of the 28 pixel circle. It takes the
    // light-on-strong ink over the solid fill, and the leave's own colour over the faint one, so
    // that it stands out on both.
    p.drawPixmap(6, 6,
                 ShellIcons::pixmap(sick ? u"add"_s : u"beach_access"_s,
                                    approved ? ShellTheme::current().inkOnStrong : colour, 16, dpr));
    return avatar;
}

/// Draws the day sheet's rows as a plain list does (avatar, then the two lines), the avatar made when the
/// row is painted so that it takes the theme in force.
class DaySheetDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first because it fills the option from the model; the icon set after
        // it would otherwise be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        const qreal dpr = option->widget ? option->widget->devicePixelRatioF() : 1.0;
        option->icon = QIcon(daySheetAvatar(index.data(kDaySheetColourRole).value<QColor>(),
                                            index.data(kDaySheetApprovedRole).toBool(),
                                            index.data(kDaySheetSickRole).toBool(), dpr));
        // The model is given no decoration of its own, so this flag must be set by hand: without
        // it the style neither keeps room for the icon nor draws it.
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

/// A legend swatch: the colour at 30 % with a thin border (approved), or an outline only (pending).
QPixmap calendarSwatch(const QColor &colour, bool filled, qreal dpr)
{
    QPixmap out(QSize(14, 14) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, filled ? 1.0 : 1.5));
    p.setBrush(filled ? calendarAlpha(colour, 0.3) : QColor(Qt::transparent));
    // The box is inset by 1 pixel, so that half of the widest pen, 0.75, still falls inside the
    // pixmap.
    p.drawRoundedRect(QRectF(1, 1, 12, 12), 3, 3);
    return out;
}

HelpTopic calendarHelp()
{
    return {u"Team Leave Calendar"_s,
            {{u"What this screen does"_s,
              u"A month-at-a-glance view of every employee's leave — approved and pending — so you can spot coverage "
              "gaps before they happen. Tap any day to see exactly who is off and why."_s},
             {u"Reading the calendar"_s,
              u"Amber chips are Holiday, purple are Sick. Filled chips are approved; outlined chips are still "
              "pending. The number badge on a busy day turns orange or red as more of your active staff are off — "
              "the same thresholds used for the coverage warning shown when approving a request."_s},
             {u"Read-only"_s,
              u"This is an overview only — approve, decline or amend requests from the Holidays screen."_s}}};
}

/// The printed month: one untitled section of the month's absences, portrait.
PdfReportRequest calendarReport(const QDate &month, const QList<TimeOffRequestModel> &absences,
                                const QHash<QString, QString> &names)
{
    PdfReportRequest request;
    request.title = u"Leave Calendar"_s;
    request.subtitle = leaveReportSubtitle(month, absences.size());
    // These eleven headings must stay in step with the cells that leaveReportRow() gives for each
    // request.
    request.headers = {u"Employee"_s, u"Leave Type"_s, u"Start"_s,   u"End"_s,          u"Days"_s,         u"Paid"_s,
                       u"Status"_s,   u"Requested"_s,  u"Decided"_s, u"Reason given"_s, u"Decision note"_s};
    PdfReportSection section;
    const auto nameOf = [&names](const QString &id) { return names.value(id, u"Unknown"_s); };
    for (const TimeOffRequestModel &r : absences)
        section.rows << leaveReportRow(r, nameOf);
    // The section is copied in here, so its rows have to be complete before this line.
    request.sections << section;
    request.landscape = false;
    request.emptyMessage = u"Nobody is booked off in "_s + DateText::format(month, DateText::MonthYear) + u"."_s;
    return request;
}

} // namespace

// --- the grid -----------------------------------------------------------------------------------

LeaveMonthGrid::LeaveMonthGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"leaveMonthGrid"_s);
    setMouseTracking(false);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(u"Leave calendar"_s);
}

// Replaces what the grid shows. The requests are sorted into days once here, so that painting and
// chipLabels() can look a day up by its index instead of searching the requests again.
void LeaveMonthGrid::setMonth(const QDate &month, const QList<TimeOffRequestModel> &requests,
                              QHash<QString, QString> firstNames, int activeStaff)
{
    m_month = month;
    m_dates = leavecalendar::monthGridDates(month);
    // One pass over the requests: each is read once and put on the grid days it covers, in load order.
    m_byDay = QList<QList<TimeOffRequestModel>>(m_dates.size());
    // A request is clipped to the grid's first and last day. With a grid starting on 30 March,
    // leave from 28 March to 2 April is put on indexes 0 to 3. A request wholly outside the grid
    // ends up with its start after its end, so the loop does not run. The index is a count of days
    // from the first date, which needs the dates to be consecutive and the list not to be empty.
    const QDate first = m_dates.first();
    const QDate last = m_dates.last();
    for (const TimeOffRequestModel &r : requests) {
        const QDate start = std::max(r.startDate.date(), first);
        const QDate end = std::min(r.endDate.date(), last);
        for (QDate d = start; d <= end; d = d.addDays(1))
            m_byDay[first.daysTo(d)].append(r);
    }
    m_firstNames = std::move(firstNames);
    m_active = activeStaff;
    update();
}

// Used by both the painting and cellRect(), which keeps the cells clear of the weekday labels.
int LeaveMonthGrid::headerHeight() const
{
    return fontMetrics().height() + 8;
}

// Lays the days out as six rows of seven below the labels, for painting and for finding the
// clicked day alike. In a grid 700 wide and 620 high with a header of 20, index 9 is column 2 of
// row 1: a cell at 200, 120 of 100 by 100, inset to 202, 122 and 96 by 96. The inset also hides
// the outward rounding of fractional sizes, which could make neighbours overlap by a pixel.
QRect LeaveMonthGrid::cellRect(int index) const
{
    const int top = headerHeight();
    const double w = width() / 7.0;
    const double h = (height() - top) / 6.0;
    const int col = index % 7;
    const int row = index / 7;
    return QRectF(col * w, top + row * h, w, h).toAlignedRect().adjusted(2, 2, -2, -2);
}

// Gives one label for each request on the day, up to three, then the number left over: five
// requests give three names and "+2". The painting relies on that order, taking index 3 as the
// remainder. A staff id without a name shows as "?", and a day outside the grid gives an empty
// list.
QStringList LeaveMonthGrid::chipLabels(const QDate &day) const
{
    const qsizetype i = m_dates.indexOf(day);
    if (i < 0)
        return {};
    const QList<TimeOffRequestModel> &on = m_byDay.at(i);
    QStringList out;
    for (qsizetype k = 0; k < on.size() && k < 3; ++k)
        out << m_firstNames.value(on.at(k).staffId, u"?"_s);
    if (on.size() > 3)
        out << u"+"_s + QString::number(on.size() - 3);
    return out;
}

void LeaveMonthGrid::paintEvent(QPaintEvent *)
{
    // The theme is read at each paint, so a repaint is enough to follow a change of theme.
    const ShellColors c = ShellTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.82);
    QFont smallBold = small;
    smallBold.setBold(true);

    // Weekday labels.
    p.setFont(smallBold);
    p.setPen(c.subdued);
    for (int col = 0; col < 7; ++col) {
        const QRect r(int(col * width() / 7.0), 0, int(width() / 7.0), headerHeight());
        p.drawText(r, Qt::AlignCenter, calendarWeekdays().at(col));
    }

    // Without a date set on the grid the clock is read at each paint, so a grid left open
    // overnight moves its highlight at the next repaint.
    const QDate today = m_today.isValid() ? m_today : AppClock::today();
    const bool todayShown = today.year() == m_month.year() && today.month() == m_month.month();
    for (int i = 0; i < int(m_dates.size()); ++i) {
        const QDate day = m_dates.at(i);
        const QRect cell = cellRect(i);
        // Comparing the month number alone is enough: the grid spans six weeks, so the same month
        // of another year cannot appear on it.
        const bool inMonth = day.month() == m_month.month();
        const bool isToday = inMonth && day == today;
        QPainterPath box;
        box.addRoundedRect(QRectF(cell), 6, 6);
        if (!inMonth)
            p.fillPath(box, calendarAlpha(c.neutral, 0.06));
        else if (isToday)
            p.fillPath(box, calendarAlpha(c.primaryContainer, 0.3));
        p.setPen(QPen(c.outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(box);

        // The day number, and the badge of people off.
        QFont number = font();
        number.setBold(isToday);
        p.setFont(number);
        p.setPen(!inMonth ? c.subdued : (isToday && todayShown ? c.primary : c.text));
        const QRect top = cell.adjusted(6, 4, -6, 0);
        const int lineH = QFontMetrics(number).height();
        p.drawText(QRect(top.left(), top.top(), top.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(day.day()));
        const QList<TimeOffRequestModel> &on = m_byDay.at(i);
        if (!on.isEmpty()) {
            // The badge counts through distinctStaff(), while the chips stand for requests, so the
            // two numbers can differ when one person has two requests on a day.
            const QString count = QString::number(distinctStaff(on));
            p.setFont(smallBold);
            const int bw = QFontMetrics(smallBold).horizontalAdvance(count) + 10;
            // The badge is placed from the right edge and widens to the left with its text, 5
            // pixels of padding on each side.
            const QRect badge(top.right() - bw, top.top() + 1, bw, lineH - 2);
            p.setPen(Qt::NoPen);
            p.setBrush(badgeColor(distinctStaff(on), m_active));
            p.drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
            p.setPen(c.inkOnStrong);
            p.drawText(badge, Qt::AlignCenter, count);
        }

        // The chips: three at most, then "+n"; cut off at the cell's end.
        p.save();
        // The clip lasts until the restore() after the chips; without that pair the next cell
        // would be drawn inside this one's clip and vanish.
        p.setClipRect(cell.adjusted(1, 1, -1, -1));
        p.setFont(small);
        const QFontMetrics fm(small);
        int x = cell.left() + 4;
        int y = top.top() + lineH + 4;
        const int chipH = fm.height() + 4;
        const QStringList labels = chipLabels(day);
        for (int k = 0; k < int(labels.size()); ++k) {
            const bool more = k == 3;
            // The remainder label has no request behind it, so the pointer is null there and the
            // uses below test it first.
            const TimeOffRequestModel *r = more ? nullptr : &on.at(k);
            const QColor colour = r ? leaveColor(*r) : c.subdued;
            const bool approved = r && r->status == TimeOffRequestStatus::approved;
            QFont chipFont = small;
            chipFont.setItalic(r && !approved);
            const int maxW = cell.width() - 8;
            // The text gives up 8 pixels for padding. In a cell 96 wide a chip is at most 88 wide
            // and its text at most 80. The measuring uses the chip's own font, as the italic of a
            // pending request can differ in width.
            const QString text = QFontMetrics(chipFont).elidedText(labels.at(k), Qt::ElideRight, maxW - 8);
            const int w = qMin(maxW, QFontMetrics(chipFont).horizontalAdvance(text) + 8);
            // Starts a new line when the chip would pass the cell's edge. In a cell with left 202
            // and right 297, chips start at 206 and must end by 294: after one 40 wide the next
            // starts at 249, and one 50 wide would reach 299, so it moves down. A chip already at
            // the line's start stays there, which avoids an empty line.
            if (x + w > cell.right() - 3 && x > cell.left() + 4) {
                x = cell.left() + 4;
                y += chipH + 2;
            }
            const QRect chip(x, y, w, chipH);
            // The remainder chip shares the softer border of an approved one but stays unfilled,
            // because approved is false without a request.
            p.setPen(QPen(calendarAlpha(colour, approved || more ? 0.5 : 0.9), 1));
            p.setBrush(approved ? calendarAlpha(colour, 0.18) : QColor(Qt::transparent));
            p.drawRoundedRect(chip, 4, 4);
            p.setFont(chipFont);
            p.setPen(colour);
            p.drawText(chip, Qt::AlignCenter, text);
            x += w + 3;
        }
        p.restore();
    }
}

// Picks the day under the pointer at release, wherever the press began. Days of the neighbouring
// months can be chosen as well; the weekday labels and the gaps between cells belong to no cell,
// so a click there does nothing.
void LeaveMonthGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < int(m_dates.size()); ++i)
        if (cellRect(i).contains(event->position().toPoint())) {
            Q_EMIT dayClicked(m_dates.at(i));
            return;
        }
}

// --- the screen ---------------------------------------------------------------------------------

TeamLeaveCalendarScreen::TeamLeaveCalendarScreen(QWidget *parent, LeaveCalendarSource *source, QDate today)
    : ShellScreen(parent)
    , m_source(source ? *source : LeaveCalendarSource::instance())
    , m_month(today.isValid() ? QDate(today.year(), today.month(), 1)
                              : QDate(AppClock::today().year(), AppClock::today().month(), 1))
    , m_print(new BusyAction(u"print"_s, u"Print this month"_s, this))
    , m_monthLabel(new QLabel())
    , m_grid(new LeaveMonthGrid())
{
    setObjectName(u"teamLeaveCalendarScreen"_s);
    setScreenTitle(u"Leave Calendar"_s);
    // Passed on as given: an invalid date leaves the grid to ask the clock, just as the month
    // above falls back to it.
    m_grid->setToday(today);
    m_print->setObjectName(u"print-leave-calendar-shell"_s);
    // Printing stays off until the first load has ended, since there is nothing to list before
    // that.
    m_print->setEnabled(false);
    connect(m_print, &QAction::triggered, this, [this] { printMonth(); });
    setScreenActions({m_print, new HelpButton(calendarHelp(), this)});

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);

    auto *header = new QFrame(content);
    header->setProperty("role", u"notice"_s);
    auto *headerRow = new QHBoxLayout(header);
    auto *previous = new QToolButton(header);
    previous->setObjectName(u"leaveCalendarPrevious"_s);
    previous->setText(u"‹"_s);
    previous->setToolTip(u"Previous month"_s);
    previous->setAutoRaise(true);
    auto *next = new QToolButton(header);
    next->setObjectName(u"leaveCalendarNext"_s);
    next->setText(u"›"_s);
    next->setToolTip(u"Next month"_s);
    next->setAutoRaise(true);
    m_monthLabel->setObjectName(u"leaveCalendarMonth"_s);
    m_monthLabel->setParent(header);
    m_monthLabel->setProperty("role", u"strong"_s);
    m_monthLabel->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(previous);
    headerRow->addWidget(m_monthLabel, 1);
    headerRow->addWidget(next);
    column->addWidget(header);
    connect(previous, &QToolButton::clicked, this, [this] { changeMonth(-1); });
    connect(next, &QToolButton::clicked, this, [this] { changeMonth(1); });

    auto *legend = new QHBoxLayout();
    // The chips' own colours, in the theme in force when the screen is built.
    const QColor amber = ShellTheme::current().leaveAnnual, purple = ShellTheme::current().leaveSick;
    const std::tuple<QString, QColor, bool> entries[] = {{u"Holiday"_s, amber, true},
                                                         {u"Holiday (pending)"_s, amber, false},
                                                         {u"Sick"_s, purple, true},
                                                         {u"Sick (pending)"_s, purple, false}};
    for (const auto &[text, colour, filled] : entries) {
        auto *swatch = new QLabel(content);
        swatch->setPixmap(calendarSwatch(colour, filled, devicePixelRatioF()));
        auto *label = new QLabel(text, content);
        label->setProperty("role", u"note"_s);
        legend->addWidget(swatch);
        legend->addWidget(label);
        legend->addSpacing(12);
    }
    legend->addStretch(1);
    column->addLayout(legend);
    m_grid->setParent(content);
    column->addWidget(m_grid, 1);
    connect(m_grid, &LeaveMonthGrid::dayClicked, this, &TeamLeaveCalendarScreen::showDaySheet);

    // Wraps the finished content and takes its place in the body. It must exist before load()
    // runs, which asks it for a ticket.
    m_load = new ScreenLoad(content, {.emptyIcon = u"calendar_view_month"_s}, this);
    m_load->setRetry([this] { load(); });
    bodyLayout()->addWidget(m_load, 1);
    // Gives the grid its dates straight away, so the month is laid out, though empty, while the
    // first load is under way.
    redraw();
    load();
}

TeamLeaveCalendarScreen::~TeamLeaveCalendarScreen() = default;

void TeamLeaveCalendarScreen::registerForTeamLeaveCalendar()
{
    // Registers a factory, so no screen is built and no load starts until the registry calls it.
    ScreenRegistry::registerScreen(
        AppScreen::teamLeaveCalendar,
        [](const ScreenContext &, QWidget *parent) -> QWidget * { return new TeamLeaveCalendarScreen(parent); });
}

// Staff missing from the last successful load read as "Unknown", the same wording as in the
// printed month.
QString TeamLeaveCalendarScreen::nameOf(const QString &staffId) const
{
    return m_names.value(staffId, u"Unknown"_s);
}

// Brings the label and the grid in line with the stored month, requests and staff. Call it after
// any of these change, since the grid keeps its own copies.
void TeamLeaveCalendarScreen::redraw()
{
    m_monthLabel->setText(DateText::format(m_month, DateText::MonthYear));
    QHash<QString, QString> firstNames;
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        firstNames.insert(it.key(), calendarFirstWord(it.value()));
    m_grid->setMonth(m_month, m_requests, std::move(firstNames), activeStaffCount(m_staff));
}

void TeamLeaveCalendarScreen::changeMonth(int months)
{
    // The stored month is its first day, so a step never has to shorten the date, and stepping
    // back from January gives December of the year before.
    m_month = m_month.addMonths(months);
    redraw();
}

// Fetches the staff and the leave, and swaps both in together once both have arrived, so the names
// and the requests on show belong to the same load.
QCoro::Task<void> TeamLeaveCalendarScreen::load()
{
    m_loading = true;
    m_print->setEnabled(false);
    // The ticket marks this run, so that a run overtaken by another can tell when its answers
    // arrive.
    const ScreenLoad::Ticket ticket = m_load->begin();
    const Partial<QList<EmployeeModel>> fetchedStaff =
        co_await attempt(OrgDirectory::instance().fetchResolvedEmployees(), u"Error loading team leave calendar"_s);
    Partial<QList<TimeOffRequestModel>> fetchedRequests;
    // The leave is not asked for when the staff failed, as it could not be shown with names.
    if (fetchedStaff)
        fetchedRequests = co_await attempt(m_source.getOpenAndApprovedLeave(), u"Error loading team leave calendar"_s);
    const QList<EmployeeModel> staff = fetchedStaff.valueOr({});
    const QList<TimeOffRequestModel> requests = fetchedRequests.valueOr({});
    // The staff error is looked at first: after it the leave was never fetched, so its result says
    // nothing of its own.
    const std::optional<QString> error = !fetchedStaff      ? std::optional<QString>(fetchedStaff.error())
                                         : !fetchedRequests ? std::optional<QString>(fetchedRequests.error())
                                                            : std::nullopt;
    // A run whose ticket has lapsed stops before it stores anything, and leaves the loading flag
    // and the print action as they are.
    if (!ticket.current())
        co_return;
    m_loading = false;
    // A print still running keeps the action off; printMonth() turns it on again at its end,
    // unless a load is running by then. Whichever of the two ends last enables it.
    m_print->setEnabled(!m_print->isBusy());
    if (error) {
        // What was loaded before stays.
        SnackBar::show(this, u"Failed to load the team leave calendar: "_s + *error, SnackBar::Kind::error);
    } else {
        m_staff = staff;
        m_requests = requests;
        // Emptied first, so that staff no longer in the directory do not keep an old name.
        m_names.clear();
        for (const EmployeeModel &e : std::as_const(m_staff))
            m_names.insert(e.id(), e.name());
        // Comes after the names are filled, because the chips' first names are made from them.
        redraw();
    }
    // Reached after a failure as well, so the load is closed either way and the grid stays visible
    // beneath the message.
    m_load->finish(ticket, true);
}

void TeamLeaveCalendarScreen::showDaySheet(const QDate &day)
{
    // Selected again from the stored requests, so the sheet lists the whole day, including those
    // the cell folds into "+n".
    QList<TimeOffRequestModel> on = requestsOn(m_requests, day);
    // Requests under the same name keep their load order. The comparison goes by character code,
    // so capitals come before small letters and "Zoe" stands ahead of "adam".
    std::stable_sort(on.begin(), on.end(), [this](const TimeOffRequestModel &a, const TimeOffRequestModel &b) {
        return nameOf(a.staffId) < nameOf(b.staffId);
    });
    auto *sheet = new QDialog(this);
    sheet->setObjectName(u"leaveDaySheet"_s);
    // The screen is the parent, so without this each closed sheet would stay in memory until the
    // screen itself goes.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(u"Who is off"_s);
    auto *layout = new QVBoxLayout(sheet);
    auto *title = new QLabel(DateText::format(day, DateText::LongWeekdayDay), sheet);
    title->setObjectName(u"leaveDaySheetDate"_s);
    title->setProperty("role", u"bold"_s);
    layout->addWidget(title);
    auto *count =
        new QLabel(on.isEmpty() ? u"No staff off this day."_s : QString::number(on.size()) + u" staff off"_s, sheet);
    count->setObjectName(u"leaveDaySheetCount"_s);
    layout->addWidget(count);
    auto *divider = dividerLine(sheet);
    layout->addWidget(divider);
    if (!on.isEmpty()) {
        auto *model = new RecordTableModel<DaySheetRow>(
            [](const DaySheetRow &row) { return row.request.id; },
            {{u"Staff"_s,
              [](const DaySheetRow &row) {
                  // Any status other than approved is worded as pending. The line break in the
                  // text makes the row two lines high.
                  const bool approved = row.request.status == TimeOffRequestStatus::approved;
                  return QVariant(row.name + u"\n"_s + leaveLabel(row.request.leaveType) + u" · "_s
                                  + (approved ? u"Approved"_s : u"Pending"_s));
              }}},
            sheet);
        model->setRoleData(kDaySheetApprovedRole, [](const DaySheetRow &row) {
            return QVariant(row.request.status == TimeOffRequestStatus::approved);
        });
        model->setRoleData(kDaySheetSickRole, [](const DaySheetRow &row) { return QVariant(isSick(row.request)); });
        model->setRoleData(kDaySheetColourRole,
                           [](const DaySheetRow &row) { return QVariant(leaveColor(row.request)); });
        QList<DaySheetRow> shown;
        shown.reserve(on.size());
        // The rows hold copies of the request and the name, so a load that ends while the sheet is
        // open does not alter what it lists.
        for (const TimeOffRequestModel &r : std::as_const(on))
            shown.append({r, nameOf(r.staffId)});
        model->setRecords(shown);
        auto *rows = new QListView(sheet);
        rows->setObjectName(u"leaveDaySheetRows"_s);
        // Must match the size at which the delegate makes its avatar, as the view reserves this
        // much room for the icon.
        rows->setIconSize(QSize(kDaySheetAvatar, kDaySheetAvatar));
        rows->setFrameShape(QFrame::NoFrame);
        rows->setSelectionMode(QAbstractItemView::NoSelection);
        rows->setModel(model);
        // The view does not take ownership of a delegate, so the view is made its parent to have
        // it deleted along with it.
        rows->setItemDelegate(new DaySheetDelegate(rows));
        layout->addWidget(rows, 1);
    }
    // An empty day shrinks to its few labels; otherwise the height is fixed and the list scrolls.
    sheet->resize(420, on.isEmpty() ? sheet->sizeHint().height() : 360);
    // Returns at once and blocks just the parent window, which is why the sheet lives on the heap
    // and deletes itself.
    sheet->open();
}

// Prints the month on show from the stored requests, without fetching. It does nothing while a
// load or an earlier print is running.
QCoro::Task<void> TeamLeaveCalendarScreen::printMonth()
{
    if (m_loading || m_print->isBusy())
        co_return;
    // The screen can be closed while the report is being made, so the wait is followed by a check
    // of this pointer before any member is used.
    QPointer<TeamLeaveCalendarScreen> self(this);
    // The month, absences and names are copied before the wait, so the title, the rows and the
    // file name agree even if the user moves to another month meanwhile.
    const QDate month = m_month;
    const QList<TimeOffRequestModel> absences = requestsOfMonth(m_requests, month);
    const QHash<QString, QString> names = m_names;
    co_await ScreenAction::printReport(this, calendarReport(month, absences, names),
                                       u"leave-calendar-"_s + DateText::format(month, DateText::IsoMonth) + u".pdf"_s,
                                       ScreenAction::printerOf(m_source),
                                       {.logText = u"Could not print the team leave calendar"_s,
                                        .messagePrefix = u"Could not print the calendar - "_s},
                                       m_print);
    // Asks for the loading state afresh: a load begun during the print keeps the action off until
    // it ends.
    if (self)
        m_print->setEnabled(!m_loading);
}
