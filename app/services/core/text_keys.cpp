#include "app/services/core/text_keys.h"

#include <QString>

bool trimmedLowerEquals(QStringView text, QStringView key)
{
    const QStringView t = text.trimmed();
    for (const QChar c : t)
        if (c.unicode() >= 0x80) // lower-casing beyond ASCII can change lengths and meet ASCII letters
            return t.toString().toLower() == key;
    if (t.size() != key.size())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        char16_t c = t[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != key[i].unicode())
            return false;
    }
    return true;
}
