// Writes pictures of the statutory notifications register (with its dialogs), the compliance records
// register and the training list, light and dark, inside the main layout over the real services, on the
// demo organisation; a few notifications and a candour record are raised first on the session's own
// copy of its data (screenshot_support.h says how to run it).
#include "app/base/app_clock.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/compliance/statutory_notification_records.h"
#include "app/services/rota_api/rota_api_handover_notes.h"
#include "app/services/rota_api/rota_api_notifications.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/compliance_registers/compliance_record_dialog.h"
#include "app/ui/screens/compliance_registers/compliance_screen.h"
#include "app/ui/screens/compliance_registers/notification_dialogs.h"
#include "app/ui/screens/compliance_registers/regulatory_notifications_screen.h"
#include "app/ui/screens/compliance_registers/training_dialog.h"
#include "app/ui/screens/compliance_registers/training_management_screen.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// A raised notification from the demo's newest note, one marked due, a few filed, one decided not to
/// report, and an open candour record; once per session (the demo's own outstanding ones aside).
QCoro::Task<void> raiseDemoNotifications()
{
    RotaApiNotifications &api = RotaApiNotifications::instance();
    const QList<RegulatoryNotification> held = co_await api.getRegulatoryNotifications();
    // Anything past draft or due counts as a sign that the records were already raised, so a
    // second call adds nothing. Entries that are only draft or due don't stop the run.
    if (std::any_of(held.cbegin(), held.cend(),
                    [](const RegulatoryNotification &n) { return n.status != u"draft" && n.status != u"due"; }))
        co_return;
    const QList<HandoverNoteModel> notes =
        co_await RotaApiHandoverNotes::instance().getHandoverNotes(std::nullopt, std::nullopt, std::nullopt, 5);
    // One draft serves both branches below: it is tied to the first note returned, or raised by
    // itself when there are no notes, so the register gets an injury entry either way.
    RegulatoryNotificationDraft injury{u"reg18_serious_injury"_s, u"Fell in the lounge; ambulance called."_s};
    if (!notes.isEmpty())
        co_await api.createNotificationFromNote(notes.first().id, injury);
    else
        co_await api.createRegulatoryNotification(injury);
    const RegulatoryNotification abuse =
        co_await api.createRegulatoryNotification({u"reg18_abuse_allegation"_s, u"A relative raised a concern."_s});
    co_await api.updateRegulatoryNotification(abuse.id);
    // The returned record is kept because filing needs its id, so each creation must finish before
    // the call that follows it.
    const RegulatoryNotification riddor =
        co_await api.createRegulatoryNotification({u"riddor_over_7_day"_s, std::nullopt});
    co_await api.recordNotificationSubmission(u"HSE-20417"_s, riddor.id, u"online_form"_s,
                                              AppClock::nowUtc().addDays(-1));
    // Six filed entries give the settled list several rows. Even values of i are abuse allegations
    // and odd ones serious injuries, three of each.
    for (int i = 0; i < 6; ++i) {
        const RegulatoryNotificationDraft draft{i % 2 ? u"reg18_serious_injury"_s : u"reg18_abuse_allegation"_s,
                                                std::nullopt};
        const RegulatoryNotification filed = co_await api.createRegulatoryNotification(draft);
        const QString reference = u"CQC-"_s + QString::number(31870 + i);
        // The filing dates step back nine days at a time: i = 0 is 3 days ago, i = 1 is 12 and i =
        // 5 is 48. The references run from CQC-31870 to CQC-31875, so each row can be told apart.
        co_await api.recordNotificationSubmission(reference, filed.id, u"online_form"_s,
                                                  AppClock::nowUtc().addDays(-3 - 9 * i));
    }
    const RegulatoryNotification police =
        co_await api.createRegulatoryNotification({u"reg18_police_involvement"_s, std::nullopt});
    co_await api.markNotificationNotReportable(
        u"Police attended for a neighbour; no one using the service was involved."_s, police.id);
    co_await api.createDutyOfCandourRecord({true, u"Margaret Ellis"_s, u"Daughter"_s});
}

