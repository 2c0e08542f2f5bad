#include "app/services/core/text_keys.h"

#include <QString>

bool trimmedLowerEquals(QStringView text, QStringView key)
{
    const QStringView t = text.trimmed();
    for (const QChar c : t)
        if (c.unicode() >= 0x80) // lower-casing beyond ASCII can change lengths and meet ASCII letters
            return t.toString().toLower() == key;
    // Both in ASCII: ignoring case is lower-casing.
    return t.compare(key, Qt::CaseInsensitive) == 0;
}
