#include "app/ui/widgets/snack_bar.h"

#include "app/ui/layout/shell_theme.h"

#include <QEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

SnackBar::SnackBar(QWidget *window, const QString &text, Kind kind) : QLabel(text, window), m_kind(kind)
{
    setObjectName(u"snackBar"_s);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const ShellColors c = ShellTheme::current();
    QColor background = c.text;
    QColor foreground = c.surface;
    switch (kind) {
    case Kind::error: background = QColor(0xc6, 0x28, 0x28); foreground = Qt::white; break;
    case Kind::warning: background = QColor(0xe0, 0x6c, 0x00); foreground = Qt::white; break;
    case Kind::success: background = QColor(0x2e, 0x7d, 0x32); foreground = Qt::white; break;
    case Kind::neutral: break;
    }
    setStyleSheet(u"QLabel#snackBar { background: %1; color: %2; border-radius: 8px; padding: 12px 16px; font-size: 10pt; }"_s
                      .arg(background.name(), foreground.name()));
    window->installEventFilter(this);
}

SnackBar *SnackBar::current(const QWidget *anchor)
{
    if (!anchor)
        return nullptr;
    return anchor->window()->findChild<SnackBar *>(u"snackBar"_s, Qt::FindDirectChildrenOnly);
}

SnackBar *SnackBar::show(QWidget *anchor, const QString &text, Kind kind, int durationMs)
{
    QWidget *window = anchor->window();
    if (SnackBar *old = current(anchor))
        delete old;
    auto *bar = new SnackBar(window, text, kind);
    bar->place();
    bar->QLabel::show();
    bar->raise();
    QTimer::singleShot(durationMs, bar, &QObject::deleteLater);
    return bar;
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void SnackBar::place()
{
    auto *window = parentWidget();
    const int width = qMin(560, window->width() - 32);
    setFixedWidth(width);
    adjustSize();
    move((window->width() - width) / 2, window->height() - height() - 24);
}
