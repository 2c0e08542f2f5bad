// The form-field helper: caption with the required mark, help line, inline error with the field's
// "invalid" look, the password toggle, and a wrapped field of another kind.
#include "app/ui/widgets/form_field.h"

#include "tests/support/qt_printers.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Fields are built by FormField::add into a layout, or by wrapping an existing widget, and the
// outcome is read back from the child widgets. Children are found by object names made from the
// given name plus a suffix, so staffName leads to staffNameLabel, staffNameHelp and
// staffNameError. Tests then change state through setError or the toggle action and check the
// visible parts together with the "invalid" property on the wrapped widget. Size checks run the
// event loop first, because layouts settle only there.
TEST(FormField, CaptionHelpAndErrorLines)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    FormField *name = FormField::add(
        layout, {.label = u"Full name"_s, .name = u"staffName"_s, .required = true, .help = u"As on their documents"_s},
        &form);
    FormField *plain = FormField::add(layout, {.label = u"Nickname"_s, .name = u"staffNick"_s}, &form);
    // The form has to be shown first: isVisible() is false for each child of a hidden window, so
    // the visibility checks below would mean nothing.
    form.show();

    EXPECT_EQ(form.findChild<QLabel *>(u"staffNameLabel"_s)->text(), u"Full name *"_s);
    EXPECT_TRUE(name->isRequired());
    // The accessible name is the bare label, so the " *" mark stays in the caption alone.
    EXPECT_EQ(name->edit()->accessibleName(), u"Full name"_s);
    EXPECT_TRUE(form.findChild<QLabel *>(u"staffNameHelp"_s)->isVisible());
    EXPECT_EQ(form.findChild<QLabel *>(u"staffNickLabel"_s)->text(), u"Nickname"_s);
    // The help label exists even when no help text was given; it is only hidden.
    EXPECT_FALSE(form.findChild<QLabel *>(u"staffNickHelp"_s)->isVisible());
    EXPECT_EQ(form.findChild<QLineEdit *>(u"staffNick"_s), plain->edit());

    auto *error = form.findChild<QLabel *>(u"staffNameError"_s);
    EXPECT_FALSE(error->isVisible());
    name->setError(u"Enter a name"_s);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(name->errorText(), u"Enter a name"_s);
    EXPECT_TRUE(name->edit()->property("invalid").toBool());
    // An empty string is how an error is cleared: it hides the line and resets "invalid".
    name->setError({});
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(name->errorText(), QString());
    EXPECT_FALSE(name->edit()->property("invalid").toBool());
}

TEST(FormField, ALongErrorWrapsInItsFieldInsteadOfWideningTheForm)
{
    // Two fields side by side in a fixed width, as the site form's latitude and longitude.
    QWidget form;
    auto *row = new QHBoxLayout(&form);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    FormField *latitude = FormField::add(left, {.label = u"Latitude"_s, .name = u"lat"_s, .required = true}, &form);
    FormField *longitude = FormField::add(right, {.label = u"Longitude"_s, .name = u"lng"_s, .required = true}, &form);
    row->addLayout(left, 1);
    row->addLayout(right, 1);
    // The fixed width hides any growth from form.width(), so the form's minimum size hint is
    // compared instead.
    form.setFixedWidth(360);
    form.show();
    // Layout changes are posted as events, so widths read before this call could be stale.
    QCoreApplication::processEvents();
    const int minimumBefore = form.minimumSizeHint().width();
    const int latitudeWidth = latitude->width();
    const int longitudeWidth = longitude->width();

    const QString error = u"Required \u2014 a site without a position has no geofence."_s;
    latitude->setError(error);
    longitude->setError(error);
    QCoreApplication::processEvents();
    auto *shown = form.findChild<QLabel *>(u"latError"_s);
    ASSERT_TRUE(shown->isVisible());
    EXPECT_EQ(form.minimumSizeHint().width(), minimumBefore);
    EXPECT_EQ(latitude->width(), latitudeWidth);
    EXPECT_EQ(longitude->width(), longitudeWidth);
    EXPECT_LE(shown->width(), latitude->width());
    // It wraps onto more lines and is given the height they take.
    EXPECT_GT(shown->heightForWidth(shown->width()), shown->fontMetrics().height());
    // One pixel of slack is allowed; a label wrapping to 40 px passes at 39 px.
    EXPECT_GE(shown->height() + 1, shown->heightForWidth(shown->width()));

    // Gone again, the fields keep their widths: nothing jumps.
    latitude->setError(QString());
    longitude->setError(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(latitude->width(), latitudeWidth);
    EXPECT_EQ(longitude->width(), longitudeWidth);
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
    // Plain password echo offers no reveal action; only passwordWithToggle creates one.
    EXPECT_EQ(hidden->toggle(), nullptr);
    ASSERT_NE(toggled->toggle(), nullptr);
    EXPECT_EQ(toggled->toggle()->objectName(), u"pwToggle"_s);
    // Each trigger flips the echo mode, so the second one must restore Password.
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
    // edit() is null when the wrapped widget is not a line edit; field() still returns it.
    EXPECT_EQ(field.edit(), nullptr);
    EXPECT_EQ(combo->objectName(), u"site"_s);
    field.setError(u"Choose a site"_s);
    EXPECT_TRUE(combo->property("invalid").toBool());
}

} // namespace TAVRIN_UNIT
} // namespace
