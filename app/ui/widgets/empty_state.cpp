#include "app/ui/widgets/empty_state.h"

#include "app/ui/layout/shell_theme.h"
#include "app/ui/widgets/shell_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString &icon, const QString &title, const QString &message,
                       const QString &actionLabel, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
{
    const ShellColors colors = ShellTheme::current();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(10);
    layout->addStretch();

    auto *iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("emptyStateIcon"));
    iconLabel->setPixmap(ShellIcons::pixmap(icon, colors.subdued, 64, devicePixelRatioF()));
    iconLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(iconLabel);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("emptyStateTitle"));
    titleLabel->setProperty("role", QStringLiteral("heading"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colors.subdued.name()));
    layout->addWidget(titleLabel);

    auto *messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(QStringLiteral("emptyStateMessage"));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colors.subdued.name()));
    layout->addWidget(messageLabel);

    if (!actionLabel.isEmpty() && action) {
        auto *button = new QPushButton(ShellIcons::icon(QStringLiteral("add"), colors.onPrimary, 18), actionLabel, this);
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
