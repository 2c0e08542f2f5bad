// Puts the organisation's words into help texts and shows a topic in the help dialog.
#pragma once

#include "app/ui/widgets/help_topic.h"

#include <QString>

class HelpDialog;
class QWidget;

namespace AppHelp {
/// `text` with every {client}, {clients}, {Client}, {Clients}, {worker}, {workers}, {Worker} and
/// {Workers} replaced by the current words (lower case for the lower-case names); any other name in
/// braces stays as written. The words are read at each call.
QString substitute(const QString &text);
/// A copy of `topic` with its title and every heading and body substituted.
HelpTopic resolve(const HelpTopic &topic);
/// Resolves `topic` and shows it in a help dialog over `context`'s window; returns at once. The
/// dialog deletes itself when it closes; the returned pointer is for tests and may be ignored.
HelpDialog *open(QWidget *context, const HelpTopic &topic);
} // namespace AppHelp
