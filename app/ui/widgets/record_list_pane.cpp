#include "app/ui/widgets/record_list_pane.h"

#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RecordListPaneBase::RecordListPaneBase(QAbstractItemModel *model, const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_proxy(new RecordFilterProxy(this))
    , m_list(new QListView())
    , m_layout(new QHBoxLayout(this))
    , m_detailColumn(new QWidget(this))
    , m_detailLayout(new QVBoxLayout(m_detailColumn))
    , m_back(new QPushButton(u"Back to the list"_s, m_detailColumn))
    , m_divider(dividerLine(this, Qt::Vertical))
    , m_listWidth(options.listWidth)
    , m_backButton(options.backButton)
{
    m_proxy->setSourceModel(model);
    m_list->setObjectName(options.objectName);
    if (options.cards)
        m_list->setProperty("role", u"cards"_s);
    else if (options.tiles)
        m_list->setProperty("role", u"tiles"_s);
    m_list->setModel(m_proxy);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each row is as tall as its own lines (a tile row keeps its measured height per revision, so this stays
    // cheap): a list of one-height rows would cut off a card whose lines wrap. A screen whose delegate
    // draws every row at one height may say so with setUniformItemSizes.
    m_list->setUniformItemSizes(false);
    // Rows are laid out again when the list's width changes (a detail opening beside it), so a row whose
    // lines wrap grows with them rather than being cut off: a top-to-bottom list lays itself out again on a
    // change of width only when it wraps its items' text.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWordWrap(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    if (!options.accessibleName.isEmpty())
        m_list->setAccessibleName(options.accessibleName);
    setDelegate(new TileRowDelegate(m_list));

    m_load = new ScreenLoad(m_list, options.texts, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_load, 1);
    m_layout->addWidget(m_divider);
    m_divider->hide();

    m_back->setObjectName(options.objectName + u"Back"_s);
    m_back->setProperty("variant", u"text"_s);
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, [this] {
        closeDetail();
        Q_EMIT backToList();
    });
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->setSpacing(4);
    m_detailLayout->addWidget(m_back, 0, Qt::AlignLeft);
    m_layout->addWidget(m_detailColumn, 1);
    m_detailColumn->hide();
    fitDetail();
}

RecordListPaneBase::~RecordListPaneBase() = default;

void RecordListPaneBase::setDelegate(QAbstractItemDelegate *delegate)
{
    QAbstractItemDelegate *before = m_list->itemDelegate();
    disconnect(m_list, &QListView::clicked, this, nullptr);
    m_list->setItemDelegate(delegate);
    if (before && before != delegate && before->parent() == m_list)
        before->deleteLater();
    // A tile row reports its own clicks (its buttons apart); any other delegate's rows report the view's.
    if (auto *tiles = qobject_cast<TileRowDelegate *>(delegate)) {
        connect(tiles, &TileRowDelegate::rowClicked, this,
                [this](const QModelIndex &index) { Q_EMIT rowClicked(sourceRow(index)); });
    } else {
        connect(m_list, &QListView::clicked, this,
                [this](const QModelIndex &index) { Q_EMIT rowClicked(sourceRow(index)); });
    }
}

int RecordListPaneBase::sourceRow(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    const QModelIndex source = index.model() == m_proxy ? m_proxy->mapToSource(index) : index;
    return source.isValid() ? source.row() : -1;
}

void RecordListPaneBase::showDetail(QWidget *detail)
{
    if (m_detail == detail)
        return;
    closeDetail();
    if (!detail)
        return;
    m_detail = detail;
    detail->setParent(m_detailColumn);
    m_detailLayout->addWidget(detail, 1);
    detail->show();
    m_detailColumn->show();
    fitDetail();
}

void RecordListPaneBase::setPlaceholder(QWidget *placeholder)
{
    if (m_placeholder == placeholder)
        return;
    delete m_placeholder;
    m_placeholder = placeholder;
    if (placeholder) {
        placeholder->setParent(m_detailColumn);
        m_detailLayout->addWidget(placeholder, 1);
    }
    fitDetail();
}

void RecordListPaneBase::closeDetail()
{
    if (!m_detail)
        return;
    m_detailLayout->removeWidget(m_detail);
    m_detail->hide();
    m_detail->deleteLater();
    m_detail = nullptr;
    fitDetail();
}

void RecordListPaneBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitDetail();
}

void RecordListPaneBase::fitDetail()
{
    const bool compact = ScreenSizeOf::of(this) == ScreenSize::compact;
    const bool alone = m_detail && compact;
    m_load->setVisible(!alone);
    m_back->setVisible(alone && m_backButton);
    // A fixed list beside the detail place on a wide window; the whole width otherwise. Only a list of a
    // fixed width goes by the window's size class: a shared one stays as it was.
    const bool expanded = m_listWidth > 0 && ScreenSizeOf::of(this) == ScreenSize::expanded;
    if (m_listWidth > 0) {
        if (expanded) {
            m_load->setFixedWidth(m_listWidth);
        } else {
            m_load->setMinimumWidth(0);
            m_load->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        m_layout->setStretchFactor(m_load, expanded ? 0 : 1);
    }
    const bool placeholderShown = m_placeholder && expanded && !m_detail;
    if (m_placeholder)
        m_placeholder->setVisible(placeholderShown);
    m_detailColumn->setVisible(m_detail || placeholderShown);
    m_divider->setVisible(expanded && m_detailColumn->isVisibleTo(this) && !alone);
    if (m_detail) {
        // A detail capped to sit beside the list fills the window when it stands alone.
        static const char *const kOwnMaximum = "tavrinDetailMaximumWidth";
        if (!m_detail->property(kOwnMaximum).isValid())
            m_detail->setProperty(kOwnMaximum, m_detail->maximumWidth());
        m_detail->setMaximumWidth(alone ? QWIDGETSIZE_MAX : m_detail->property(kOwnMaximum).toInt());
    }
}
