/*
 * Shows staff as cards, in a vertical list or a horizontal strip, and lets active staff be dragged
 * out of it. setStaff fills a private model, and a delegate paints straight from that model's
 * list, using the row number as the link between them. One test, isInactive, decides whether a
 * card is greyed, can be dragged and answers a double-click. A drag carries the staff id under the
 * grid's MIME type, so whatever accepts it works from the id alone.
 */
#include "app/ui/screens/rota/rota_staff_list.h"

#include "app/models/employee_model.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/ink_on.h"
#include "app/ui/theme/shell_theme.h"

#include <QAbstractListModel>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

// Holds its own copy of the staff and the day they are judged by; row n is staff[n], with no
// sorting or filtering.
class RotaStaffList::Model final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    QList<EmployeeModel> staff;
    QDate today;

    // The list and the day change inside one reset, so the view drops its old indexes and
    // selection. Pointers from staffAt do not survive this call.
    void reset(const QList<EmployeeModel> &list, const QDate &day)
    {
        beginResetModel();
        staff = list;
        today = day;
        endResetModel();
    }
    // A valid parent has no rows, because the list is flat.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(staff.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= staff.size())
            return {};
        const EmployeeModel &e = staff[index.row()];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return e.name();
        if (role == Qt::UserRole)
            return e.id();
        return {};
    }
    // Inactive staff stay enabled but can be neither selected nor dragged, so the view starts no
    // drag on them.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        if (index.isValid() && index.row() < staff.size() && !RotaStaffList::isInactive(staff[index.row()], today))
            f |= Qt::ItemIsDragEnabled | Qt::ItemIsSelectable;
        return f;
    }
};

namespace {
constexpr int rotaCardHeight = 52;

// Shared by the list and the drag image. Opacity is left to the caller's painter, and the layout
// follows the rectangle given.
void rotaPaintStaffCard(QPainter *painter, const QRect &rect, const EmployeeModel &e, bool inactive, const QFont &base,
                        const QPalette &pal)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const ShellColors theme = ShellTheme::current();
    // The stored number is read as 32 ARGB bits, alpha included; inactive staff lose their own
    // colour.
    const QColor own = inactive ? theme.inactiveFill : QColor::fromRgba(QRgb(quint32(e.colorValue())));
    // The card is the text's box: a mid tone that neither ink reads on is shaded until one does.
    const InkOn inkChoice = inkOn(own, theme);
    const QColor fill = inkChoice.box.isValid() ? inkChoice.box : own;
    painter->setPen(QPen(theme.hairline, 1));
    painter->setBrush(fill);
    // The half-pixel inset puts the 1 px outline on whole pixels inside the rectangle, so it is
    // neither blurred nor clipped.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QRect inner = rect.adjusted(10, 8, -10, -8);
    const QPoint centre(inner.left() + 12, inner.center().y());
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme.inkOnStrong);
    painter->drawEllipse(centre, 12, 12);
    QFont initialFont = base;
    initialFont.setPixelSize(10);
    painter->setFont(initialFont);
    painter->setPen(theme.inkOnLight);
    painter->drawText(QRect(centre.x() - 12, centre.y() - 12, 24, 24), Qt::AlignCenter,
                      RotaStaffList::initialOf(e.name()));
    const QColor ink = inkChoice.ink;
    QColor muted = ink;
    muted.setAlphaF(0.7f);
    const int textLeft = inner.left() + 24 + 8;
    // Active cards keep 20 px free for the 16 px drag handle and a gap. On a 240 px card at x 0,
    // inner runs from 10 to 229, so text spans 42 to 209 and the handle starts at 213.
    const int textRight = inner.right() - (inactive ? 0 : 20);
    QFont nameFont = base;
    nameFont.setPixelSize(12);
    nameFont.setBold(true);
    nameFont.setStrikeOut(inactive);
    const QFontMetrics nm(nameFont);
    painter->setFont(nameFont);
    painter->setPen(ink);
    const QRect nameRect(textLeft, inner.top(), textRight - textLeft, inner.height() / 2);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignBottom,
                      nm.elidedText(e.name(), Qt::ElideRight, nameRect.width()));
    QFont subFont = base;
    subFont.setPixelSize(10);
    const QFontMetrics sm(subFont);
    painter->setFont(subFont);
    painter->setPen(muted);
    const QRect subRect(textLeft, inner.top() + inner.height() / 2, textRight - textLeft, inner.height() / 2);
    painter->drawText(subRect, Qt::AlignLeft | Qt::AlignTop,
                      sm.elidedText(RotaStaffList::subtitleOf(e), Qt::ElideRight, subRect.width()));
    if (!inactive) {
        QColor faint = ink;
        faint.setAlphaF(0.4f);
        painter->drawPixmap(QPoint(inner.right() - 16, inner.center().y() - 8),
                            ShellIcons::pixmap(u"drag_indicator"_s, faint, 16, painter->device()->devicePixelRatioF()));
    }
    Q_UNUSED(pal)
    painter->restore();
}
} // namespace

