/*
 * Keeps one text and emits changed only for a different one, after storing it, so value() already
 * gives listeners the new text.
 */
#include "app/services/core/text_notifier.h"

#include <utility>

TextNotifier::TextNotifier(QString initial, QObject *parent) : QObject(parent), m_value(std::move(initial)) {}

void TextNotifier::setValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed(m_value);
}
