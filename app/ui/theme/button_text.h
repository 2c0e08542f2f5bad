// Texts shown on buttons, tool buttons, menu items and actions read "&" as the mark of a keyboard
// shortcut ("Tasks & Checklists" would show "Tasks _Checklists"). Every label that comes from data or
// from a table of names goes through buttonText, which keeps each "&" as written.
//
//     button->setText(buttonText(appScreenLabel(screen, clientsWord)));
//     auto *action = new QAction(buttonText(site.name), this);
#pragma once

#include <QString>

/// `text` with every "&" doubled, so it shows as written and never becomes a shortcut mark.
inline QString buttonText(QString text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}
