#include "app/ui/widgets/wheel_focus_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

WheelFocusGuard::WheelFocusGuard(QObject *parent) : QObject(parent)
{
    setObjectName(u"wheelFocusGuard"_s);
}

void WheelFocusGuard::install(QApplication &app)
{
    if (app.findChild<WheelFocusGuard *>(u"wheelFocusGuard"_s, Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new WheelFocusGuard(&app));
}

bool WheelFocusGuard::guards(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

bool WheelFocusGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // Qt lets the wheel itself give these fields the focus; a click or Tab must do it.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && guards(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    auto *field = qobject_cast<QWidget *>(watched);
    if (!field || !guards(field) || field->hasFocus())
        return false;

    // Hand the wheel to the field's ancestors in turn, as Qt would to a widget that ignored it; the
    // field itself never sees it, and Qt is told the event is taken so it is not handed on twice.
    const auto *wheel = static_cast<QWheelEvent *>(event);
    QPointF at = wheel->position();
    QWidget *w = field;
    while (!w->isWindow() && !w->testAttribute(Qt::WA_NoMousePropagation) && w->parentWidget()) {
        at = w->mapToParent(at);
        w = w->parentWidget();
        QWheelEvent onward(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                           wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                           wheel->pointingDevice());
        onward.ignore();
        QCoreApplication::sendEvent(w, &onward);
        if (onward.isAccepted())
            break;
    }
    event->accept();
    return true;
}
