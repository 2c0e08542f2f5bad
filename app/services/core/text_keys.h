// Reading texts people type (statuses, shift types) against the fixed lower-case keys they stand for.
#pragma once

#include <QStringView>

/// Whether `text`, trimmed and lower-cased, is `key`: text.trimmed().toLower() == key, without making either
/// string for the usual plain-letters text. `key` is in lower-case ASCII.
bool trimmedLowerEquals(QStringView text, QStringView key);
