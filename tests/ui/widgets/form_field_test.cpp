// The form-field helper: caption with the required mark, help line, inline error with the field's
// "invalid" look, the password toggle, and a wrapped field of another kind.
#include "app/ui/widgets/form_field.h"

#include "tests/support/qt_printers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(FormField, CaptionHelpAndErrorLines)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    FormField *name = FormField::add(
        layout, {.label = u"Full name"_s, .name = u"staffName"_s, .required = true, .help = u"As on their documents"_s},
        &form);
    FormField *plain = FormField::add(layout, {.label = u"Nickname"_s, .name = u"staffNick"_s}, &form);
    form.show();

    EXPECT_EQ(form.findChild<QLabel *>(u"staffNameLabel"_s)->text(), u"Full name *"_s);
    EXPECT_TRUE(name->isRequired());
    EXPECT_EQ(name->edit()->accessibleName(), u"Full name"_s);
    EXPECT_TRUE(form.findChild<QLabel *>(u"staffNameHelp"_s)->isVisible());
    EXPECT_EQ(form.findChild<QLabel *>(u"staffNickLabel"_s)->text(), u"Nickname"_s);
    EXPECT_FALSE(form.findChild<QLabel *>(u"staffNickHelp"_s)->isVisible());
    EXPECT_EQ(form.findChild<QLineEdit *>(u"staffNick"_s), plain->edit());

    auto *error = form.findChild<QLabel *>(u"staffNameError"_s);
    EXPECT_FALSE(error->isVisible());
    name->setError(u"Enter a name"_s);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(name->errorText(), u"Enter a name"_s);
    EXPECT_TRUE(name->edit()->property("invalid").toBool());
    name->setError({});
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(name->errorText(), QString());
    EXPECT_FALSE(name->edit()->property("invalid").toBool());
}

TEST(FormField, PasswordEchoAndToggle)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    FormField *hidden =
        FormField::add(layout, {.label = u"PIN"_s, .name = u"pin"_s, .echo = FormField::Echo::password}, &form);
    FormField *toggled = FormField::add(
        layout,
        {.label = u"Password"_s, .name = u"pw"_s, .icon = u"lock"_s, .echo = FormField::Echo::passwordWithToggle},
        &form);
    EXPECT_EQ(hidden->edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(hidden->toggle(), nullptr);
    ASSERT_NE(toggled->toggle(), nullptr);
    EXPECT_EQ(toggled->toggle()->objectName(), u"pwToggle"_s);
    toggled->toggle()->trigger();
    EXPECT_EQ(toggled->edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggled->toggle()->toolTip(), u"Hide password"_s);
    toggled->toggle()->trigger();
    EXPECT_EQ(toggled->edit()->echoMode(), QLineEdit::Password);
}

TEST(FormField, WrapsAnyField)
{
    auto *combo = new QComboBox();
    FormField field(combo, {.label = u"Site"_s, .name = u"site"_s});
    EXPECT_EQ(field.field(), combo);
    EXPECT_EQ(field.edit(), nullptr);
    EXPECT_EQ(combo->objectName(), u"site"_s);
    field.setError(u"Choose a site"_s);
    EXPECT_TRUE(combo->property("invalid").toBool());
}

} // namespace TAVRIN_UNIT
} // namespace
