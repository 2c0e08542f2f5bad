/*
 * Builds plain-text labels whose look hangs on the dynamic properties "role" and "tone", set
 * before the label is handed back.
 */
#include "app/ui/widgets/role_label.h"

#include <QLabel>
#include <QSizePolicy>

using namespace Qt::StringLiterals;

QLabel *roleLabel(const QString &text, const QString &role, QWidget *parent, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QLabel *chip(const QString &text, const QString &tone, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", u"tag"_s);
    if (!tone.isEmpty())
        label->setProperty("tone", tone);
    // Maximum makes the size hint the widest the chip may get, so a layout with spare room cannot
    // stretch it.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}
