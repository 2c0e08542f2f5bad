/*
 * Wraps a single-line or multi-line text box and, when a lookup client is at hand, shows a list of
 * address suggestions under it. Edits by the user go through onEdited to the controller, whose
 * changed signal makes showState rebuild the rows, the busy bar and the notice. A click on a row
 * runs pick, a coroutine that fills the box and waits for the place's details. Two flags tie this
 * together: m_settingText marks text put in by code, and m_selecting keeps the lookup session open
 * while focus moves during a pick.
 */
#include "app/ui/widgets/address_autocomplete_field.h"

#include "app/services/places_autocomplete_service/address_autocomplete_controller.h"
#include "app/services/places_autocomplete_service/places_autocomplete_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAddressSecondaryRole = Qt::UserRole + 1;
// Holds the row's position in the controller's suggestion list, which the click handler uses to
// find the suggestion again.
constexpr int kAddressIndexRole = Qt::UserRole + 2;
constexpr int kAddressRowHeight = 44;
constexpr int kAddressPin = 18;

/// One suggestion row: the pin, the main text and, under it, the secondary text, each cut to one line.
class AddressSuggestionDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {200, kAddressRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ShellColors c = ShellTheme::current();
        // The view uses one painter for its rows, so the pen and font set below are undone by the
        // restore at the end.
        painter->save();
        const QRect r = option.rect;
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            painter->fillRect(r, c.surfaceVariant);
        // The divider is drawn at the top of each row but the first, so none appears along the
        // list's upper edge.
        if (index.row() > 0) {
            painter->setPen(c.outline);
            painter->drawLine(r.topLeft(), r.topRight());
        }
        const QPixmap pin =
            ShellIcons::pixmap(u"place"_s, c.subdued, kAddressPin, painter->device()->devicePixelRatioF());
        painter->drawPixmap(r.left() + 12, r.center().y() - kAddressPin / 2, pin);
        // Text starts after a 12 pixel margin, the 18 pixel pin and a 12 pixel gap: 42 pixels in.
        // A row 300 wide starting at 0 has its right edge at 299, which leaves 299 - 12 - 42 = 245
        // for the text. The floor of 1 keeps the width positive in a very narrow list.
        const int left = r.left() + 12 + kAddressPin + 12;
        const int width = qMax(1, r.right() - 12 - left);
        const QString main = index.data(Qt::DisplayRole).toString();
        const QString secondary = index.data(kAddressSecondaryRole).toString();
        QFont titleFont = option.font;
        QFont subFont = option.font;
        subFont.setPointSizeF(option.font.pointSizeF() * 0.85);
        const QFontMetrics tm(titleFont), sm(subFont);
        // The one or two lines are centred as a block. With font heights of 16 and 14 the total is
        // 16 + 14 + 2 = 32, so the main text starts (44 - 32) / 2 = 6 below the row's top and the
        // secondary text at 24. Without secondary text the main line is centred alone.
        const int total = tm.height() + (secondary.isEmpty() ? 0 : sm.height() + 2);
        int y = r.top() + (r.height() - total) / 2;
        painter->setFont(titleFont);
        painter->setPen(c.text);
        painter->drawText(QRect(left, y, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          tm.elidedText(main, Qt::ElideRight, width));
        if (!secondary.isEmpty()) {
            y += tm.height() + 2;
            painter->setFont(subFont);
            painter->setPen(c.subdued);
            painter->drawText(QRect(left, y, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              sm.elidedText(secondary, Qt::ElideRight, width));
        }
        painter->restore();
    }
};

} // namespace

