/*
 * Fills a ShellScreen with one EmptyState built from the destination's title and icon; a title of
 * "Reports" gives the heading "Reports is not available yet" above the fixed message.
 */
#include "app/ui/layout/placeholder_screen.h"

#include "app/ui/widgets/empty_state.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString PlaceholderScreen::message()
{
    return u"This part of Tavrin is not available yet. It will appear here in a later version."_s;
}

PlaceholderScreen::PlaceholderScreen(const QString &title, const QString &icon, QWidget *parent) : ShellScreen(parent)
{
    setObjectName(u"placeholderScreen"_s);
    setScreenTitle(title);
    auto *empty = new EmptyState(icon, title + u" is not available yet"_s, message(), {}, {}, this);
    bodyLayout()->addWidget(empty, 1);
}
