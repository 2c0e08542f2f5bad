/*
 * Shows check-ins and missed shifts for one date range on two tabs, and prints whichever tab is in
 * front. A change of range, Refresh or Retry ends in load(), which fetches both lists together and
 * drops its results if a newer load has begun. The lists are kept as members beside the table
 * models, because printing and the empty texts read them directly. The needs-attention chip only
 * filters what is already loaded. Buttons, progress line and tab labels are derived in
 * showActions() from the loading, printing and failure flags, so it has to run after those change.
 */
#include "app/ui/screens/timesheets/attendance_screen.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/timesheets/attendance_source.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/record_filter_proxy.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// No date gives an empty text, so a date button can use this as its wording without a check of its
// own.
QString attendanceDay(const std::optional<QDate> &date)
{
    return date ? DateText::format(*date, DateText::Day, DateText::British) : QString();
}

// One check-in row: the staff member, the shift, then the check-in and check-out side by side with their
// verdicts, and the hours worked at the end. Colours are read from the theme when it paints.
class CheckinRowDelegate final : public QStyledItemDelegate
{
public:
    CheckinRowDelegate(const RecordTableModel<ShiftCheckinRecord> *model, const RecordFilterProxy *proxy,
                       QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_proxy(proxy)
    {
    }

    // The height is the same for every index, which the list relies on when it treats all rows as
    // equally tall.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // As wide as the view shows: a row never pushes out a sideways scroll bar.
        const int line = option.fontMetrics.height();
        // The 20 covers the inset of 10 that paint() takes off at the top and at the bottom; five
        // text lines and 8 of spacing make up the rest. With a line height of 16 a row is 20 + 80
        // + 8 = 108 high.
        return {1, 20 + line * 5 + 8};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The index belongs to the filter proxy, while the records are stored in source order.
        // With the filter on, the first visible row may be the fourth record, so the row must be
        // mapped before it is used on the model.
        const int row = m_proxy->mapToSource(index).row();
        if (row < 0 || row >= m_model->rowCount())
            return;
        const ShellColors colors = ShellTheme::current();
        const ShiftCheckinRecord &r = m_model->at(row);
        // Pen and font are changed many times below; the matching restore() hands the painter back
        // as it came for the next row.
        painter->save();
        const QRect box = option.rect.adjusted(16, 10, -16, -10);
        const int line = option.fontMetrics.height();
        QFont bold = option.font;
        bold.setWeight(QFont::DemiBold);
        painter->setPen(colors.hairline);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

        const std::optional<QString> hours = attendance_texts::workedHoursText(r.workedHours);
        // Room for the hours text plus a gap of 16, taken from the width of everything to its
        // left. Without hours it is 0 and the name may use the full width.
        const int trailingWidth = hours ? option.fontMetrics.horizontalAdvance(*hours) + 16 : 0;
        painter->setFont(bold);
        painter->setPen(colors.text);
        painter->drawText(QRect(box.left(), box.top(), box.width() - trailingWidth, line),
                          Qt::AlignLeft | Qt::AlignVCenter, r.staffName.value_or(u"Unknown staff member"_s));
        painter->setFont(option.font);
        if (hours)
            painter->drawText(QRect(box.right() - trailingWidth, box.top(), trailingWidth, line),
                              Qt::AlignRight | Qt::AlignVCenter, *hours);
        painter->setPen(colors.subdued);
        painter->drawText(QRect(box.left(), box.top() + line + 2, box.width() - trailingWidth, line),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          r.siteName.value_or(u"Unknown site"_s) + u" · "_s
                              + attendance_texts::scheduledText(r.shiftStartsAt, r.shiftEndsAt, u"–"_s)
                              + u" scheduled"_s);
        const int top = box.top() + 2 * line + 10;
        // The two events share what the hours column leaves. With a box 400 wide and 60 for the
        // hours, half is 170: "In" takes 162 from the left edge and "Out" starts at 170, which
        // leaves a gap of 8.
        const int half = (box.width() - trailingWidth) / 2;
        paintEvent(painter, option, QRect(box.left(), top, half - 8, line * 3), u"In"_s, r.checkedInAt,
                   r.checkInWithinGeofence, r.checkInDistanceMeters, r.checkInMinutesEarly, r.checkInMinutesLate);
        paintEvent(painter, option, QRect(box.left() + half, top, half - 8, line * 3), u"Out"_s, r.checkedOutAt,
                   r.checkOutWithinGeofence, r.checkOutDistanceMeters, r.checkOutMinutesEarly, r.checkOutMinutesLate);
        painter->restore();
    }

private:
    const RecordTableModel<ShiftCheckinRecord> *m_model;
    const RecordFilterProxy *m_proxy;

