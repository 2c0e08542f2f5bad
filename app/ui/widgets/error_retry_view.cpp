/*
 * Stacks an icon, a title, a message and a button, with both texts changeable after construction.
 * The title starts hidden, and setting it also decides how the message is styled, which is why
 * these two labels are members.
 */
#include "app/ui/widgets/error_retry_view.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ErrorRetryView::ErrorRetryView(const QString &message, std::function<void()> retry, QWidget *parent, int margin)
    : QWidget(parent)
{
    setObjectName(u"errorRetryView"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(8);
    // The stretches are 1 above and 2 below, so the group sits higher than the middle: of 90 spare
    // pixels, 30 go above and 60 below.
    layout->addStretch(1);
    auto *icon = new ShellIconLabel(u"error"_s, &ShellColors::error, 48, this);
    icon->setObjectName(u"errorRetryIcon"_s);
    layout->addWidget(icon);
    m_title = new QLabel(this);
    m_title->setObjectName(u"errorRetryTitle"_s);
    m_title->setProperty("role", u"strong"_s);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_title->hide();
    layout->addWidget(m_title);
    m_message = new QLabel(message, this);
    m_message->setObjectName(u"errorRetryMessage"_s);
    m_message->setProperty("role", u"error"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    layout->addWidget(m_message);
    auto *button = new QPushButton(u"Retry"_s, this);
    button->setObjectName(u"errorRetryButton"_s);
    auto *row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(button);
    row->addStretch();
    layout->addSpacing(4);
    layout->addLayout(row);
    layout->addStretch(2);
    // The callback moves into the connection, which ends with the button or this view; an empty
    // one makes the click do nothing instead of throwing.
    connect(button, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
}

void ErrorRetryView::setMessage(const QString &message)
{
    m_message->setText(message);
}
QString ErrorRetryView::message() const
{
    return m_message->text();
}

void ErrorRetryView::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    // Chosen afresh on each call, so clearing the title gives the message back the "error" role it
    // got in the constructor.
    ShellTheme::setStyleProperty(m_message, "role", title.isEmpty() ? u"error"_s : u"subdued"_s);
}
