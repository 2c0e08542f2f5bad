/*
 * Provides the dashboard's count tile and its card. A card keeps its list, line, caveat, spinner
 * and error pages in one body and shows one at a time through showPage. setRows fills a model that
 * the row delegate paints, and a click or activation comes out later as rowChosen with the row's
 * navigation target.
 */
#include "app/ui/screens/overview/dashboard_widgets.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int dashRowHeight = 56;
constexpr int dashRowPadH = 12;
constexpr int dashRowChevron = 20;
/// Rows shown before the card's list scrolls on its own.
constexpr int dashRowsShown = 8;
// The model has a single column, so the subtitle travels under its own role beside the title's
// display text.
constexpr int dashSubtitleRole = RecordTableRoles::firstCustomRole;

/// A compact list entry: the title, the subtitle under it, a chevron at the end.
class DashboardRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Has to stay the same for every row: the list uses uniform item sizes, and setRows multiplies
    // this height to size the list.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {200, dashRowHeight}; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ShellColors c = ShellTheme::current();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            QColor hover = c.text;
            hover.setAlphaF(0.05f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(hover);
            painter->drawRoundedRect(option.rect.adjusted(0, 1, 0, -1), 10, 10);
        }
        // Reserves room for the chevron: a row 300 wide gives 12 on the left and 12 * 2 + 20 = 44
        // on the right, leaving 244 for text. The height of 56 less 16 leaves 40, so each text
        // line gets 20.
        const QRect text = option.rect.adjusted(dashRowPadH, 8, -(dashRowPadH * 2 + dashRowChevron), -8);
        QFont titleFont = option.font;
        titleFont.setWeight(QFont::DemiBold);
        QFont subFont = option.font;
        subFont.setPointSizeF(option.font.pointSizeF() * 0.9);
        const int half = text.height() / 2;
        painter->setFont(titleFont);
        painter->setPen(c.text);
        const QString title = index.data(Qt::DisplayRole).toString();
        painter->drawText(QRect(text.left(), text.top(), text.width(), half), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, text.width()));
        painter->setFont(subFont);
        painter->setPen(c.subdued);
        const QString subtitle = index.data(dashSubtitleRole).toString();
        painter->drawText(QRect(text.left(), text.top() + half, text.width(), text.height() - half),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(subFont).elidedText(subtitle, Qt::ElideRight, text.width()));
        // The pixmap is requested for the device's pixel ratio and drawn into a rectangle in
        // logical pixels, which keeps it sharp on scaled displays.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap chevron = ShellIcons::pixmap(u"chevron_right"_s, c.subdued, dashRowChevron, dpr);
        painter->drawPixmap(QRect(option.rect.right() - dashRowPadH - dashRowChevron,
                                  option.rect.center().y() - dashRowChevron / 2, dashRowChevron, dashRowChevron),
                            chevron);
        painter->restore();
    }
};

} // namespace