    // Draws one event: a location icon with the event text, and below it a warning line when the
    // time was outside tolerance. It sets the pen without restoring it, so it relies on the save()
    // and restore() in paint().
    static void paintEvent(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                           const QString &label, const std::optional<QDateTime> &time,
                           const std::optional<bool> &inside, const std::optional<double> &distance,
                           const std::optional<qint64> &early, const std::optional<qint64> &late)
    {
        const ShellColors colors = ShellTheme::current();
        const int line = option.fontMetrics.height();
        // The icon shrinks with small fonts so that it never stands taller than its text line.
        const int icon = std::min(18, line);
        // Icons are rendered for the device's pixel ratio to stay sharp on scaled screens; 1.0
        // serves when the painter has no device.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The value has three states. An unset optional equals neither false nor true, so no icon
        // is drawn when the location verdict is unknown, but the text keeps the same indent and
        // rows stay aligned.
        if (inside == false)
            painter->drawPixmap(rect.left(), rect.top(),
                                ShellIcons::pixmap(u"public_off"_s, colors.error, icon, ratio));
        else if (inside == true)
            painter->drawPixmap(rect.left(), rect.top(),
                                ShellIcons::pixmap(u"location_on"_s, colors.primary, icon, ratio));
        const int textLeft = rect.left() + icon + 6;
        painter->setPen(inside == false ? colors.error : colors.text);
        painter->drawText(QRect(textLeft, rect.top(), rect.right() - textLeft, line), Qt::AlignLeft | Qt::AlignVCenter,
                          label + u' ' + attendance_texts::checkinEventLabel(time, inside, distance));
        // An empty text means there is nothing to warn about, and the second line is left blank.
        const QString tolerance = attendance_texts::toleranceText(early, late);
        if (tolerance.isEmpty())
            return;
        painter->drawPixmap(textLeft, rect.top() + line + 2,
                            ShellIcons::pixmap(u"schedule"_s, colors.error, icon, ratio));
        painter->setPen(colors.error);
        painter->drawText(QRect(textLeft + icon + 6, rect.top() + line + 2, rect.right() - textLeft - icon - 6, line),
                          Qt::AlignLeft | Qt::AlignVCenter, tolerance);
    }
};

