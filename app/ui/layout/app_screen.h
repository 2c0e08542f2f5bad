// The main layout's destinations, with the label, section, icon and badge of each.
#pragma once

#include "app/services/core/app_screen.h"

#include <QList>
#include <QString>

/// One row of the destination table.
struct AppScreenInfo
{
    AppScreen screen;
    QString label;   ///< for `clients` the organisation's plural client word replaces it (see appScreenLabel)
    QString section; ///< empty: reached through the notification bell only
    bool adminOnly = false;
    bool pendingLeaveBadge = false;
    QString icon; ///< a ShellIcons name
};

/// Every destination in the order of the sidebar and the rail; the notification centre comes last
/// and has no section.
const QList<AppScreenInfo> &appScreenTable();
const AppScreenInfo &appScreenInfo(AppScreen screen);
/// The section headings in their order.
QStringList appScreenSections();
/// The destination's label; `clients` takes `clientsPlural` (the organisation's word).
QString appScreenLabel(AppScreen screen, const QString &clientsPlural);
