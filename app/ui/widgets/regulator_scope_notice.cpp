/*
 * Builds the whole notice in the constructor: the optional text is trimmed, and the widget then
 * either folds to nothing or gets a themed frame with an icon beside wrapped text.
 */
#include "app/ui/widgets/regulator_scope_notice.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

RegulatorScopeNotice::RegulatorScopeNotice(const std::optional<QString> &text, const QMargins &margin, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"regulatorScopeNotice"_s);
    const QString trimmed = text ? text->trimmed() : QString();
    // A missing text and one of blanks only, such as "  ", both end up empty here.
    if (trimmed.isEmpty()) {
        // An explicit hide survives the parent being shown; the zero fixed size below leaves no
        // room taken either way.
        setVisible(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setFixedSize(0, 0);
        return;
    }
    const ShellColors colors = ShellTheme::current();
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(margin);
    auto *box = new QFrame(this);
    box->setObjectName(u"regulator-scope-notice"_s);
    box->setProperty("role", u"scopeNotice"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *icon = new QLabel(box);
    icon->setObjectName(u"regulatorScopeIcon"_s);
    icon->setPixmap(ShellIcons::pixmap(u"public_off"_s, colors.onPrimaryContainer, 18, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *label = new QLabel(trimmed, box);
    label->setObjectName(u"regulatorScopeText"_s);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // The stretch of 1 gives the text all spare width, while the icon stays level with its top.
    row->addWidget(label, 1);
    outer->addWidget(box);
}
