// The placeholder of an empty list: a large icon, a title, a message (hidden when empty) and an optional
// action button.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class EmptyState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyState)

public:
    /// The button shows only when both `actionLabel` and `action` are given.
    EmptyState(const QString &icon, const QString &title, const QString &message, const QString &actionLabel = {},
               std::function<void()> action = {}, QWidget *parent = nullptr);
};