// The records are raised once, before the loops, and then each window size is pictured in each
// theme. One layout per pass visits notifications, compliance records and training in turn. Both
// sizes get the list pictures; the dialogs are opened at the wide size only.
TEST(ComplianceRegistersScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    // Runs the whole coroutine before a layout exists, so the screens load the raised records the
    // first time they fetch.
    testsupport::runTask(raiseDemoNotifications());

    for (const QSize size : {QSize(1280, 720), QSize(800, 900)}) {
        // This is the part added to file names, and it doubles as the size test: empty at 1280
        // wide, "_compact" at 800. The later wide.isEmpty() checks therefore mean the wide window.
        const QString wide = size.width() >= 1280 ? QString() : u"_compact"_s;
        screenshots::forEachTheme([&](bool, const QString &suffix) {
            MainLayout layout;
            layout.setGeometry(QRect(QPoint(0, 0), size));
            layout.show();

            layout.navigateTo(AppScreen::regulatoryNotifications);
            auto *notices = screenshots::waitForChild<RegulatoryNotificationsScreen>(layout);
            ASSERT_NE(notices, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !notices->isLoading(); }, 8000));
            screenshots::settle(800);
            screenshots::save(layout, u"regulatory_notifications"_s + wide, suffix);
            // A filed notification chosen in its list: its card beside the row (alone on a narrow window).
            if (notices->settledList()->model()->rowCount() > 0) {
                notices->openSettled(notices->settledList()->model()->at(0).id);
                // The settled card can lie below the visible part of the page. The scroll area
                // that must move is the one whose widget is the page itself, so scroll areas
                // nested inside the page are passed over.
                if (auto *settled = notices->page()->findChild<QWidget *>(u"regnotif-settled"_s))
                    for (QScrollArea *scroll : notices->findChildren<QScrollArea *>())
                        if (scroll->widget() == notices->page())
                            scroll->ensureWidgetVisible(settled, 0, 0);
                screenshots::settle(500);
                screenshots::save(layout, u"regulatory_notifications_open"_s + wide, suffix);
            }
            if (wide.isEmpty()) {
                // The dialog is opened through the screen's own action, then waited for, as it
                // need not be there when trigger() returns.
                notices->raiseAction()->trigger();
                ASSERT_NE(screenshots::waitForChild<RaiseNotificationDialog>(layout), nullptr);
                screenshots::settle(800);
                screenshots::saveWithDialogs(layout, u"regulatory_notifications_raise"_s, suffix);
                layout.findChild<RaiseNotificationDialog *>()->reject();
                screenshots::settle(200);
                // Buttons are matched by the end of their object name, and only the first match is
                // clicked. One dialog is enough, and leaving the loop at once avoids touching
                // buttons that the click may have caused to be replaced.
                for (QPushButton *b : notices->page()->findChildren<QPushButton *>())
                    if (b->objectName().endsWith(u"-filing"_s)) {
                        b->click();
                        break;
                    }
                // Whether there is a filing button depends on the records held, so a dialog that
                // doesn't appear within 3 seconds skips this picture instead of failing the test.
                if (auto *filing = screenshots::waitForChild<RecordFilingDialog>(layout, 3000)) {
                    screenshots::settle(500);
                    screenshots::saveWithDialogs(layout, u"regulatory_notifications_filing"_s, suffix);
                    filing->reject();
                    screenshots::settle(200);
                }
                // The buttons are looked up again rather than reusing the earlier list, since the
                // page may have been rebuilt since then.
                for (QPushButton *b : notices->page()->findChildren<QPushButton *>())
                    if (b->objectName().endsWith(u"-form"_s)) {
                        b->click();
                        break;
                    }
                // Optional like the filing dialog, but given 5 seconds to appear.
                if (auto *form = screenshots::waitForChild<PrefilledFormDialog>(layout, 5000)) {
                    screenshots::settle(500);
                    screenshots::saveWithDialogs(layout, u"regulatory_notifications_form"_s, suffix);
                    form->reject();
                    screenshots::settle(200);
                }
            }

            layout.navigateTo(AppScreen::compliance);
            auto *records = screenshots::waitForChild<ComplianceScreen>(layout);
            ASSERT_NE(records, nullptr);
            // Waits for the end of loading, not for content, so a register that ends in another
            // state is still pictured. That is why the dialog below first checks that there are
            // records.
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return records->pane()->load()->state() != ScreenLoad::State::loading; }, 8000));
            screenshots::settle(800);
            screenshots::save(layout, u"compliance_records"_s + wide, suffix);
            if (wide.isEmpty() && !records->recordsShowing().isEmpty()) {
                records->showRecordDialog(records->recordsShowing().first());
                ASSERT_NE(screenshots::waitForChild<ComplianceRecordDialog>(layout), nullptr);
                screenshots::settle(600);
                screenshots::saveWithDialogs(layout, u"compliance_record_dialog"_s, suffix);
                layout.findChild<ComplianceRecordDialog *>()->reject();
                screenshots::settle(200);
            }

            layout.navigateTo(AppScreen::training);
            auto *training = screenshots::waitForChild<TrainingManagementScreen>(layout);
            ASSERT_NE(training, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return training->isLoaded(); }, 8000));
            screenshots::settle(800);
            screenshots::save(layout, u"training"_s + wide, suffix);
            // at(0) needs a row, so an empty training list gives the list picture and no dialog
            // pictures.
            if (wide.isEmpty() && training->pane()->model()->rowCount() > 0) {
                training->showTrainingDialog(training->pane()->model()->at(0));
                ASSERT_NE(screenshots::waitForChild<TrainingDialog>(layout), nullptr);
                screenshots::settle(900);
                screenshots::saveWithDialogs(layout, u"training_dialog"_s, suffix);
                // Esc on an edited session asks before the edit is dropped.
                auto *dialog = layout.findChild<TrainingDialog *>();
                // The field is changed before Esc is sent, because the question is about unsaved
                // edits. A session named "Fire safety" would now read "Fire safety (refresher)".
                dialog->nameField()->setText(dialog->nameField()->text() + u" (refresher)"_s);
                // The key goes straight to the dialog, so the result doesn't depend on which field
                // or window has the focus.
                QTest::keyClick(dialog, Qt::Key_Escape);
                screenshots::settle(600);
                screenshots::saveWithDialogs(layout, u"training_discard_question"_s, suffix);
                // Cancel answers the question by keeping the edit, which clears the question away
                // before the training dialog itself is rejected. If no question came up, there is
                // nothing to click.
                if (auto *keep = dialog->findChild<QPushButton *>(u"confirmDialogCancel"_s))
                    keep->click();
                screenshots::settle(200);
                dialog->reject();
                screenshots::settle(200);
            }
        });
    }
}

} // namespace TAVRIN_UNIT
} // namespace
