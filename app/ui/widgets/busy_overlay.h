// A translucent cover with a turning circle laid over a widget while work for it runs: the widget below
// takes no clicks or keys, the rest of the window stays live. Nested uses share one cover.
#pragma once

#include <QPointer>
#include <QWidget>

class BusySpinner;

class BusyOverlay final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyOverlay)

public:
    /// Covers `host` (one more user of its cover). Returns the cover, owned by `host`.
    static BusyOverlay *begin(QWidget *host);
    /// Ends one use of `overlay`; the last one removes the cover and gives focus back. A null pointer
    /// (the host has gone) does nothing.
    static void end(const QPointer<BusyOverlay> &overlay);
    /// The cover over `host` now, or nullptr.
    static BusyOverlay *of(const QWidget *host);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit BusyOverlay(QWidget *host);
    void place();

    int m_users = 0;
    BusySpinner *m_spinner;
    QPointer<QWidget> m_previousFocus;
};

/// Holds one use of a host's cover for a scope.
class BusyOverlayGuard
{
public:
    explicit BusyOverlayGuard(QWidget *host) : m_overlay(host ? BusyOverlay::begin(host) : nullptr) {}
    ~BusyOverlayGuard() { BusyOverlay::end(m_overlay); }
    BusyOverlayGuard(const BusyOverlayGuard &) = delete;
    BusyOverlayGuard &operator=(const BusyOverlayGuard &) = delete;

private:
    QPointer<BusyOverlay> m_overlay;
};