AddressAutocompleteField::AddressAutocompleteField(const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_maxLength(options.maxLength)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // Exactly one of m_line and m_box is created, and the other stays null; editor(), text() and
    // setText() rely on this to tell the two forms apart.
    if (options.maxLines < 2) {
        m_line = new QLineEdit(options.initialValue, this);
        if (options.maxLength > 0)
            m_line->setMaxLength(options.maxLength);
        m_line->setPlaceholderText(options.placeholder);
        connect(m_line, &QLineEdit::textEdited, this, &AddressAutocompleteField::onEdited);
        // The keyboard's action key moves on to the next field.
        connect(m_line, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    } else {
        m_box = new QPlainTextEdit(this);
        m_box->setPlainText(options.initialValue);
        m_box->setPlaceholderText(options.placeholder);
        m_box->setTabChangesFocus(true);
        const int lineHeight = m_box->fontMetrics().lineSpacing();
        // Height for the requested lines plus 18 pixels of allowance: two lines at a spacing of 16
        // give 50. Longer text scrolls inside the box.
        m_box->setFixedHeight(lineHeight * options.maxLines + 18);
        // QPlainTextEdit reports changes made by code as well as by the user, so m_settingText
        // filters out the former. QLineEdit needs no such guard, as its textEdited signal is not
        // sent for setText.
        connect(m_box, &QPlainTextEdit::textChanged, this, [this] {
            if (m_settingText)
                return;
            QString text = m_box->toPlainText();
            // The plain text edit has no length limit of its own, so excess is cut after the
            // change: with a limit of 500, a paste that makes 510 characters loses the last 10.
            // The flag stops setPlainText from re-entering this handler, and the cursor is moved
            // because setPlainText puts it back at the start.
            if (m_maxLength > 0 && text.size() > m_maxLength) {
                text.truncate(m_maxLength);
                m_settingText = true;
                m_box->setPlainText(text);
                m_box->moveCursor(QTextCursor::End);
                m_settingText = false;
            }
            onEdited(text);
        });
    }
    QWidget *box = editor();
    box->setObjectName(options.name);
    box->installEventFilter(this);
    layout->addWidget(box);

    // A client given in the options takes precedence over the configured one, and noLookup
    // overrides both.
    std::shared_ptr<GooglePlacesApi> api = options.api;
    if (!api && !options.noLookup)
        api = PlacesAutocompleteService::instance().makeApi();
    // Leaving here keeps m_autocomplete, m_list and the other lookup widgets null, which is why
    // later methods test them before use.
    if (!api || options.noLookup)
        return;

    m_autocomplete = new AddressAutocompleteController(std::move(api), this);
    connect(m_autocomplete, &AddressAutocompleteController::changed, this, &AddressAutocompleteField::showState);

    m_unavailable =
        new QLabel(u"Address suggestions aren't available right now — you can still type the address."_s, this);
    m_unavailable->setObjectName(options.name + u"Unavailable"_s);
    m_unavailable->setProperty("role", u"note"_s);
    m_unavailable->setTextFormat(Qt::PlainText);
    m_unavailable->setWordWrap(true);
    m_unavailable->hide();
    layout->addWidget(m_unavailable);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(options.name + u"Progress"_s);
    m_progress->setProperty("role", u"thinProgress"_s);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->hide();
    layout->addWidget(m_progress);

    m_model = new QStandardItemModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(options.name + u"Suggestions"_s);
    m_list->setProperty("role", u"suggestions"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new AddressSuggestionDelegate(m_list));
    m_list->setFocusPolicy(Qt::NoFocus); // a tap on a row leaves the focus in the box
    m_list->setMouseTracking(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    // Mouse events of an item view arrive at its viewport, not at the view, so the filter has to
    // sit there for eventFilter to see presses on rows.
    m_list->viewport()->installEventFilter(this);
    m_list->hide();
    layout->addWidget(m_list);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        const int row = index.data(kAddressIndexRole).toInt();
        const QList<PlaceSuggestion> &shown = m_autocomplete->suggestions();
        // The row number is checked against the controller's current list, which may differ from
        // the one the rows were built from. When nothing matches, the flag set by the press is
        // cleared, since no pick will run to clear it.
        if (row >= 0 && row < shown.size())
            pick(shown[row]);
        else
            m_selecting = false;
    });
}