QLabel *attendanceCentred(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The given time fixes the default range and the latest date that can be chosen. A null source
// falls back to the shared one.
AttendanceScreen::AttendanceScreen(QDateTime now, QWidget *parent, AttendanceSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : AttendanceSource::shared())
    , m_range(attendance_texts::defaultRange(now.date()))
    , m_tabs(new QTabBar(this))
    , m_pages(new QStackedWidget(this))
    , m_start(new DateChoiceButton(u"attendanceFrom"_s, this))
    , m_end(new DateChoiceButton(u"attendanceTo"_s, this))
    , m_attention(new QPushButton(u"Needs attention"_s, this))
{
    setObjectName(u"attendanceScreen"_s);
    setScreenTitle(u"Attendance"_s);
    const QColor ink = palette().color(QPalette::WindowText);
    m_print = new QAction(ShellIcons::icon(u"print"_s, ink), u"Print Attendance"_s, this);
    m_print->setObjectName(u"attendancePrint"_s);
    m_print->setToolTip(u"Print Attendance"_s);
    connect(m_print, &QAction::triggered, this, [this] { printReport(); });
    m_refresh = new QAction(ShellIcons::icon(u"refresh"_s, ink), u"Refresh"_s, this);
    m_refresh->setObjectName(u"attendanceRefresh"_s);
    m_refresh->setToolTip(u"Refresh"_s);
    connect(m_refresh, &QAction::triggered, this, [this] { load(); });
    setScreenActions({m_print, m_refresh});

    m_tabs->setObjectName(u"attendanceTabs"_s);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_tabs->addTab(u"Checked in"_s);
    m_tabs->addTab(u"Missed"_s);

    // Worked out once here, so the upper limit does not move on while the screen stays open.
    const QDate latest = now.date().addDays(365);
    for (DateChoiceButton *button : {m_start, m_end}) {
        button->setBounds(QDate(2020, 1, 1), latest);
        button->setWording([](const std::optional<QDate> &d) { return attendanceDay(d); });
        button->setIcon(ShellIcons::icon(u"date_range"_s, ink));
    }
    // Both dates are set before the signals are connected, so filling them in cannot start a load
    // on a half-built screen.
    m_start->setDate(m_range.start);
    m_end->setDate(m_range.end);
    // A start later than the current end pulls the end along, so the range never runs backwards.
    // With 1 to 7 May shown, choosing 10 May as the start gives 10 to 10 May.
    connect(m_start, &DateChoiceButton::dateChanged, this, [this] {
        if (m_start->date())
            setRange(*m_start->date(), std::max(*m_start->date(), m_range.end));
    });
    // The mirror case: an end before the current start moves the start back to it. With 1 to 7 May
    // shown, choosing 28 April as the end gives 28 to 28 April.
    connect(m_end, &DateChoiceButton::dateChanged, this, [this] {
        if (m_end->date())
            setRange(std::min(m_range.start, *m_end->date()), *m_end->date());
    });
    m_attention->setObjectName(u"attendanceNeedsAttention"_s);
    m_attention->setCheckable(true);
    m_attention->setProperty("variant", u"chip"_s);
    // Toggling only filters the records already held; the server is not asked again.
    connect(m_attention, &QPushButton::toggled, this, [this] { showCheckins(); });

    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 4, 16, 0);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    bodyLayout()->addLayout(tabRow);
    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(16, 4, 16, 4);
    filterRow->addWidget(m_start);
    filterRow->addWidget(new QLabel(u"–"_s, this));
    filterRow->addWidget(m_end);
    filterRow->addSpacing(12);
    filterRow->addWidget(m_attention);
    filterRow->addStretch(1);
    bodyLayout()->addLayout(filterRow);
    m_progress = new QLabel(this);
    m_progress->setProperty("role", u"thinProgress"_s);
    m_progress->hide();
    bodyLayout()->addWidget(m_progress);
    auto *divider = dividerLine(this);
    bodyLayout()->addWidget(divider);

    // Checked in: the records behind the needs-attention predicate, or a line when none is shown.
    m_checkinModel = new RecordTableModel<ShiftCheckinRecord>(
        [](const ShiftCheckinRecord &r) { return r.id; },
        {{u"Staff"_s, [](const ShiftCheckinRecord &r) { return QVariant(r.staffName.value_or(QString())); }}}, this);
    m_checkinProxy = new RecordFilterProxy(this);
    m_checkinProxy->setSourceModel(m_checkinModel);
    m_checkinList = new QListView(this);
    m_checkinList->setObjectName(u"attendanceCheckins"_s);
    m_checkinList->setModel(m_checkinProxy);
    m_checkinList->setItemDelegate(new CheckinRowDelegate(m_checkinModel, m_checkinProxy, m_checkinList));
    m_checkinList->setUniformItemSizes(true);
    m_checkinList->setSelectionMode(QAbstractItemView::NoSelection);
    m_checkinList->setFrameShape(QFrame::NoFrame);
    m_checkinList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_checkinEmpty = attendanceCentred(u"attendanceCheckinsEmpty"_s, this);
    // This inner stack switches between the list and a line of text once loading has succeeded.
    // The ScreenLoad around it deals with loading and failure, so the two kinds of "nothing to
    // see" stay apart.
    m_checkinContent = new QStackedWidget(this);
    m_checkinContent->addWidget(m_checkinList);
    m_checkinContent->addWidget(m_checkinEmpty);
    m_checkinLoad = new ScreenLoad(m_checkinContent, {.emptyIcon = u"how_to_reg"_s}, this);
    m_checkinLoad->setObjectName(u"attendanceCheckinLoad"_s);
    m_checkinLoad->setRetry([this] { load(); });

    // Missed.
    m_missedModel = new RecordTableModel<MissedCheckinRecord>(
        [](const MissedCheckinRecord &r) { return r.shiftId; },
        {{u"Staff"_s,
          [](const MissedCheckinRecord &r) { return QVariant(r.staffName.value_or(u"Unknown staff member"_s)); }}},
        this);
    m_missedModel->setRoleData(TileRoles::subtitle, [](const MissedCheckinRecord &r) {
        return QVariant(r.siteName.value_or(u"Unknown site"_s) + u" · "_s
                        + attendance_texts::scheduledText(r.shiftStartsAt, r.shiftEndsAt, u"–"_s));
    });
    // The delay is worked out each time the view asks for it, so a repaint shows the time overdue
    // at that moment and not at loading.
    m_missedModel->setRoleData(TileRoles::trailing, [](const MissedCheckinRecord &r) {
        return QVariant(attendance_texts::lateByLabel(r.lateBy(AppClock::now())));
    });
    m_missedModel->setRoleData(TileRoles::icon, [](const MissedCheckinRecord &) { return QVariant(u"person"_s); });
    m_missedModel->setRoleData(TileRoles::iconTone, [](const MissedCheckinRecord &) { return QVariant(u"error"_s); });
    m_missedModel->setRoleData(TileRoles::titleTone, [](const MissedCheckinRecord &) { return QVariant(u"text"_s); });
    m_missedList = new QListView(this);
    m_missedList->setObjectName(u"attendanceMissed"_s);
    m_missedList->setModel(m_missedModel);
    m_missedList->setItemDelegate(new TileRowDelegate(m_missedList));
    m_missedList->setUniformItemSizes(true);
    m_missedList->setSelectionMode(QAbstractItemView::NoSelection);
    m_missedList->setFrameShape(QFrame::NoFrame);
    m_missedList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_missedLoad = new ScreenLoad(m_missedList,
                                  {.emptyIcon = u"how_to_reg"_s,
                                   .emptyTitle = u"Every shift that has started in these dates was checked into."_s},
                                  this);
    m_missedLoad->setObjectName(u"attendanceMissedLoad"_s);
    m_missedLoad->setRetry([this] { load(); });

    // The pages must be added in the order of the tabs, because onTabChanged() uses the tab index
    // as the page index.
    m_pages->addWidget(m_checkinLoad);
    m_pages->addWidget(m_missedLoad);
    bodyLayout()->addWidget(m_pages, 1);
    // Connected only now because adding the first tab already changes the current index, and the
    // handler needs the pages and actions to exist.
    connect(m_tabs, &QTabBar::currentChanged, this, &AttendanceScreen::onTabChanged);
    showActions();
    // Comes last because load() uses both ScreenLoads, the actions and the progress line straight
    // away.
    load();
}

