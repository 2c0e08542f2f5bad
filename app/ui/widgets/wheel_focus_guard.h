// Keeps the mouse wheel from changing a value the user is not editing: combo boxes, spin boxes and
// date or time edits take the wheel only while they have the keyboard focus. Otherwise the wheel
// goes on to what holds them, so a form scrolls under the pointer instead of changing the field
// that passes beneath it. One filter on the application serves every window.
#pragma once

#include <QObject>

class QApplication;
class QWidget;

class WheelFocusGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WheelFocusGuard)

public:
    /// Installs the guard on `app` once; later calls do nothing. The application owns it.
    static void install(QApplication &app);
    /// Whether `widget` is one of the fields the guard keeps the wheel from.
    static bool guards(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelFocusGuard(QObject *parent);
};