class RotaStaffList::Delegate final : public QStyledItemDelegate
{
public:
    Delegate(RotaStaffList::Model *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}
    bool strip = false;
    // Row shown faded while its drag runs; -1 for none.
    int draggingRow = -1;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() >= m_model->staff.size())
            return;
        const EmployeeModel &e = m_model->staff[index.row()];
        // A strip item of 168 x 64 gives a 160 x 56 card with 4 px around it; a list item 62 high
        // gives a 52 high card with a 10 px gap below.
        const QRect card = strip ? option.rect.adjusted(4, 4, -4, -4) : option.rect.adjusted(0, 0, 0, -10);
        // The card being dragged stays in its place, faded.
        painter->save();
        painter->setOpacity(index.row() == draggingRow ? 0.4 : 1.0);
        rotaPaintStaffCard(painter, card, e, RotaStaffList::isInactive(e, m_model->today), option.font, option.palette);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return strip ? QSize(168, 64) : QSize(240, rotaCardHeight + 10);
    }

private:
    RotaStaffList::Model *m_model;
};

RotaStaffList::RotaStaffList(QWidget *parent)
    : QListView(parent)
    , m_model(new Model(this))
    , m_delegate(new Delegate(m_model, this))
{
    setObjectName(u"rotaStaffList"_s);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    setContentsMargins(12, 12, 12, 12);
    setViewportMargins(12, 12, 12, 12);
}

RotaStaffList::~RotaStaffList() = default;

void RotaStaffList::setStaff(const QList<EmployeeModel> &staff, const QDate &today)
{
    // Kept equal to the model's day, so dragging and double-clicking judge staff as the painting
    // does.
    m_today = today;
    m_model->reset(staff, today);
}

void RotaStaffList::setStrip(bool strip)
{
    m_delegate->strip = strip;
    setFlow(strip ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setViewportMargins(strip ? 8 : 12, strip ? 0 : 12, strip ? 8 : 12, strip ? 0 : 12);
    // Item sizes come from the delegate's flag, which the view cannot see change, so it must lay
    // out again.
    doItemsLayout();
}

// Either test is enough. Someone whose end date is today is still active and becomes inactive
// tomorrow; no end date leaves it to the contract status, compared without regard to case.
bool RotaStaffList::isInactive(const EmployeeModel &staff, const QDate &today)
{
    if (staff.serviceEndDate() && staff.serviceEndDate()->date() < today)
        return true;
    return staff.contractStatus().toLower() == u"expired"_s;
}

QString RotaStaffList::initialOf(const QString &name)
{
    return name.isEmpty() ? u"?"_s : name.left(1);
}

// Role "Carer" with groups "A" and "B" gives "Carer • A, B"; without groups, the role alone.
QString RotaStaffList::subtitleOf(const EmployeeModel &staff)
{
    QString text = staff.role();
    if (!staff.assignedGroups().isEmpty())
        text += u" • "_s + staff.assignedGroups().join(u", "_s);
    return text;
}

// Null for a row out of range, including the -1 of an invalid index, so callers can pass
// index.row() unchecked. The pointer is into the model's list.
const EmployeeModel *RotaStaffList::staffAt(int row) const
{
    return row >= 0 && row < m_model->staff.size() ? &m_model->staff[row] : nullptr;
}

// Null when there is nobody at the row or they are inactive; otherwise the caller owns the result.
QMimeData *RotaStaffList::dragDataFor(int row) const
{
    const EmployeeModel *e = staffAt(row);
    if (!e || isInactive(*e, m_today))
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(RotaGridView::staffMimeType(), e->id().toUtf8());
    mime->setText(e->name());
    return mime;
}

void RotaStaffList::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex();
    QMimeData *mime = dragDataFor(index.row());
    if (!mime)
        return;
    const EmployeeModel &e = *staffAt(index.row());
    // The image under the pointer: the card at 90 % opacity, 240 wide.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels but painted in logical ones: at ratio 2 the pixmap is 480 x 104 and
    // the card is still drawn as 240 x 52.
    QPixmap image(QSize(240, rotaCardHeight) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the drag.
        QPainter painter(&image);
        painter.setOpacity(0.9);
        rotaPaintStaffCard(&painter, QRect(0, 0, 240, rotaCardHeight), e, false, font(), palette());
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(image);
    const QRect rect = visualRect(index);
    const QPoint grab = viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft();
    // The item can be larger than the image, so the grab point is kept inside it: 60 px down a 64
    // px strip item becomes 51.
    drag->setHotSpot(QPoint(std::clamp(grab.x(), 0, 239), std::clamp(grab.y(), 0, rotaCardHeight - 1)));
    m_delegate->draggingRow = index.row();
    viewport()->update();
    // Blocks until the drop or cancel, so the row is faded just before it and restored just after.
    drag->exec(Qt::CopyAction);
    m_delegate->draggingRow = -1;
    viewport()->update();
}

void RotaStaffList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (const EmployeeModel *e = staffAt(index.row()); e && !isInactive(*e, m_today))
        Q_EMIT staffActivated(e->id());
    QListView::mouseDoubleClickEvent(event);
}