AttendanceScreen::~AttendanceScreen() = default;

void AttendanceScreen::registerForAttendance()
{
    // The clock is read inside the factory, so each newly opened screen starts from the current
    // day and not from the day of registration.
    ScreenRegistry::registerScreen(AppScreen::attendance, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new AttendanceScreen(AppClock::now(), parent);
    });
}

bool AttendanceScreen::onCheckedInTab() const
{
    return m_tabs->currentIndex() == 0;
}

// The chip is hidden on the "Missed" tab but keeps its checked state, so the filter is still in
// force on returning to the first tab.
void AttendanceScreen::onTabChanged(int index)
{
    m_pages->setCurrentIndex(index);
    m_attention->setVisible(index == 0);
    showActions();
}

// Gives the report the same records the list shows. It must apply the same rule as the predicate
// in showCheckins(), or paper and screen would differ.
QList<ShiftCheckinRecord> AttendanceScreen::visibleRecords() const
{
    if (!m_attention->isChecked())
        return m_checkins;
    QList<ShiftCheckinRecord> out;
    std::copy_if(m_checkins.cbegin(), m_checkins.cend(), std::back_inserter(out), attendance_texts::needsAttention);
    return out;
}

void AttendanceScreen::showCheckins()
{
    const bool filtered = m_attention->isChecked();
    // The chip's state is captured by value, so the predicate changes only when this method runs
    // again. It therefore has to run after each toggle and each load.
    m_checkinProxy->setPredicate<ShiftCheckinRecord>(
        [filtered](const ShiftCheckinRecord &r) { return !filtered || attendance_texts::needsAttention(r); });
    m_checkinProxy->refilter();
    const bool none = m_checkinProxy->rowCount() == 0;
    // Tells an empty range apart from a filter that hides everything: the second text appears only
    // when records exist but none passes.
    m_checkinEmpty->setText(m_checkins.isEmpty() ? u"No check-ins recorded for these dates."_s
                                                 : u"Nothing needs attention in these dates."_s);
    m_checkinContent->setCurrentWidget(none ? static_cast<QWidget *>(m_checkinEmpty) : m_checkinList);
}

