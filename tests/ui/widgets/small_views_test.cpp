// Small shared views: the sign-off label, the regulator scope notice, the controller scope and the
// error-and-retry view.
#include "app/ui/widgets/dialog_controller_scope.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/regulator_scope_notice.h"
#include "app/ui/widgets/submission_state_label.h"

#include "tests/support/qt_printers.h"

#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Checks four small widgets directly, without a screen around them: the sign-off text and its
// chip, the scope notice, the scope that owns controllers, and the retry view. Inner labels and
// buttons are found by object name, so renaming one of those breaks these tests. Input that is
// absent or blank gets its own checks, since these views are expected to show nothing or do
// nothing then.
TEST(SubmissionStateLabel, TextByFlagAndTime)
{
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7)); // local time, as records hold it
    EXPECT_EQ(submissionStateLabel(false, at), u"Signed off 5 Mar, 14:07"_s);
    EXPECT_EQ(submissionStateLabel(true, at), u"Auto-submitted 5 Mar, 14:07 — not signed off"_s);
    EXPECT_EQ(submissionStateLabel(true, std::nullopt), std::nullopt);
    EXPECT_EQ(submissionStateLabel(false, std::nullopt), std::nullopt);
    // An instant given in UTC is read on the machine's clock.
    const QDateTime utc(QDate(2026, 7, 1), QTime(9, 30), QTimeZone::utc());
    // The expected text goes through the same local conversion, so the test holds in any time
    // zone: on a machine one hour ahead of UTC, 09:30 reads "1 Jul, 10:30". The C locale keeps the
    // month name in English.
    EXPECT_EQ(submissionStateLabel(false, utc),
              u"Signed off "_s + QLocale::c().toString(utc.toLocalTime(), u"d MMM, HH:mm"_s));
}

TEST(SubmissionStateLabel, ChipShowsOnlyWithATime)
{
    QWidget host;
    // The time comes first and the flag second, the reverse of the free function's order.
    auto *label = new SubmissionStateLabel(std::nullopt, true, &host);
    host.show();
    // Checked after the host is shown, because a child of a hidden window is never visible and the
    // check would pass for the wrong reason.
    EXPECT_FALSE(label->isVisible());
    label->setState(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), true);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), u"Auto-submitted 5 Mar, 14:07 — not signed off"_s);
    // The icon follows the flag: timer_off when auto-submitted, lock when signed off.
    EXPECT_EQ(label->findChild<QLabel *>(u"submissionStateIcon"_s)->property("icon").toString(), u"timer_off"_s);
    label->setState(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), false);
    EXPECT_EQ(label->findChild<QLabel *>(u"submissionStateIcon"_s)->property("icon").toString(), u"lock"_s);
}

TEST(RegulatorScopeNotice, ShowsTheTrimmedTextOrNothing)
{
    for (const std::optional<QString> &blank : {std::optional<QString>(), std::optional<QString>(u" \n\t "_s)}) {
        RegulatorScopeNotice notice(blank, QMargins(8, 8, 8, 8));
        EXPECT_EQ(notice.findChild<QFrame *>(u"regulator-scope-notice"_s), nullptr);
        EXPECT_TRUE(notice.isHidden());
    }
    RegulatorScopeNotice notice(u"  Outside CQC scope: Scottish services.  "_s, QMargins(4, 6, 4, 6));
    const QFrame *box = notice.findChild<QFrame *>(u"regulator-scope-notice"_s);
    ASSERT_NE(box, nullptr);
    // Outer spaces go, while those between words stay.
    EXPECT_EQ(box->findChild<QLabel *>(u"regulatorScopeText"_s)->text(), u"Outside CQC scope: Scottish services."_s);
    EXPECT_EQ(notice.layout()->contentsMargins(), QMargins(4, 6, 4, 6));
}

TEST(DialogControllerScope, DisposesItsControllersAfterTheChild)
{
    auto *child = new QLabel(u"content"_s);
    auto *first = new QObject();
    auto *second = new QObject(child); // owned through the child: deleted once
    QStringList order;
    // Context object for the connections; declared after the list, it is destroyed first and cuts
    // them while the list still exists.
    QObject probe;
    QObject::connect(child, &QObject::destroyed, &probe, [&] { order << u"child"_s; });
    QObject::connect(first, &QObject::destroyed, &probe, [&] { order << u"first"_s; });
    QObject::connect(second, &QObject::destroyed, &probe, [&] { order << u"second"_s; });
    {
        // Takes a controller of its own, one that the child already owns, and a null entry, which
        // must be tolerated.
        DialogControllerScope scope({first, second, nullptr}, child);
        EXPECT_EQ(scope.child(), child);
        EXPECT_EQ(child->parentWidget(), &scope);
        EXPECT_TRUE(order.isEmpty());
    }
    // Each goes once, and the scope's own controller only after the content.
    EXPECT_THAT(order, ::testing::UnorderedElementsAre(u"child"_s, u"second"_s, u"first"_s));
    // The child and the controller it owns may report in either order; the last place is fixed
    // because content may use its controller until it is gone.
    EXPECT_EQ(order.last(), u"first"_s);
}

TEST(ErrorRetryView, ShowsTheMessageAndRetries)
{
    int retries = 0;
    ErrorRetryView view(u"Could not load the dashboard."_s, [&] { ++retries; });
    EXPECT_EQ(view.findChild<QLabel *>(u"errorRetryMessage"_s)->text(), u"Could not load the dashboard."_s);
    auto *retry = view.findChild<QPushButton *>(u"errorRetryButton"_s);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), u"Retry"_s);
    // Pressed twice to show that the callback is not used up by the first press.
    retry->click();
    retry->click();
    EXPECT_EQ(retries, 2);

    ErrorRetryView noAction(u"x"_s, {});
    noAction.findChild<QPushButton *>(u"errorRetryButton"_s)->click(); // no action: nothing happens
}

} // namespace TAVRIN_UNIT
} // namespace
