/*
 * Covers a host widget with a translucent child and counts who is using it. The first begin()
 * creates the cover and takes over the host's keyboard focus, later ones only add to the count,
 * and each needs its own end(). The last end() removes the cover and returns the focus.
 */
#include "app/ui/widgets/busy_overlay.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

BusyOverlay::BusyOverlay(QWidget *host) : QWidget(host), m_spinner(new BusySpinner(this, 32))
{
    setObjectName(u"busyOverlay"_s);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_spinner->setColor(ShellTheme::current().primary);
    host->installEventFilter(this);
}

BusyOverlay *BusyOverlay::of(const QWidget *host)
{
    return host ? host->findChild<BusyOverlay *>(u"busyOverlay"_s, Qt::FindDirectChildrenOnly) : nullptr;
}

BusyOverlay *BusyOverlay::begin(QWidget *host)
{
    BusyOverlay *overlay = of(host);
    if (!overlay) {
        overlay = new BusyOverlay(host);
        QWidget *focus = QApplication::focusWidget();
        // Focus outside the host is left alone, so typing elsewhere in the window goes on
        // undisturbed.
        if (focus && host->isAncestorOf(focus))
            overlay->m_previousFocus = focus;
        overlay->place();
        overlay->show();
        overlay->raise();
        // Keys typed while covered must not reach the covered fields.
        if (overlay->m_previousFocus)
            overlay->setFocus(Qt::OtherFocusReason);
    }
    ++overlay->m_users;
    return overlay;
}

void BusyOverlay::end(const QPointer<BusyOverlay> &overlay)
{
    if (!overlay)
        return;
    // After two begin() calls the first end() leaves 1 and the cover stays; the second reaches 0.
    if (--overlay->m_users > 0)
        return;
    const QPointer<QWidget> focus = overlay->m_previousFocus;
    overlay->hide();
    // Detached right away because deleteLater() acts later: until then of() would still find this
    // cover, and a new begin() would reuse it just before its deletion.
    overlay->setParent(nullptr);
    overlay->deleteLater();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

bool BusyOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // A child added to the host is stacked above the cover, so place() also raises it again.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        place();
    return QWidget::eventFilter(watched, event);
}

void BusyOverlay::place()
{
    auto *host = parentWidget();
    if (!host)
        return;
    setGeometry(host->rect());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    raise();
}

void BusyOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor cover = ShellTheme::current().surface;
    cover.setAlpha(150);
    painter.fillRect(rect(), cover);
}

void BusyOverlay::keyPressEvent(QKeyEvent *event)
{
    // Swallowed: the covered widget is not to be used while its work runs.
    event->accept();
}
