// Writes pictures of the shared dialogs and small views, light and dark, when TAVRIN_SCREENSHOT_DIR names
// a folder; otherwise skipped. Used to look at them, not to check them.
#include "app/models/shift_pattern.h"
#include "app/models/staff_client_results.h"
#include "app/services/theme_service.h"
#include "app/ui/dialogs/bulk_delete_result_dialog.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/dialogs/shift_pattern_dialog.h"
#include "app/ui/dialogs/whatsapp_delivery_dialog.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_overlay.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/item_list_editor.h"
#include "app/ui/widgets/regulator_scope_notice.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/submission_state_label.h"
#include "platform/stores/memory_preference_store.h"

#include "tests/support/run_task.h"
#include "tools/screenshots/screenshot_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The widget is shown before adjustSize() so that its style and layout are in force when the size
// is worked out. A widget with a fixed width, such as the 560 wide `views` below, keeps that width
// and takes only its height from the layout. The image format comes from the ending of `path`, so
// callers pass a suffix that holds ".png".
void screenshotSave(QWidget &widget, const QString &path)
{
    widget.show();
    widget.adjustSize();
    QCoreApplication::processEvents();
    // grab() paints this widget and its children only. A dialog open over it is a window of its
    // own and would be missing, which is why the discard question further down goes through
    // saveWithDialogs() instead.
    widget.grab().save(path);
}

// The totals are written by hand and have to agree with the entries the loop makes: rows 0 and 2
// are "sent" (2), row 1 is "failed" (1). Change one and the other must follow, or the dialog shows
// sums that do not match its list.
WhatsAppDeliveryLog screenshotLog()
{
    WhatsAppDeliveryLog log;
    log.windowDays = 60;
    log.totals = {{u"sent"_s, 2}, {u"failed"_s, 1}};
    const QStringList names{u"Ann Hughes"_s, u"Bob Price"_s, u"Cara Doyle"_s};
    for (int i = 0; i < 3; ++i) {
        WhatsAppDeliveryEntry e;
        e.staffName = names[i];
        e.eventType = u"link_code"_s;
        e.outcome = i == 1 ? u"failed"_s : u"sent"_s;
        if (i == 1)
            e.detail = u"Number is not on WhatsApp"_s;
        // Fixed times keep the data the same from run to run. Each row is a day and an hour after
        // the one before: i = 0 gives 5 March 09:15, i = 1 gives 6 March 10:15, i = 2 gives 7
        // March 11:15.
        e.createdAt = QDateTime(QDate(2026, 3, 5 + i), QTime(9 + i, 15));
        log.entries << e;
    }
    return log;
}

