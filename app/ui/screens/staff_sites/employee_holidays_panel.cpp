/*
 * Lets a user build up a list of holiday dates, singly or as a range, and take days off it again.
 * Every change follows one path: m_holidays is altered first, then refresh() hands it to the model
 * and swaps the list view with the "No holidays added." note. The delegate draws each row with its
 * remove glyph and reports removals by row number through a callback, so it never touches the
 * dates itself. The two pickers are coroutines that wait for a dialog and then go through
 * addHolidays().
 */
#include "app/ui/screens/staff_sites/employee_holidays_panel.h"

#include "app/services/core/date_text.h"
#include "app/services/staff_records/employee_form_state.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/uk_date_edit.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <utility>

using namespace Qt::StringLiterals;
using namespace EmployeeForm;

namespace {

// Rows must stay at least as tall as the glyph box; at 28 and 24 there are 2 pixels left above and
// below it.
constexpr int kHolidayRowHeight = 28;
constexpr int kHolidayRemoveSize = 24;

/// A holiday row: the day, and at its end the remove glyph (in the theme's error colour when painted). A
/// click on the glyph, or Delete on the current row, calls `remove` with the row.
class HolidayRowDelegate final : public QStyledItemDelegate
{
public:
    // The view becomes the parent, so the delegate is destroyed with it and m_view stays valid for
    // the delegate's whole life.
    HolidayRowDelegate(QListView *view, std::function<void(int)> remove)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_remove(std::move(remove))
    {
        // Key presses go to the focused view and not to editorEvent(), so Delete and Backspace
        // have to be caught by a filter on the view.
        view->installEventFilter(this);
    }

    /// Where the remove glyph of a row in `rect` lies.
    static QRect removeRect(const QRect &rect)
    {
        // Painting, clicks and the tooltip all use this one rectangle, so the drawn glyph and its
        // active area can't drift apart. For a row at 0,0 that is 300 wide and 28 high, right() is
        // 299, so the box starts at x = 299 - 4 - 24 = 271 and y = 2.
        return QRect(rect.right() - 4 - kHolidayRemoveSize, rect.top() + (rect.height() - kHolidayRemoveSize) / 2,
                     kHolidayRemoveSize, kHolidayRemoveSize);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kHolidayRowHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QString text = plain.text;
        // The text is kept aside and blanked in the copy, otherwise the style would draw the day
        // as well and it would appear twice.
        plain.text.clear();
        // The row's own background, hover and focus as the view draws them, then the day and the glyph.
        QStyle *style = m_view->style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, m_view);
        painter->save();
        // Leaves 8 pixels at the left and 32 at the right; in a row 300 wide the text ends at x =
        // 267, short of the glyph box at 271.
        const QRect textRect = option.rect.adjusted(8, 0, -(8 + kHolidayRemoveSize), 0);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter), text);
        const QRect glyph = removeRect(option.rect);
        const qreal dpr = m_view->devicePixelRatioF();
        const QPixmap icon = ShellIcons::pixmap(u"close"_s, ShellTheme::current().error, 18, dpr);
        // QRect::center() rounds down for an even size, hence the extra pixel. With the box at
        // 271,2 the centre is 282,13, so the 18 pixel icon lands at 274,5 with 3 pixels free on
        // each side.
        painter->drawPixmap(glyph.center() - QPoint(9, 9) + QPoint(1, 1), icon);
        painter->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // Acts on release, and only for the left button inside the glyph box; other events keep
        // the base behaviour.
        if (event->type() == QEvent::MouseButtonRelease && index.isValid()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && removeRect(option.rect).contains(mouse->position().toPoint())) {
                m_remove(index.row());
                // Returns at once because the callback has changed the model, after which `index`
                // may no longer be valid.
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && removeRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), u"Remove"_s, view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The base filter is meant for cell editors, so only objects other than the view are
        // passed to it.
        if (watched != m_view)
            return QStyledItemDelegate::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && m_view->currentIndex().isValid()) {
                m_remove(m_view->currentIndex().row());
                return true;
            }
        }
        // Other keys go on to the view, which needs them for moving the current row.
        return false;
    }

private:
    QListView *m_view;
    std::function<void(int)> m_remove;
};

} // namespace

