/*
 * Provides the common frame of the sign-in screens and a button that shows a spinner while work is
 * running. buildCard() chains buildBackdrop(), which makes a scrolling page, and buildCardOn(),
 * which puts a card in its middle and returns the layout for the caller's own fields.
 * submitOnEnter() then links those fields to the submit button, and BusyButton::setBusy() disables
 * the button, which also stops Enter from submitting.
 */
#include "app/ui/screens/auth/auth_form.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/theme/shell_icons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QVBoxLayout *AuthForm::buildCard(QWidget *screen, const QString &icon, const QString &title, const QString &subtitle,
                                 QFrame **cardOut)
{
    return buildCardOn(buildBackdrop(screen), icon, title, subtitle, cardOut);
}

QWidget *AuthForm::buildBackdrop(QWidget *screen)
{
    screen->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(screen);
    // Lets the backdrop fill the view when there is room and scroll when the window is too small
    // for the card.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *backdrop = new QWidget(scroll);
    backdrop->setObjectName(u"authBackdrop"_s);
    backdrop->setAttribute(Qt::WA_StyledBackground);
    scroll->setWidget(backdrop);
    auto *centre = new QVBoxLayout(backdrop);
    centre->setContentsMargins(24, 32, 24, 32);
    // Two stretches with nothing between them yet: buildCardOn() inserts the card at index 1,
    // between them, which centres it vertically.
    centre->addStretch();
    centre->addStretch();
    return backdrop;
}

QVBoxLayout *AuthForm::buildCardOn(QWidget *backdrop, const QString &icon, const QString &title,
                                   const QString &subtitle, QFrame **cardOut)
{
    const ShellColors c = ShellTheme::current();
    // The backdrop must come from buildBackdrop(): this expects a vertical layout, and the insert
    // below counts on its two stretches.
    auto *centre = qobject_cast<QVBoxLayout *>(backdrop->layout());
    auto *card = new QFrame(backdrop);
    card->setObjectName(u"card"_s);
    card->setFixedWidth(460);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(36);
    shadow->setOffset(0, 8);
    shadow->setColor(ShellTheme::current().shadowSoft);
    card->setGraphicsEffect(shadow);
    // Centred by stretches rather than an alignment flag: an aligned item gets its plain size hint,
    // which leaves word-wrapped text inside the card (the first-login note) a line short.
    auto *row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(card);
    row->addStretch();
    centre->insertLayout(1, row);

    auto *content = new QVBoxLayout(card);
    content->setContentsMargins(36, 32, 36, 28);
    content->setSpacing(4);
    auto *iconLabel = new QLabel(card);
    iconLabel->setPixmap(ShellIcons::pixmap(icon, c.primary, 56, backdrop->devicePixelRatioF()));
    iconLabel->setAlignment(Qt::AlignCenter);
    content->addWidget(iconLabel);
    content->addSpacing(8);
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setObjectName(u"authTitle"_s);
    titleLabel->setProperty("role", u"title"_s);
    titleLabel->setAlignment(Qt::AlignCenter);
    content->addWidget(titleLabel);
    auto *subtitleLabel = new QLabel(subtitle, card);
    subtitleLabel->setProperty("role", u"subdued"_s);
    subtitleLabel->setAlignment(Qt::AlignCenter);
    subtitleLabel->setWordWrap(true);
    content->addWidget(subtitleLabel);
    content->addSpacing(20);
    // Callers that do not need the frame itself pass null.
    if (cardOut)
        *cardOut = card;
    return content;
}

void AuthForm::submitOnEnter(const QList<QLineEdit *> &fields, QPushButton *button, FirstFocus focus)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Goes through the button's click, so Enter and the mouse run the same handlers. The
        // button is the connection's context, so the link ends when the button is destroyed.
        QObject::connect(fields[i], &QLineEdit::returnPressed, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        if (i > 0)
            QWidget::setTabOrder(fields[i - 1], fields[i]);
    }
    if (fields.isEmpty())
        return;
    QLineEdit *first = fields.first();
    if (focus == FirstFocus::now && first->isVisible()) {
        first->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Focus once the screen is in its window; a hidden widget cannot take it yet.
    QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });
}

BusyButton::BusyButton(const QString &label, QWidget *parent)
    : QPushButton(label, parent)
    , m_label(label)
    , m_spinner(new BusySpinner(this))
{
    setProperty("variant", u"filled"_s);
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
    m_spinner->hide();
}

// The label is blanked to make room for the spinner and restored from m_label, so text set
// directly on the button is lost at the next call. The colour is read each time to follow the
// current theme.
void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : m_label);
    m_spinner->setColor(ShellTheme::current().primary);
    m_spinner->setVisible(busy);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    // Centres the spinner again because it is placed by hand, not by a layout: a 20-pixel spinner
    // in a 200-pixel button sits at x = 90.
    QPushButton::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}