void AttendanceScreen::showActions()
{
    // Print waits for both loading and a running print job, while Refresh waits only for loading
    // and stays usable during printing.
    m_print->setEnabled(!m_loading && !m_printing);
    m_print->setText(onCheckedInTab() ? u"Print Attendance"_s : u"Print Missed Check-ins"_s);
    m_print->setToolTip(m_print->text());
    m_refresh->setEnabled(!m_loading);
    m_progress->setVisible(m_printing);
    // The label gets the flags as well as the count, because the count alone misleads: during a
    // reload it is still the previous one, and after a failure it is 0.
    m_tabs->setTabText(1, attendance_texts::missedTabLabel(m_loading, m_missedFailed, m_missed.size()));
}

void AttendanceScreen::setRange(const QDate &start, const QDate &end)
{
    // Choosing the same dates again does not reload. It also ends any round trip from the buttons:
    // m_range is assigned before setDate() below, so a dateChanged signal it raises comes back
    // with an equal range and stops here.
    if (start == m_range.start && end == m_range.end)
        return;
    m_range = {start, end};
    m_start->setDate(start);
    m_end->setDate(end);
    load();
}

QCoro::Task<void> AttendanceScreen::load()
{
    QPointer<AttendanceScreen> self(this);
    // Each load takes the next number. If load 5 is still waiting when the dates change, load 6
    // raises m_generation and the results of 5 no longer match when they arrive.
    const quint64 generation = ++m_generation;
    const attendance_texts::DateRange range = m_range;
    m_loading = true;
    m_checkinFailed = m_missedFailed = false;
    // The tickets tie the later finish() or fail() to this particular start of loading.
    const ScreenLoad::Ticket checkinTicket = m_checkinLoad->begin();
    const ScreenLoad::Ticket missedTicket = m_missedLoad->begin();
    showActions();

    // Both calls run at once; each failure is kept as that list's own result.
    QCoro::Task<QList<ShiftCheckinRecord>> checkinCall = m_source.checkins(range.start, range.end);
    // Created before the first co_await on purpose: a QCoro task starts running when it is called,
    // so awaiting the first before creating the second would make the requests run one after the
    // other.
    QCoro::Task<QList<MissedCheckinRecord>> missedCall = m_source.missed(range.start, range.end);
    // Each failure is shown on its own tab with Retry.
    const Partial<QList<ShiftCheckinRecord>> checkins =
        co_await attempt(std::move(checkinCall), u"AttendanceScreen: could not load the check-ins"_s,
                         {.fallback = u"Could not load attendance. Please try again."_s});
    const Partial<QList<MissedCheckinRecord>> missed =
        co_await attempt(std::move(missedCall), u"AttendanceScreen: could not check for missed shifts"_s,
                         {.fallback = u"Could not check for missed shifts. Please try again."_s});
    // The pointer is tested first because m_generation is itself a member. An outdated load leaves
    // without clearing m_loading, since the newer load is still running and will do that.
    if (!self || generation != m_generation)
        co_return; // closed, or a newer range is loading
    m_loading = false;
    // A failed call leaves an empty list, so old records never stand under new dates. The failure
    // flags below tell that apart from a range that really has none.
    m_checkins = checkins.valueOr({});
    m_missed = missed.valueOr({});
    m_checkinFailed = !checkins;
    m_missedFailed = !missed;
    m_checkinModel->setRecords(m_checkins);
    m_missedModel->setRecords(m_missed);
    if (!checkins)
        m_checkinLoad->fail(checkinTicket, checkins.error());
    else
        m_checkinLoad->finish(checkinTicket, true);
    // Here an empty list is reported as such, and the ScreenLoad shows its own empty text. The
    // check-ins above always report content, because their empty text depends on the filter and is
    // chosen in showCheckins().
    if (!missed)
        m_missedLoad->fail(missedTicket, missed.error());
    else
        m_missedLoad->finish(missedTicket, !m_missed.isEmpty());
    showCheckins();
    showActions();
}

