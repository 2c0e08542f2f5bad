/*
 * Keeps a searchable list of people in step with a live feed and turns a click or key press on a
 * row into a selection change or an opened page. Records flow from the feed through the table
 * model and the filter proxy to the list view, whose delegate asks the widget for each row's
 * second line, tone and selected state while painting. The chosen ids live in the widget, not in
 * the view, so neither a search nor new records change them.
 */
#include "app/ui/widgets/staff_list_widget.h"

#include "app/services/firestore_service/firestore_service.h"
#include "app/services/live/live_sources.h"
#include "app/ui/theme/ink_on.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/record_filter_proxy.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A row takes 64 + 4 = 68 pixels; the gap is split, two above the card and two below, so
// neighbouring cards stand four apart.
constexpr int kStaffRowHeight = 64;
constexpr int kStaffRowGap = 4;
constexpr int kStaffAvatar = 40;

/// One card per person: the avatar in their colour, name and second line, a tick box or a chevron.
class StaffRowDelegate final : public QStyledItemDelegate
{
public:
    StaffRowDelegate(StaffListWidget *owner, QSortFilterProxyModel *proxy, RecordTableModel<EmployeeModel> *model)
        : QStyledItemDelegate(owner)
        , m_owner(owner)
        , m_proxy(proxy)
        , m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The same for each row, which the view's uniform item sizes rely on; a height that
        // depended on the record would break the layout.
        return {240, kStaffRowHeight + kStaffRowGap};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The index belongs to the proxy. Without the mapping, a search that hides rows would
        // paint the wrong person.
        const EmployeeModel &e = m_model->at(m_proxy->mapToSource(index).row());
        const ShellColors c = ShellTheme::current();
        const bool selected = m_owner->selectionMode() && m_owner->isSelected(e.id());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect card = option.rect.adjusted(8, kStaffRowGap / 2, -8, -kStaffRowGap / 2);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        QColor fill = selected ? c.primaryContainer : c.surface;
        if (!selected && (option.state & QStyle::State_MouseOver))
            fill = c.surfaceVariant;
        painter->fillPath(shape, fill);
        painter->setPen(QPen(c.outline, 1));
        painter->drawPath(shape);

        const QRect avatar(card.left() + 12, card.center().y() - kStaffAvatar / 2, kStaffAvatar, kStaffAvatar);
        painter->setPen(Qt::NoPen);
        // The stored number is taken as 32 bits of alpha, red, green and blue; the cast through
        // quint32 keeps just those bits.
        const QColor own = QColor::fromRgba(QRgb(quint32(e.colorValue())));
        painter->setBrush(own);
        painter->drawEllipse(avatar);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        const QString initial = e.name().isEmpty() ? u"?"_s : e.name().left(1);
        paintInkText(painter, avatar, Qt::AlignCenter, initial, inkOn(own, c));

