// The bell of the main layout's frame: opens the notification centre; a red counter on its corner
// shows the unread count (nothing at 0 or while not known).
#pragma once

#include <QToolButton>

#include <optional>

class QLabel;

class NotificationBell final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationBell)

public:
    explicit NotificationBell(QWidget *parent = nullptr);

    void setUnreadCount(std::optional<int> count);
    /// The counter's text; empty while hidden.
    QString counterText() const;
    bool isCounterShown() const;
    void refreshIcon();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCounter();
    QLabel *m_counter;
};