QCoro::Task<void> AttendanceScreen::printReport()
{
    if (m_printing)
        co_return;
    // Read once before any await, so the checks and the report concern the same tab even if the
    // user switches during printing.
    const bool first = onCheckedInTab();
    // Only the tab being printed counts; a failure on the other one does not block it. Without
    // this check a failed load would print as a range with no records.
    if (first ? m_checkinFailed : m_missedFailed) {
        SnackBar::show(this, u"Cannot print - these dates could not be loaded. Retry first."_s, SnackBar::Kind::error,
                       4000);
        co_return;
    }
    if (m_loading) {
        SnackBar::show(this, u"Cannot print - these dates have not loaded yet."_s, SnackBar::Kind::error, 4000);
        co_return;
    }
    QPointer<AttendanceScreen> self(this);
    m_printing = true;
    showActions();
    // The request holds its own title, rows and file name, so a new range or a reload during
    // printing does not alter the report under way.
    auto [request, fileName] = printRequest(first);
    const ScreenAction::Printer printer = ScreenAction::printerOf(m_source);
    co_await ScreenAction::printReport(
        this, std::move(request), std::move(fileName), printer,
        {.logText = u"Error generating PDF"_s, .messagePrefix = u"Error generating PDF: "_s});
    // The screen may have been closed while the report was made; its members can be touched only
    // if it still exists.
    if (!self)
        co_return;
    m_printing = false;
    showActions();
}

// Builds the report from the lists in memory without a server call, so the caller must first make
// sure they are loaded. The file name carries only the first day of the range.
std::pair<PdfReportRequest, QString> AttendanceScreen::printRequest(bool checkedInTab) const
{
    PdfReportRequest request;
    const QString fileDate = DateText::format(m_range.start, DateText::IsoDay);
    QString fileName;
    if (checkedInTab) {
        const QList<ShiftCheckinRecord> visible = visibleRecords();
        request.title = u"Attendance"_s;
        // The subtitle gets both the number of rows shown and the total, so a filtered report can
        // say that it is only part of the records.
        request.subtitle =
            attendance_texts::attendanceSubtitle(m_range, m_attention->isChecked(), visible.size(), m_checkins.size());
        request.headers = {u"Staff"_s, u"Site"_s, u"Scheduled"_s, u"In"_s, u"Out"_s, u"Hours"_s};
        request.sections = {{QString(), attendance_texts::buildAttendanceReportRows(visible)}};
        request.landscape = true;
        request.emptyMessage = u"No check-ins recorded for these dates."_s;
        fileName = u"attendance-"_s + fileDate + u".pdf"_s;
    } else {
        request.title = u"Missed Check-ins"_s;
        request.subtitle = attendance_texts::missedSubtitle(m_range, m_missed.size());
        request.headers = {u"Staff"_s, u"Site"_s, u"Scheduled"_s, u"Overdue by"_s};
        // The clock is read again here, so "Overdue by" is measured at the time of printing and
        // may exceed what the list last painted.
        request.sections = {{QString(), attendance_texts::buildMissedCheckinReportRows(m_missed, AppClock::now())}};
        request.emptyMessage = u"Every shift that has started in these dates was checked into."_s;
        fileName = u"missed-check-ins-"_s + fileDate + u".pdf"_s;
    }
    return {std::move(request), std::move(fileName)};
}