// The button has no text of its own; its content is a layout of labels. The second line stays
// hidden until setValues supplies one.
DashboardStatTile::DashboardStatTile(const QString &icon, QWidget *parent)
    : QPushButton(parent)
    , m_number(new QLabel())
    , m_label(new QLabel())
    , m_secondary(new QLabel())
{
    setProperty("role", u"statTile"_s);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(132);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(4);
    auto *top = new QHBoxLayout();
    top->addWidget(new ShellIconLabel(icon, &ShellColors::primary, 28));
    top->addStretch(1);
    top->addWidget(new ShellIconLabel(u"chevron_right"_s, &ShellColors::subdued, 20));
    layout->addLayout(top);
    m_number->setProperty("role", u"statNumber"_s);
    m_label->setProperty("role", u"semibold"_s);
    m_secondary->setProperty("role", u"subdued"_s);
    for (QLabel *label : {m_number, m_label, m_secondary}) {
        // Plain text shows characters such as < literally instead of reading them as markup.
        label->setTextFormat(Qt::PlainText);
        // Lets presses on the text pass through to the button, so the whole tile is clickable.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    m_secondary->hide();
}

void DashboardStatTile::setValues(int number, const QString &label, const QString &secondary)
{
    m_number->setText(QString::number(number));
    m_label->setText(label);
    m_secondary->setText(secondary);
    m_secondary->setVisible(!secondary.isEmpty());
    // A screen reader would otherwise find a button without text, so the number and label are
    // joined into its name.
    setAccessibleName(QString::number(number) + u' ' + label);
}

QString DashboardStatTile::numberText() const
{
    return m_number->text();
}
QString DashboardStatTile::labelText() const
{
    return m_label->text();
}
QString DashboardStatTile::secondaryText() const
{
    // Asks for the label's own hidden flag. isVisible would also be false whenever a parent is not
    // shown, which would lose the text of a tile in a closed window.
    return m_secondary->isHidden() ? QString() : m_secondary->text();
}

DashboardCard::DashboardCard(const QString &icon, const QString &title, QWidget *parent)
    : QFrame(parent)
    , m_title(new QLabel(title))
    , m_body(new QWidget())
    , m_list(new QListView())
    , m_model(new RecordTableModel<DashboardRow>(
          [](const DashboardRow &r) { return r.key; },
          {{u"Title"_s, [](const DashboardRow &r) { return QVariant(r.title); }}}, this))
    , m_line(new QLabel())
    , m_caveat(new QWidget())
    , m_caveatText(new QLabel())
    , m_busy(new QWidget())
    , m_error(new ErrorRetryView(
          QString(),
          [this] {
              // Looks up m_retry at the moment of the click, so the one error page serves
              // whichever callback showError stored last.
              if (m_retry)
                  m_retry();
          },
          nullptr, 8))
{
    setProperty("role", u"card"_s);
    m_model->setRoleData(dashSubtitleRole, [](const DashboardRow &r) { return QVariant(r.subtitle); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    auto *head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(new ShellIconLabel(icon, &ShellColors::primary, 22));
    m_title->setProperty("role", u"bold"_s);
    m_title->setTextFormat(Qt::PlainText);
    head->addWidget(m_title, 1);
    layout->addLayout(head);

    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is also made its parent.
    m_list->setItemDelegate(new DashboardRowDelegate(m_list));
    m_list->setProperty("role", u"tiles"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setUniformItemSizes(true);
    // Without tracking, the list would get no move events while no button is held, and the
    // delegate's hover wash would not follow the pointer.
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->setAccessibleName(title);
    // A tap may replace the whole screen: never navigate inside the list's own event handler.
    const auto choose = [this](const QModelIndex &index) {
        if (!index.isValid() || index.row() >= m_rows.size())
            return;
        // Where a style activates on a single click, one click sends both signals: one navigation.
        if (m_choicePending)
            return;
        m_choicePending = true;
        // The target is copied now, so rows replaced before the timer fires cannot redirect the
        // choice. The timer is bound to the card and is dropped if the card is destroyed first.
        const DashboardNavigation target = m_rows.at(index.row()).target;
        QTimer::singleShot(0, this, [this, target] {
            // Cleared before the signal, because a receiver may destroy this card.
            m_choicePending = false;
            Q_EMIT rowChosen(target);
        });
    };
    connect(m_list, &QListView::clicked, this, choose);
    connect(m_list, &QListView::activated, this, choose);

    m_line->setProperty("role", u"subdued"_s);
    m_line->setTextFormat(Qt::PlainText);
    m_line->setWordWrap(true);
    m_line->setContentsMargins(4, 4, 4, 4);

    auto *caveat = new QHBoxLayout(m_caveat);
    caveat->setContentsMargins(4, 4, 4, 4);
    caveat->addWidget(new ShellIconLabel(u"cloud_off"_s, &ShellColors::warning, 20), 0, Qt::AlignTop);
    m_caveatText->setTextFormat(Qt::PlainText);
    m_caveatText->setWordWrap(true);
    m_caveatText->setProperty("role", u"subdued"_s);
    caveat->addWidget(m_caveatText, 1);

    auto *busy = new QHBoxLayout(m_busy);
    auto *spinner = new BusySpinner(m_busy, 28);
    spinner->setColor(ShellTheme::current().primary);
    busy->addStretch(1);
    busy->addWidget(spinner);
    busy->addStretch(1);
    m_busy->setMinimumHeight(64);

    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    for (QWidget *page : pages())
        body->addWidget(page);
    layout->addWidget(m_body);
    // Comes after the pages have joined the body: showing a widget without a parent would open it
    // as a separate window.
    showBusy();
}

DashboardCard::~DashboardCard() = default;

// Used both to fill the body and to switch pages, so a page missing here would be neither laid out
// nor hidden.
QList<QWidget *> DashboardCard::pages() const
{
    return {m_list, m_line, m_caveat, m_busy, m_error};
}

// Records the state and leaves just the given page visible. lineText relies on that state to know
// which label is speaking.
void DashboardCard::showPage(State state, QWidget *page)
{
    m_state = state;
    for (QWidget *other : pages())
        other->setVisible(other == page);
}

void DashboardCard::setRows(const QList<DashboardRow> &rows, const QString &emptyText)
{
    // Kept in the same order as the model's records, because a chosen index is looked up in
    // m_rows.
    m_rows = rows;
    m_model->setRecords(rows);
    if (rows.isEmpty()) {
        m_line->setText(emptyText);
        showPage(State::line, m_line);
        return;
    }
    // Three rows give 3 * 56 + 2 = 170 pixels. Twenty are capped at eight, which gives 450, and
    // the list scrolls for the rest.
    const int shown = int(qMin<qsizetype>(rows.size(), dashRowsShown));
    m_list->setFixedHeight(shown * dashRowHeight + 2);
    showPage(State::rows, m_list);
}

void DashboardCard::showLine(const QString &text)
{
    // Emptied along with the model, so no row from the previous state can still be chosen.
    m_rows.clear();
    m_model->setRecords({});
    m_line->setText(text);
    showPage(State::line, m_line);
}

void DashboardCard::showCaveat(const QString &text)
{
    m_rows.clear();
    m_model->setRecords({});
    m_caveatText->setText(text);
    showPage(State::caveat, m_caveat);
}

// Changes only the page. The old rows stay in the model, hidden, until the next setRows, showLine
// or showCaveat.
void DashboardCard::showBusy()
{
    showPage(State::busy, m_busy);
}

void DashboardCard::showError(const QString &message, std::function<void()> retry)
{
    // Replaces the callback of any earlier error before the page with the button appears.
    m_retry = std::move(retry);
    m_error->setMessage(message);
    showPage(State::error, m_error);
}

QString DashboardCard::title() const
{
    return m_title->text();
}

void DashboardCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

// Returns text for the line and caveat states only. Rows, busy and error give an empty string,
// even if a label still holds text from before.
QString DashboardCard::lineText() const
{
    switch (m_state) {
    case State::line:
        return m_line->text();
    case State::caveat:
        return m_caveatText->text();
    default:
        return {};
    }
}
