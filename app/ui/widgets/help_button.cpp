/*
 * Builds a help action that opens its topic when triggered and redraws its icon on a theme change,
 * since the icon's colour is read from the theme when it is made.
 */
#include "app/ui/widgets/help_button.h"

#include "app/services/theme_service.h"
#include "app/ui/widgets/app_help.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QWidget>

using namespace Qt::StringLiterals;

HelpButton::HelpButton(const HelpTopic &topic, QWidget *context) : QAction(context), m_topic(topic), m_context(context)
{
    setObjectName(u"helpButton"_s);
    const QString title = AppHelp::substitute(topic.title);
    setText(u"Help"_s);
    setToolTip(u"Help \u2014 "_s + title);
    refreshIcon();
    connect(&ThemeService::instance(), &ThemeService::changed, this, &HelpButton::refreshIcon);
    connect(this, &QAction::triggered, this, [this] {
        // The tracked pointer reads null once the context is destroyed, so a late trigger does
        // nothing.
        if (m_context)
            AppHelp::open(m_context, m_topic);
    });
}

void HelpButton::refreshIcon()
{
    setIcon(ShellIcons::icon(u"help"_s, ShellTheme::current().text, 22));
}
