// The bar that follows a saved export: the file's name and an "Open" action (the default program).
#pragma once

#include <QFrame>
#include <QString>

class ShareBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShareBar)

public:
    /// Shows the bar at the bottom of `anchor`'s window for `durationMs`; one bar per window.
    static ShareBar *show(QWidget *anchor, const QString &path, int durationMs = 8000);
    static ShareBar *current(const QWidget *anchor);

    const QString &path() const { return m_path; }

Q_SIGNALS:
    /// The "Open" action was taken (the file has been handed to the default program).
    void opened(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ShareBar(QWidget *window, const QString &path);
    void place();
    QString m_path;
};