// `holidays` is taken by non-const reference because the panel edits the list. `today` is a
// function, called afresh each time a picker opens, so the allowed dates follow the current day.
EmployeeHolidaysPanel::EmployeeHolidaysPanel(QList<QDate> &holidays, std::function<QDate()> today, QWidget *parent)
    : QWidget(parent)
    , m_holidays(holidays)
    , m_today(std::move(today))
    , m_model(new RecordTableModel<QDate>(
          [](const QDate &day) { return day.toString(Qt::ISODate); },
          {{u"Holiday"_s, [](const QDate &day) { return QVariant(DateText::format(day, DateText::WeekdayCommaDay)); }}},
          this))
    , m_list(new QListView(this))
{
    setObjectName(u"employeeHolidays"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10); // as the dialog's form
    auto *header = new QWidget(this);
    auto *hh = new QHBoxLayout(header);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->addWidget(roleLabel(u"Holiday Entry"_s, u"bold"_s, header));
    hh->addStretch();
    auto *addDate =
        new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().primary, 18), u"Add Date"_s, header);
    addDate->setObjectName(u"holidayAddDate"_s);
    addDate->setProperty("variant", u"text"_s);
    auto *addRange = new QPushButton(ShellIcons::icon(u"calendar_month"_s, ShellTheme::current().primary, 18),
                                     u"Add Range"_s, header);
    addRange->setObjectName(u"holidayAddRange"_s);
    addRange->setProperty("variant", u"text"_s);
    hh->addWidget(addDate);
    hh->addWidget(addRange);
    layout->addWidget(header);
    // The returned task is dropped here; a QCoro task starts at once and runs on without its
    // handle.
    connect(addDate, &QPushButton::clicked, this, [this] { pickDate(); });
    connect(addRange, &QPushButton::clicked, this, [this] { pickRange(); });
    m_list->setObjectName(u"holidayList"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new HolidayRowDelegate(m_list, [this](int row) { removeHoliday(row); }));
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(u"Holidays"_s);
    // At 28 pixels a row this shows about three and a half days; longer lists scroll.
    m_list->setFixedHeight(100);
    layout->addWidget(m_list);
    m_none = roleLabel(u"No holidays added."_s, u"note"_s, this, u"noHolidays"_s);
    layout->addWidget(m_none);
    refresh();
}

EmployeeHolidaysPanel::~EmployeeHolidaysPanel() = default;

// Must run after each change to m_holidays, as the view shows what the model was last given.
void EmployeeHolidaysPanel::refresh()
{
    m_model->setRecords(m_holidays);
    m_list->setVisible(!m_holidays.isEmpty());
    m_none->setVisible(m_holidays.isEmpty());
}

void EmployeeHolidaysPanel::addHolidays(const QDate &first, const std::optional<QDate> &last)
{
    if (last)
        addHolidayRange(m_holidays, first, *last);
    else
        addHoliday(m_holidays, first);
    refresh();
}

void EmployeeHolidaysPanel::removeHoliday(int row)
{
    // `row` is a position in m_holidays; one outside the list removes nothing.
    if (row >= 0 && row < m_holidays.size())
        m_holidays.removeAt(row);
    refresh();
}

QCoro::Task<void> EmployeeHolidaysPanel::pickDate()
{
    const QDate today = m_today();
    auto *dialog = new DatePickerDialog(
        {.objectName = u"employeeDatePicker"_s, .initial = today, .minimum = today, .maximum = today.addDays(365)},
        this);
    // The panel may be destroyed while the dialog is open, so `self` is tested after the wait
    // before any member is used.
    QPointer<EmployeeHolidaysPanel> self(this);
    QDate chosen;
    // `chosen` lives in the coroutine frame, so the reference holds while the coroutine is
    // suspended. It stays an invalid date unless a day is picked, which the check below relies on.
    connect(dialog, &DatePickerDialog::picked, this, [&chosen](const QDate &day) { chosen = day; });
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (!self || result != QDialog::Accepted || !chosen.isValid())
        co_return;
    addHolidays(chosen);
}

QCoro::Task<void> EmployeeHolidaysPanel::pickRange()
{
    const QDate today = m_today();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"employeeRangePicker"_s);
    auto *layout = new QVBoxLayout(dialog);
    auto *from = new UkDateEdit(today, dialog);
    auto *to = new UkDateEdit(today, dialog);
    for (QDateEdit *edit : {from, to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(DateText::editFormat(DateText::NumericDay));
        edit->setDateRange(today, today.addDays(365));
    }
    layout->addWidget(new QLabel(u"From"_s, dialog));
    layout->addWidget(from);
    layout->addWidget(new QLabel(u"To"_s, dialog));
    layout->addWidget(to);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    auto *ok = new QPushButton(u"OK"_s, dialog);
    ok->setProperty("variant", u"filled"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QDate first, last;
    // The dates are copied out at the moment of acceptance, so the editors aren't needed once the
    // wait is over. Cancelling leaves both dates invalid.
    connect(dialog, &QDialog::accepted, this, [&first, &last, from, to] {
        first = from->date();
        last = to->date();
    });
    QPointer<EmployeeHolidaysPanel> self(this);
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (!self || result != QDialog::Accepted || !first.isValid())
        co_return;
    // The two editors don't limit each other, so the dates can come in reverse: From 10 June and
    // To 5 June becomes 5 to 10 June. Equal dates pass through as a range of one day.
    if (last < first)
        std::swap(first, last);
    addHolidays(first, last);
}
