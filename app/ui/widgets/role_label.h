// The two labels every screen builds: a text label styled by its theme role, and a chip (a small rounded
// tag in a tone's colours). Both show their text as plain text, as every data text is shown.
//
//     layout->addWidget(roleLabel(u"Statutory leave"_s, u"sectionTitle"_s, this));
//     row->addWidget(chip(u"Withdrawn"_s, u"warning"_s, this));
#pragma once

#include <QString>

class QLabel;
class QWidget;

/// A word-wrapped plain-text label with the theme role `role` (none when empty) and, when given, the
/// object name `name`.
QLabel *roleLabel(const QString &text, const QString &role, QWidget *parent, const QString &name = {});

/// A tag ("tag" role) in the theme's colours for `tone` (none when empty: the neutral tag); it keeps to
/// one line and never grows wider than its text.
QLabel *chip(const QString &text, const QString &tone, QWidget *parent);