        // The right-hand 40 pixels belong to the tick box or chevron. The text width is kept at 1
        // or more, so a very narrow list still gives a valid rectangle.
        const int trailing = 40;
        const int left = avatar.right() + 14;
        const int width = qMax(1, card.right() - trailing - left);
        const QFontMetrics bm(bold), fm(option.font);
        // Centres the two lines and the 2 pixels between them as one block: heights of 16 and 15
        // make 33, so the name starts 16 above the card's middle.
        const int top = card.center().y() - (bm.height() + fm.height() + 2) / 2;
        painter->setPen(selected ? c.onPrimaryContainer : c.text);
        painter->drawText(QRect(left, top, width, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          bm.elidedText(e.name(), Qt::ElideRight, width));
        const StaffListWidget::SubtitleTone tone = m_owner->subtitleToneFor(e);
        const bool toned = tone != StaffListWidget::SubtitleTone::plain;
        // Bold text is wider, so the second line must be shortened with the metrics of the font it
        // is drawn in.
        const QFontMetrics sm(toned ? bold : option.font);
        painter->setFont(toned ? bold : option.font);
        painter->setPen(tone == StaffListWidget::SubtitleTone::success ? c.success
                        : tone == StaffListWidget::SubtitleTone::error ? c.error
                                                                       : c.subdued);
        painter->drawText(QRect(left, top + bm.height() + 2, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          sm.elidedText(m_owner->subtitleFor(e), Qt::ElideRight, width));

        const QRect end(card.right() - trailing, card.top(), trailing - 8, card.height());
        if (m_owner->selectionMode()) {
            QStyleOptionButton box;
            box.state = QStyle::State_Enabled | (selected ? QStyle::State_On : QStyle::State_Off);
            const int side = 20;
            box.rect = QRect(end.center().x() - side / 2, end.center().y() - side / 2, side, side);
            box.palette = option.palette;
            // An option may come without a widget; the application's style then draws the box.
            QStyle *style = option.widget ? option.widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
        } else {
            painter->setPen(QPen(c.subdued, 2));
            const QPoint mid = end.center();
            painter->drawLine(mid + QPoint(-3, -6), mid + QPoint(3, 0));
            painter->drawLine(mid + QPoint(3, 0), mid + QPoint(-3, 6));
        }
        painter->restore();
    }

private:
    StaffListWidget *m_owner;
    QSortFilterProxyModel *m_proxy;
    RecordTableModel<EmployeeModel> *m_model;
};

} // namespace

EmployeesFeed storeEmployeesFeed()
{
    return [](QObject *owner) { return liveFromStore(FirestoreService::instance().streamEmployees(owner), owner); };
}

// m_selected is filled from m_options, not from the moved-from parameter, so m_options must stay
// declared before it in the class.
StaffListWidget::StaffListWidget(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_selected(m_options.initialSelectedIds)
    , m_search(new QLineEdit(this))
    , m_list(new QListView())
    , m_model(
          new RecordTableModel<EmployeeModel>([](const EmployeeModel &e) { return e.id(); },
                                              {{u"Name"_s, [](const EmployeeModel &e) { return QVariant(e.name()); }},
                                               {u"Role"_s, [](const EmployeeModel &e) { return QVariant(e.role()); }}},
                                              this))
    , m_proxy(new RecordFilterProxy(this))
{
    setObjectName(u"staffListWidget"_s);
    // Must come before subscribe(), which calls the feed without checking it.
    if (!m_options.feed)
        m_options.feed = storeEmployeesFeed();
    m_model->setRoleData(RecordTableRoles::firstCustomRole,
                         [](const EmployeeModel &e) { return QVariant(QString::number(e.colorValue())); });

    m_search->setObjectName(u"staffListSearch"_s);
    m_search->setPlaceholderText(u"Search staff..."_s);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(ShellIcons::icon(u"search"_s, ShellTheme::current().subdued, 18), QLineEdit::LeadingPosition);
    // The name or role, lower-cased, holds the search text as typed (not trimmed).
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Lowered once here and captured, not once per row. "NUR" finds a person whose role is
        // "Nurse"; an empty box removes the predicate, so everyone shows again.
        const QString lowered = text.toLower();
        if (lowered.isEmpty()) {
            m_proxy->setPredicate<EmployeeModel>({});
            return;
        }
        m_proxy->setPredicate<EmployeeModel>([lowered](const EmployeeModel &e) {
            return e.name().toLower().contains(lowered) || e.role().toLower().contains(lowered);
        });
    });

    m_proxy->setSourceModel(m_model);
    m_list->setObjectName(u"staffListView"_s);
    m_list->setProperty("role", u"tiles"_s);
    m_list->setModel(m_proxy);
    m_list->setItemDelegate(new StaffRowDelegate(this, m_proxy, m_model));
    m_list->setFrameShape(QFrame::NoFrame);
    // The view's own selection is off because the widget keeps the chosen ids and the delegate
    // draws them; the current row still exists for the keyboard.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(u"Staff"_s);
    connect(m_list, &QListView::clicked, this, &StaffListWidget::activate);
    m_list->installEventFilter(this); // Return, Enter and Space act on the current row, as a tap does

    m_load = new ScreenLoad(m_list, {.emptyIcon = u"people"_s}, this);
    m_load->setRetry([this] { subscribe(); });

    auto *column = new QVBoxLayout();
    column->setContentsMargins(m_options.selectionMode ? 0 : 16, 8, m_options.selectionMode ? 0 : 16, 8);
    column->setSpacing(8);
    column->addWidget(m_search);
    column->addWidget(m_load, 1);
    setLayout(column);
    // Comes last because it needs m_load and the model, and the feed may already hold a value or a
    // failure.
    subscribe();
}

