// The view of a screen whose data could not be loaded: the message in the error colour and a "Retry" button.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

class ErrorRetryView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorRetryView)

public:
    /// `margin` is the space around the message and button (some screens want more room).
    ErrorRetryView(const QString &message, std::function<void()> retry, QWidget *parent = nullptr, int margin = 24);

    void setMessage(const QString &message);
    QString message() const;

private:
    QLabel *m_message;
};
