#include "app/ui/widgets/dialog_controller_scope.h"

#include <QVBoxLayout>

DialogControllerScope::DialogControllerScope(QList<QObject *> controllers, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("dialogControllerScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    for (QObject *controller : controllers) {
        if (controller)
            m_controllers << controller;
    }
}

DialogControllerScope::~DialogControllerScope()
{
    delete m_child.data();
    // A controller handed over twice, or owned by another, is deleted once: QPointer sees it go.
    for (const QPointer<QObject> &controller : std::as_const(m_controllers))
        delete controller.data();
}