AddressAutocompleteField::~AddressAutocompleteField()
{
    // The controller is a child object and is deleted later by the base class; disposing of it
    // here happens while the field's own members still exist.
    if (m_autocomplete)
        m_autocomplete->dispose();
}

QWidget *AddressAutocompleteField::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_box);
}

QString AddressAutocompleteField::text() const
{
    return m_line ? m_line->text() : m_box->toPlainText();
}

void AddressAutocompleteField::setText(const QString &text)
{
    // Held for the whole assignment so that the multi-line box's change handler neither starts a
    // lookup nor emits textEdited.
    m_settingText = true;
    if (m_line)
        m_line->setText(text);
    else
        m_box->setPlainText(text);
    m_settingText = false;
}

void AddressAutocompleteField::onEdited(const QString &text)
{
    if (m_autocomplete)
        m_autocomplete->onQueryChanged(text);
    Q_EMIT textEdited(text);
}

void AddressAutocompleteField::showState()
{
    if (!m_autocomplete)
        return;
    const QList<PlaceSuggestion> &shown = m_autocomplete->suggestions();
    m_unavailable->setVisible(m_autocomplete->unavailable());
    const bool listed = !m_autocomplete->unavailable() && !shown.isEmpty();
    // The busy bar shows only while there is nothing to list; suggestions already on screen stay
    // without it during a further lookup.
    m_progress->setVisible(!m_autocomplete->unavailable() && shown.isEmpty() && m_autocomplete->loading());
    m_model->clear();
    if (listed) {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            auto *item = new QStandardItem(shown[i].mainText);
            item->setData(shown[i].secondaryText, kAddressSecondaryRole);
            item->setData(int(i), kAddressIndexRole);
            m_model->appendRow(item);
        }
        // Fits the rows plus the frame, up to maxListHeight. Three suggestions need 132 pixels and
        // the frame; six would need 264, so the list stops at 240 and scrolls.
        m_list->setFixedHeight(
            qMin<int>(maxListHeight, int(shown.size()) * kAddressRowHeight + 2 * m_list->frameWidth()));
    }
    m_list->setVisible(listed);
}

// The suggestion is taken by value so that it lives in the coroutine's frame: the caller passes a
// reference into the controller's list, which can change during the wait.
QCoro::Task<void> AddressAutocompleteField::pick(PlaceSuggestion suggestion)
{
    if (!m_autocomplete) {
        m_selecting = false;
        co_return;
    }
    // The field may be destroyed while the details are being fetched, so no member is touched
    // after the wait until this pointer has been checked.
    QPointer<AddressAutocompleteField> self(this);
    // Shows the suggestion's description at once; if no details come back, this text stays and
    // placeSelected is not emitted.
    setText(suggestion.description);
    const std::optional<PlaceDetails> details = co_await m_autocomplete->select(suggestion);
    if (!self)
        co_return;
    if (details) {
        setText(details->formattedAddress);
        Q_EMIT placeSelected(*details);
    }
    // Cleared only after the wait, so a focus loss during the fetch does not end the session the
    // selection belongs to.
    m_selecting = false;
    showState();
}

bool AddressAutocompleteField::eventFilter(QObject *watched, QEvent *event)
{
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Set before the focus can move, so the press does not end the lookup session.
        const auto *press = static_cast<QMouseEvent *>(event);
        m_selecting = m_list->indexAt(press->position().toPoint()).isValid();
    } else if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A press on a row that is released off the rows gives no click, so the flag is dropped
        // here instead of in pick.
        const auto *release = static_cast<QMouseEvent *>(event);
        if (!m_list->indexAt(release->position().toPoint()).isValid())
            m_selecting = false;
    } else if (watched == editor() && event->type() == QEvent::FocusOut) {
        if (m_autocomplete && !m_selecting)
            m_autocomplete->endSession();
    }
    // The filter only observes: events are passed on, so the box and the list still handle them as
    // usual.
    return QWidget::eventFilter(watched, event);
}