// Needs no demo session: every dialog and view is built here from made-up values. One pass per
// theme builds them all anew, after the theme is applied, and the application's own style sheet
// and palette are put back after the last pass.
TEST(DialogScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QString oldSheet = app->styleSheet();
    const QPalette oldPalette = app->palette();
    // The store goes in before the theme service and comes out after it, so the service has a
    // preference store for as long as it exists.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ThemeService::holder().install(std::make_unique<ThemeService>());

    for (const bool dark : {false, true}) {
        // toggle() only flips the theme, so the current state is compared first. From a light
        // start the first pass leaves it alone and the second flips it once; from a dark start
        // both passes flip it.
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        ShellTheme::apply(*app, dark);
        const QString suffix = dark ? u"_dark.png"_s : u"_light.png"_s;

        TypedConfirmationDialog typed({u"Delete staff member"_s,
                                       {u"Deleting Ann O\u2019Neil removes her from every rota, her leave and her "
                                        u"timesheets. This cannot be undone."_s},
                                       u"Ann O\u2019Neil"_s,
                                       u"Delete"_s,
                                       u"To confirm, type the staff member's name below exactly as shown."_s});
        screenshotSave(typed, dir + u"/typed_confirmation"_s + suffix);
        // Typed with a straight apostrophe while the expected name has U+2019, so this picture
        // shows how the dialog takes a name typed on an ordinary keyboard. It reuses the dialog
        // above, so the empty state has to be saved before this line.
        typed.field()->setText(u"Ann O'Neil"_s);
        screenshotSave(typed, dir + u"/typed_confirmation_ready"_s + suffix);

        // A refused entry in the shift pattern dialog: the dialog stays, the reason under its field.
        ShiftPatternDialog pattern(std::nullopt, std::nullopt, {}, nullptr);
        pattern.findChild<QLineEdit *>(u"patternName"_s)->setText(u"Early"_s);
        pattern.findChild<QLineEdit *>(u"patternStart"_s)->setText(u"25:00"_s);
        // The refusal is handed in directly, with no submit behind it. Only the middle message is
        // set, for the start time: 25:00 is past 23, the highest hour of a 24-hour clock.
        pattern.setFieldErrors({}, u"Enter a 24-hour time as HH:mm, e.g. 08:00"_s, {});
        screenshotSave(pattern, dir + u"/shift_pattern_dialog_refused"_s + suffix);

        // Esc on a record dialog holding typed work asks before the work is dropped.
        {
            QWidget host;
            host.setObjectName(u"shellContent"_s);
            host.setAttribute(Qt::WA_StyledBackground);
            host.resize(1280, 720);
            host.show();
            // The Escape key below is meant for a window that is really on screen, so the host
            // must be exposed before a dialog is opened over it.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
            // Made on the heap with `host` as parent, which deletes it if it is still there when
            // the block ends. open() returns at once, unlike exec(), so the test can go on to type
            // and press keys.
            auto *typedPattern = new ShiftPatternDialog(std::nullopt, std::nullopt, {}, &host);
            typedPattern->open();
            typedPattern->findChild<QLineEdit *>(u"patternName"_s)->setText(u"Waking night"_s);
            QTest::keyClick(typedPattern, Qt::Key_Escape);
            screenshots::settle(500);
            screenshots::saveWithDialogs(host, u"discard_unsaved_question"_s, suffix);
            // Clears the question and the record dialog while their host still exists, so neither
            // is left open over the pictures that follow.
            screenshots::closeDialogs();
        }

        // The counts are set by hand to match the rows: "a" and "d" deleted (2), "b" blocked (1),
        // "c" not found (1). The failed row "e" is in none of these three, so they add up to 4 for
        // 5 rows. Row "c" has no name, to show a result that has only its id.
        BulkDeleteResult result;
        result.deletedCount = 2;
        result.blockedCount = 1;
        result.notFoundCount = 1;
        result.results = {{u"a"_s, u"Ann Hughes"_s, u"deleted"_s, std::nullopt},
                          {u"b"_s, u"Bob Price"_s, u"blocked"_s, u"Has shifts on a published rota"_s},
                          {u"c"_s, std::nullopt, u"not_found"_s, std::nullopt},
                          {u"d"_s, u"Dee Shah"_s, u"deleted"_s, std::nullopt},
                          {u"e"_s, u"Eli Ward"_s, u"failed"_s, u"Server error"_s}};
        BulkDeleteResultDialog bulk(u"Delete staff"_s, result, u"Kept records still have shifts on a published rota."_s,
                                    {});
        screenshotSave(bulk, dir + u"/bulk_delete_result"_s + suffix);

        WhatsAppDeliveryDialog delivery(screenshotLog());
        screenshotSave(delivery, dir + u"/whatsapp_delivery"_s + suffix);
        WhatsAppDeliveryLog unconfigured;
        unconfigured.windowDays = 60;
        unconfigured.totals = {{u"not_configured"_s, 2}};
        unconfigured.entries = screenshotLog().entries.mid(0, 2);
        // Taken by reference so the copied entries themselves change. The second one, Bob Price,
        // comes with the failure text from screenshotLog(), which must be cleared along with the
        // outcome.
        for (WhatsAppDeliveryEntry &e : unconfigured.entries) {
            e.outcome = u"not_configured"_s;
            e.detail.reset();
        }
        WhatsAppDeliveryDialog notSetUp(unconfigured);
        screenshotSave(notSetUp, dir + u"/whatsapp_delivery_not_configured"_s + suffix);
        // Built from a message instead of a log, for the state in which there are no deliveries to
        // list.
        WhatsAppDeliveryDialog failed(u"Could not read the WhatsApp delivery log: request timed out"_s);
        screenshotSave(failed, dir + u"/whatsapp_delivery_error"_s + suffix);

        // The widgets below are made without a parent. Adding them to the layout hands them to
        // `views`, which deletes them at the end of the pass.
        QWidget views;
        views.setObjectName(u"shellContent"_s);
        views.setAttribute(Qt::WA_StyledBackground);
        views.setFixedWidth(560);
        auto *layout = new QVBoxLayout(&views);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        layout->addWidget(new ItemListEditor({u"Check the fridge temperature"_s, u"Lock the back door"_s},
                                             [](const QStringList &) {}, {.enabled = true, .reorderWarning = true}));
        // Both labels get the same time, 14:07 on 5 March, so the flag alone accounts for any
        // difference between them.
        auto *chips = new QHBoxLayout();
        chips->addWidget(new SubmissionStateLabel(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), true));
        chips->addWidget(new SubmissionStateLabel(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), false));
        chips->addStretch();
        layout->addLayout(chips);
        layout->addWidget(new RegulatorScopeNotice(
            u"Services in Scotland are registered with the Care Inspectorate, not the CQC, so they are left out "
            u"of this export."_s));
        layout->addWidget(new ErrorRetryView(u"Could not load the dashboard."_s, [] {}));
        layout->addWidget(new EmptyState(u"inbox"_s, u"No notifications"_s, u"You're all caught up."_s));
        screenshotSave(views, dir + u"/small_views"_s + suffix);

        QWidget busyHost;
        busyHost.setObjectName(u"shellContent"_s);
        busyHost.setAttribute(Qt::WA_StyledBackground);
        busyHost.resize(480, 260);
        auto *busyLayout = new QVBoxLayout(&busyHost);
        busyLayout->addWidget(new QLabel(u"Rota for week of 2 Mar"_s));
        busyLayout->addWidget(new QLineEdit(u"Some field"_s));
        busyHost.show();
        // The guard has to live until the grab below. Being declared after `busyHost`, it is also
        // destroyed before it, so it never outlasts the widget it covers. screenshotSave() is not
        // used here, as its adjustSize() would change the 480 by 260 size.
        BusyOverlayGuard guard(&busyHost);
        SnackBar::show(&busyHost, u"Could not save the rota. Please try again."_s, SnackBar::Kind::error);
        QCoreApplication::processEvents();
        busyHost.grab().save(dir + u"/busy_overlay"_s + suffix);
    }

    // Taken down in the reverse order of setting up: the theme service first, then the store under
    // it.
    ThemeService::holder().reset();
    PreferenceStore::install(nullptr);
    app->setStyleSheet(oldSheet);
    app->setPalette(oldPalette);
}

} // namespace TAVRIN_UNIT
} // namespace
