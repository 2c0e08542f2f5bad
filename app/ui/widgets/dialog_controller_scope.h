// Holds a dialog's content and owns the helper objects (models, validators, timers, undo stacks) the
// dialog made for it before opening: they go when the scope goes, after the content.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class DialogControllerScope final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogControllerScope)

public:
    /// Takes ownership of `controllers` (parentless or not) and shows `child` unchanged, filling the scope.
    DialogControllerScope(QList<QObject *> controllers, QWidget *child, QWidget *parent = nullptr);
    /// Deletes the child first, so nothing it shows outlives its controllers, then every controller.
    ~DialogControllerScope() override;

    QWidget *child() const { return m_child; }

private:
    QList<QPointer<QObject>> m_controllers;
    QPointer<QWidget> m_child;
};