StaffListWidget::~StaffListWidget() = default;

void StaffListWidget::subscribe()
{
    // Runs again on each retry. Deleting the old live value also drops its connections, so it
    // can't report into the list any more; on the first call the pointer is null and the delete
    // does nothing.
    delete m_live;
    m_live = m_options.feed(this);
    // A list that matches nobody is still the list (no message): the content page shows even when empty.
    m_load->follow<QList<EmployeeModel>>(m_live, [this](const QList<EmployeeModel> &staff) {
        m_model->setRecords(staff);
        return true;
    });
    connect(m_live, &LiveValueSignals::failed, this,
            [this](const QString &error) { m_load->errorPage()->setMessage(u"Error: "_s + error); });
    // A feed that failed before the connection above was made has already sent its signal, so its
    // error is picked up here.
    if (m_live->hasFailed())
        m_load->errorPage()->setMessage(u"Error: "_s + m_live->error());
}

void StaffListWidget::setSubtitleBuilder(std::function<QString(const EmployeeModel &)> builder)
{
    // The delegate asks for the second line as it paints, so a repaint is enough and the model
    // needn't change.
    m_options.subtitleBuilder = std::move(builder);
    m_list->viewport()->update();
}

QString StaffListWidget::subtitleFor(const EmployeeModel &employee) const
{
    return m_options.subtitleBuilder ? m_options.subtitleBuilder(employee) : employee.role();
}

StaffListWidget::SubtitleTone StaffListWidget::subtitleToneFor(const EmployeeModel &employee) const
{
    return m_options.subtitleTone ? m_options.subtitleTone(employee) : SubtitleTone::plain;
}

QStringList StaffListWidget::shownIds() const
{
    QStringList ids;
    // Counts the proxy's rows, so people hidden by the search are left out.
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        ids << m_proxy->index(row, 0).data(RecordTableRoles::idRole).toString();
    return ids;
}

void StaffListWidget::activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // A copy, so the record stays valid for the callbacks below even if they lead to the model's
    // records being replaced.
    const EmployeeModel employee = m_model->at(m_proxy->mapToSource(index).row());
    if (m_options.selectionMode) {
        toggle(employee.id());
        return;
    }
    // When both are set, onOpen wins and detailBuilder is not called.
    if (m_options.onOpen) {
        m_options.onOpen(employee);
        return;
    }
    if (!m_options.detailBuilder)
        return;
    if (QWidget *page = m_options.detailBuilder(employee)) {
        // The Qt::Window flag keeps the page a top-level window although it has a parent, and that
        // parent deletes it if it is still open. setParent also hides a widget, so show() has to
        // come afterwards.
        page->setParent(window(), Qt::Window);
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->resize(window()->size());
        page->show();
    }
}

bool StaffListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A handled key stops here, so the view doesn't act on it too; without a current row the
        // key goes on as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            && m_list->currentIndex().isValid()) {
            activate(m_list->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StaffListWidget::toggle(const QString &id)
{
    // removeOne reports whether the id was there, so one call both tests and removes. With a, b
    // chosen, toggling a leaves b; toggling it again gives b, a.
    if (!m_selected.removeOne(id))
        m_selected.append(id);
    // The model knows nothing of the selection, so the view has to be told to repaint. The owner
    // is called last and sees the finished list.
    m_list->viewport()->update();
    if (m_options.onSelectionChanged)
        m_options.onSelectionChanged(m_selected);
}
