#include "app/ui/widgets/snack_bar.h"

#include "app/ui/theme/shell_theme.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

SnackBar::SnackBar(QWidget *window, const QString &text, Kind kind) : QLabel(text, window), m_kind(kind)
{
    setObjectName(u"snackBar"_s);
    // Messages carry names and server texts: never read as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The application style sheet colours each kind in the theme's own colours.
    const char *kindName = "neutral";
    switch (kind) {
    case Kind::error:
        kindName = "error";
        break;
    case Kind::warning:
        kindName = "warning";
        break;
    case Kind::success:
        kindName = "success";
        break;
    case Kind::highlight:
        kindName = "highlight";
        break;
    case Kind::neutral:
        break;
    }
    setProperty("kind", QString::fromLatin1(kindName));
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
    if (durationMs > 0)
        QTimer::singleShot(durationMs, bar, &QObject::deleteLater);
    return bar;
}

SnackBar *SnackBar::showWithAction(QWidget *anchor, const QString &text, const QString &actionText,
                                   std::function<void()> onAction, Kind kind)
{
    SnackBar *bar = show(anchor, text, kind, 0);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 8, 0);
    row->addStretch(1);
    bar->m_action = new QPushButton(actionText, bar);
    bar->m_action->setObjectName(u"snackBarAction"_s);
    bar->m_action->setProperty("variant", u"text"_s);
    bar->m_dismiss = new QPushButton(u"Dismiss"_s, bar);
    bar->m_dismiss->setObjectName(u"snackBarDismiss"_s);
    bar->m_dismiss->setProperty("variant", u"text"_s);
    row->addWidget(bar->m_action);
    row->addWidget(bar->m_dismiss);
    // Room on the right for the buttons, so the text never runs under them.
    bar->setContentsMargins(0, 0, bar->m_action->sizeHint().width() + bar->m_dismiss->sizeHint().width() + 24, 0);
    QObject::connect(bar->m_action, &QPushButton::clicked, bar, [bar, onAction = std::move(onAction)] {
        bar->hide();
        bar->deleteLater();
        if (onAction)
            onAction();
    });
    QObject::connect(bar->m_dismiss, &QPushButton::clicked, bar, [bar] {
        bar->hide();
        bar->deleteLater();
    });
    // Shown now (a layout would only show them later), so the bar is measured with them in it.
    bar->m_action->show();
    bar->m_dismiss->show();
    bar->place();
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
    // A label's size knows nothing of the buttons laid over it: grow until they have their own height.
    if (QLayout *buttons = layout()) {
        const int need = buttons->totalSizeHint().height() + height() - contentsRect().height();
        if (height() < need)
            resize(width, need);
    }
    // Over a dialog the bar floats at the top: its foot is where the dialog keeps its buttons.
    const bool dialog = qobject_cast<QDialog *>(window) != nullptr;
    move((window->width() - width) / 2, dialog ? 12 : window->height() - height() - 24);
}
