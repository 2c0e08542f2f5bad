// The shift types the rota, the rules and the allowance screens share: keys, labels and descriptions.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// The known keys, in the order lists show them: "standard" first.
const QStringList &knownShiftTypes();

/// The known key the text names (trimmed, lower-cased); "standard" for none or an unknown text.
QString resolveShiftType(const std::optional<QString> &text);

/// True when the text, trimmed and lower-cased, is a known key.
bool isKnownShiftType(const QString &text);

/// The label of the key; "Standard" for a blank text; an unknown key is shown exactly as given.
QString shiftTypeLabel(const QString &text);

/// What the type means for working time and pay; none for an unknown key.
std::optional<QString> shiftTypeDescription(const QString &text);
