/*
 * Lists scheduler warnings as painted rows and reports the slot of a tapped one. The constructor
 * flattens each warning into an item with a title, a subtitle and a slot id; the delegate measures
 * and paints from those values, and the click handler reads the same slot id. A non-empty slot id
 * is what makes a row tappable, in the painting as well as in the handler. The dialog closes
 * before slotChosen is emitted, and show() opens it without blocking its caller.
 */
#include "app/ui/screens/rota/auto_fill_warnings_dialog.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int warnPad = 8;
constexpr int warnIcon = 20;

// A red warning icon, the worker as title, the slot and message below, a locate icon for a slot row.
class AutoFillWarningDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString subtitle = index.data(AutoFillWarningsDialog::SubtitleRole).toString();
        // The row is as wide as the list's viewport (the option's rect is not laid out yet here).
        const auto *view = qobject_cast<const QAbstractItemView *>(parent());
        const int rowWidth = view ? view->viewport()->width() : option.rect.width();
        // Room is kept for an icon and its padding on both sides: 2 * (8 + 20 + 8) = 72, so a
        // viewport of 520 leaves 448 for the text. A row without a locate icon is painted with
        // wider text, so it may get more height than it needs. The floor of 120 keeps the wrapping
        // sensible while the view is still very narrow.
        const int width = std::max(120, rowWidth - 2 * (warnPad + warnIcon + warnPad));
        QFont small = option.font;
        // paint() uses the same factor; if the two differed, the measured height would no longer
        // suit the text drawn.
        small.setPointSizeF(option.font.pointSizeF() * 0.9);
        // The 10000 is only headroom for wrapping; the height the text really takes is what
        // counts.
        const int body =
            QFontMetrics(small).boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, subtitle).height();
        return {rowWidth, QFontMetrics(option.font).height() + body + 2 * warnPad};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ShellColors c = ShellTheme::current();
        const bool locatable = !index.data(AutoFillWarningsDialog::SlotIdRole).toString().isEmpty();
        painter->save();
        // The hover fill appears only on rows that answer a tap.
        if (locatable && (option.state & QStyle::State_MouseOver))
            painter->fillRect(option.rect, c.surfaceVariant);
        const QRect r = option.rect.adjusted(warnPad, warnPad, -warnPad, -warnPad);
        // The pixmap is requested at the device's pixel ratio, so it stays sharp on scaled
        // displays.
        painter->drawPixmap(
            r.left(), r.top(),
            ShellIcons::pixmap(u"warning"_s, c.error, warnIcon, painter->device()->devicePixelRatioF()));
        const int left = r.left() + warnIcon + warnPad;
        // With a locate icon the text stops 28 pixels short of the edge; without one it runs to
        // the edge.
        const int right = locatable ? r.right() - warnIcon - warnPad : r.right();
        QFont bold = option.font;
        bold.setWeight(QFont::DemiBold);
        const int titleHeight = QFontMetrics(bold).height();
        painter->setFont(bold);
        painter->setPen(c.text);
        painter->drawText(QRect(left, r.top(), right - left, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        QFont small = option.font;
        small.setPointSizeF(option.font.pointSizeF() * 0.9);
        painter->setFont(small);
        painter->setPen(c.subdued);
        painter->drawText(QRect(left, r.top() + titleHeight, right - left, r.height() - titleHeight), Qt::TextWordWrap,
                          index.data(AutoFillWarningsDialog::SubtitleRole).toString());
        if (locatable)
            painter->drawPixmap(
                r.right() - warnIcon, r.center().y() - warnIcon / 2,
                ShellIcons::pixmap(u"my_location"_s, c.primary, warnIcon, painter->device()->devicePixelRatioF()));
        painter->restore();
    }
};

} // namespace

AutoFillWarningsDialog::AutoFillWarningsDialog(const QList<SchedulerWarning> &warnings, const SlotLabel &slotLabel,
                                               QWidget *parent)
    : QDialog(parent)
    , m_list(new QListView(this))
    , m_model(new QStandardItemModel(this))
{
    setObjectName(u"autoFillWarningsDialog"_s);
    setWindowTitle(u"Some Slots Could Not Be Filled"_s);
    setMinimumWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    auto *title = new QLabel(u"Some Slots Could Not Be Filled"_s, this);
    title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(title);
    auto *hint = new QLabel(u"Tap a slot to highlight it in the grid."_s, this);
    hint->setProperty("role", u"note"_s);
    layout->addWidget(hint);

    for (const SchedulerWarning &w : warnings) {
        auto *item = new QStandardItem(w.staffName);
        item->setEditable(false);
        // A warning with a slot gets two parts, the label and then the message on a new line; one
        // without a slot shows the message alone. When no label function is given, the raw slot id
        // stands in for the label.
        item->setData(w.slotId.isEmpty() ? w.message : (slotLabel ? slotLabel(w.slotId) : w.slotId) + u'\n' + w.message,
                      SubtitleRole);
        item->setData(w.slotId, SlotIdRole);
        m_model->appendRow(item);
    }
    m_list->setObjectName(u"autoFillWarningsList"_s);
    m_list->setProperty("role", u"previewRows"_s);
    m_list->setModel(m_model);
    // The list must be the delegate's parent, because sizeHint() casts parent() to a view to learn
    // the row width.
    m_list->setItemDelegate(new AutoFillWarningDelegate(m_list));
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMinimumHeight(320);
    m_list->setResizeMode(QListView::Adjust); // rows wrap to the width they get
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"autoFillWarningsOk"_s);
    ok->setProperty("variant", u"text"_s);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The id is copied out before the dialog closes, so the signal does not depend on the
        // model index afterwards.
        const QString slotId = index.data(SlotIdRole).toString();
        if (slotId.isEmpty())
            return;
        accept();
        Q_EMIT slotChosen(slotId);
    });
}

namespace AutoFillWarnings {

AutoFillWarningsDialog *show(QWidget *screen, const QList<SchedulerWarning> &warnings,
                             const AutoFillWarningsDialog::SlotLabel &slotLabel,
                             std::function<void(const QString &slotId)> onSlotChosen)
{
    // The parent is the top-level window of the screen, so screen must not be null.
    auto *dialog = new AutoFillWarningsDialog(warnings, slotLabel, screen->window());
    // The dialog deletes itself once closed, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With screen as the context object, the callback is dropped if the screen is destroyed first.
    QObject::connect(dialog, &AutoFillWarningsDialog::slotChosen, screen, std::move(onSlotChosen));
    dialog->open();
    return dialog;
}

} // namespace AutoFillWarnings
