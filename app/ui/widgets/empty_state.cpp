/*
 * Fills a centred column with an icon, a title, an optional message and an optional button, all
 * built once in the constructor. Equal stretches above and below hold the group in the middle of
 * whatever height the widget gets. No part is kept in a member: the labels and the button are
 * children of the widget, and the callback lives in the button's connection.
 */
#include "app/ui/widgets/empty_state.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString &icon, const QString &title, const QString &message, const QString &actionLabel,
                       std::function<void()> action, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(10);
    layout->addStretch();

    auto *iconLabel = new ShellIconLabel(icon, &ShellColors::subdued, 64, this);
    iconLabel->setObjectName(QStringLiteral("emptyStateIcon"));
    layout->addWidget(iconLabel);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("emptyStateTitle"));
    titleLabel->setProperty("role", QStringLiteral("emptyTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);

    auto *messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(QStringLiteral("emptyStateMessage"));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setProperty("role", QStringLiteral("subdued"));
    // The label already has its parent, so showing it here only marks it; without one it would
    // open as a window of its own.
    messageLabel->setVisible(!message.isEmpty());
    layout->addWidget(messageLabel);

    // `action` is tested as well as the label, since calling an empty std::function throws.
    if (!actionLabel.isEmpty() && action) {
        auto *button = new QPushButton(ShellIcons::icon(QStringLiteral("add"), ShellTheme::current().onPrimary, 18),
                                       actionLabel, this);
        button->setObjectName(QStringLiteral("emptyStateAction"));
        button->setProperty("variant", QStringLiteral("filled"));
        connect(button, &QPushButton::clicked, this, [action] { action(); });
        auto *row = new QHBoxLayout();
        row->addStretch();
        row->addWidget(button);
        row->addStretch();
        layout->addSpacing(8);
        layout->addLayout(row);
    }
    layout->addStretch();
}
