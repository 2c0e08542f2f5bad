/*
 * Covers a window with a child widget that serves as backdrop and centres a card of header,
 * scrolling text and footer on it. The constructor builds the card, place() sizes it from the
 * topic and the window, and an event filter on the window calls place() again on resize. The
 * button, Escape and a press outside the card all go through close(), which emits closed() and
 * then has Qt delete the dialog.
 */
#include "app/ui/widgets/help_dialog.h"

#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int helpCardPadding = 24;
constexpr int helpWindowMargin = 16;

QLabel *helpTextLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Topic texts are shown as written: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// `window` must not be null, as its rectangle and events are used straight away, and the dialog
// must be created with new because closing it deletes it.
HelpDialog::HelpDialog(const HelpTopic &topic, QWidget *window) : QWidget(window), m_card(new QFrame(this))
{
    setObjectName(u"helpDialog"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    // A plain QWidget subclass does not paint its style sheet background without this.
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(topic.title);

    // Its looks (the dimmed backdrop, the card) come from the application style sheet.
    m_card->setObjectName(u"helpCard"_s);
    auto *cardLayout = new QVBoxLayout(m_card);
    // The right margin is 16 against 24 on the left, while place() takes 24 off both sides for the
    // text, so the scroll area is 8 pixels wider than the text column.
    cardLayout->setContentsMargins(helpCardPadding, helpCardPadding - 4, helpCardPadding - 8, 14);
    cardLayout->setSpacing(12);

    m_header = new QWidget(m_card);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(10);
    auto *icon = new QLabel(m_header);
    icon->setObjectName(u"helpIcon"_s);
    icon->setPixmap(ShellIcons::pixmap(u"help"_s, ShellTheme::current().primary, 26, devicePixelRatioF()));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *title = helpTextLabel(topic.title, u"helpTitle"_s, m_header);
    header->addWidget(title, 1);
    cardLayout->addWidget(m_header);

    m_content = new QWidget();
    m_content->setObjectName(u"helpContent"_s);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    for (qsizetype i = 0; i < topic.sections.size(); ++i) {
        const HelpSection &section = topic.sections.at(i);
        if (i > 0)
            content->addSpacing(16);
        content->addWidget(helpTextLabel(section.heading, u"helpSectionHeading"_s, m_content));
        content->addSpacing(4);
        // Empty parts are skipped, so a blank line between two paragraphs adds no extra gap, and
        // an empty body adds no label.
        const QStringList paragraphs = section.body.split(u'\n', Qt::SkipEmptyParts);
        for (qsizetype p = 0; p < paragraphs.size(); ++p) {
            if (p > 0)
                content->addSpacing(6);
            content->addWidget(helpTextLabel(paragraphs.at(p), u"helpSectionBody"_s, m_content));
        }
    }
    content->addStretch(1);

    m_scroll = new QScrollArea(m_card);
    m_scroll->setObjectName(u"helpScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    cardLayout->addWidget(m_scroll, 1);

    m_footer = new QWidget(m_card);
    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addStretch(1);
    auto *gotIt = new QPushButton(u"Got it"_s, m_footer);
    gotIt->setObjectName(u"helpGotIt"_s);
    gotIt->setProperty("variant", u"text"_s);
    // Outside a QDialog a push button does not react to Enter by itself; as the default button it
    // does while it has the focus.
    gotIt->setDefault(true);
    connect(gotIt, &QPushButton::clicked, this, &QWidget::close);
    footer->addWidget(gotIt);
    cardLayout->addWidget(m_footer);

    // A child is not told when its parent is resized, so the dialog watches the window to keep
    // covering it.
    window->installEventFilter(this);
    place();
    show();
    raise();
    // With the focus inside the card, an Escape the button does not handle travels up the parents
    // to keyPressEvent().
    gotIt->setFocus(Qt::PopupFocusReason);
}

void HelpDialog::place()
{
    QWidget *window = parentWidget();
    setGeometry(window->rect());

    // The text width plus padding, cut to leave 16 pixels on each side but never under 200: in a
    // window 400 wide the card is at most 368, with a text column of 320.
    const int cardWidth =
        qMax(200, qMin(HelpDialog::contentWidth + 2 * helpCardPadding, width() - 2 * helpWindowMargin));
    const int columnWidth = cardWidth - 2 * helpCardPadding;
    // The width is settled first, since wrapped text has a height only for a given width. A topic
    // without sections has no wrapping labels, so the size hint is used instead.
    m_content->setFixedWidth(columnWidth);
    const int contentHeight = m_content->layout()->hasHeightForWidth()
                                  ? m_content->layout()->heightForWidth(columnWidth)
                                  : m_content->sizeHint().height();
    const int headerHeight = m_header->layout()->hasHeightForWidth() ? m_header->layout()->heightForWidth(columnWidth)
                                                                     : m_header->sizeHint().height();
    const QMargins margins = m_card->layout()->contentsMargins();
    // The height of all but the text: margins, header, footer and the two gaps between the card's
    // three rows.
    const int chrome = margins.top() + margins.bottom() + headerHeight + m_footer->sizeHint().height()
                       + 2 * m_card->layout()->spacing();
    // The card grows with its text until it is 64 pixels shorter than the window, then the text
    // scrolls: a window 600 high allows 536. The floor of 160 wins in a very low window.
    const int cardHeight = qMax(160, qMin(chrome + contentHeight + 2, height() - 4 * helpWindowMargin));
    m_card->setGeometry((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
}

bool HelpDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

// Presses that the card's widgets ignore also travel up to here, with the position mapped to the
// dialog, so the card's rectangle decides whether to close.
void HelpDialog::mousePressEvent(QMouseEvent *event)
{
    // The card takes its own presses; one that reaches the dimmed area is outside it.
    if (!m_card->geometry().contains(event->position().toPoint())) {
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HelpDialog::keyPressEvent(QKeyEvent *event)
{
    // Keys the card's widgets leave unhandled arrive here.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpDialog::closeEvent(QCloseEvent *event)
{
    // Emitted while the dialog is still whole, as WA_DeleteOnClose takes effect only after this
    // event is accepted; receivers should not keep a plain pointer to it afterwards.
    Q_EMIT closed();
    QWidget::closeEvent(event);
}
