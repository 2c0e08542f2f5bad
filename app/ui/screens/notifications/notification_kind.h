// How each kind of in-app notification shows and where it leads: its glyph, its colour and the
// main-layout destination where it is dealt with.
#pragma once

#include "app/ui/layout/app_screen.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

enum class NotificationType;
struct ShellColors;

struct NotificationKind
{
    QString icon;                          ///< glyph name (notificationGlyph)
    QColor ShellColors::*colour = nullptr; ///< the glyph's colour role; none: the theme's primary colour
    AppScreen destination = AppScreen::dashboard;
};

NotificationKind notificationKind(NotificationType type);
/// The kind's colour in the given theme.
QColor notificationKindColour(NotificationType type, const ShellColors &colors);

/// The application's glyph of that name, or one of the few drawn only for notifications.
QPixmap notificationGlyph(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
