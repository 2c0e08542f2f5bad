// The wheel over a form: a combo box, spin box or date edit without the focus keeps its value and the
// form scrolls instead; once the field has the focus the wheel changes it.
#include "app/ui/widgets/wheel_focus_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

class WheelFocusGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WheelFocusGuard::install(*qApp);
        WheelFocusGuard::install(*qApp); // a second install adds no second filter
        auto *content = new QWidget();
        auto *layout = new QVBoxLayout(content);
        layout->addWidget(new QLineEdit());
        combo = new QComboBox();
        combo->addItems({u"Support Worker"_s, u"Team Leader"_s, u"Other"_s});
        combo->setCurrentIndex(1);
        layout->addWidget(combo);
        spin = new QSpinBox();
        spin->setValue(10);
        layout->addWidget(spin);
        date = new QDateEdit(QDate(2026, 3, 2));
        layout->addWidget(date);
        layout->addSpacing(2000); // a form taller than its window
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(400, 300);
        area.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&area));
    }

    /// One notch of the wheel, downwards, over the middle of `widget`.
    static void wheelDown(QWidget *widget)
    {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }

    QScrollArea area;
    QComboBox *combo = nullptr;
    QSpinBox *spin = nullptr;
    QDateEdit *date = nullptr;
};

TEST_F(WheelFocusGuardTest, AFieldWithoutTheFocusKeepsItsValueAndTheFormScrolls)
{
    const struct
    {
        const char *name;
        QWidget *field;
        std::function<QString()> value;
    } cases[] = {
        {"combo", combo, [this] { return combo->currentText(); }},
        {"spin", spin, [this] { return QString::number(spin->value()); }},
        {"date", date, [this] { return date->date().toString(Qt::ISODate); }},
    };
    for (const auto &c : cases) {
        QWidget *field = c.field;
        EXPECT_EQ(field->focusPolicy(), Qt::StrongFocus) << c.name; // the wheel gives no focus
        area.findChild<QLineEdit *>()->setFocus();
        area.verticalScrollBar()->setValue(0);
        const QString before = c.value();

        wheelDown(field);
        EXPECT_EQ(c.value(), before) << c.name;
        EXPECT_GT(area.verticalScrollBar()->value(), 0) << c.name;
        EXPECT_FALSE(field->hasFocus()) << c.name;

        // Chosen by the user, the field takes the wheel.
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); })) << c.name;
        const int scrolled = area.verticalScrollBar()->value();
        wheelDown(field);
        EXPECT_NE(c.value(), before) << c.name;
        EXPECT_EQ(area.verticalScrollBar()->value(), scrolled) << c.name;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
