// The view of a screen whose data could not be loaded: an error glyph, an optional title, the message
// and a "Retry" button. Without a title the message shows in the error colour, with one it is the
// subdued detail under the title.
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
    /// An empty title hides it (the default).
    void setTitle(const QString &title);

private:
    QLabel *m_title;
    QLabel *m_message;
};
