// Dialogs at 1280 x 720 in both themes: no visible button or label lies outside its window or is drawn shorter
// than it needs, and each closes with Esc (it has a Cancel, Back or Close); a message over a dialog leaves its
// buttons clear.
#include "app/models/shift_pattern.h"
#include "tests/support/app_theme_scope.h"
#include "app/models/staff_client_results.h"
#include "app/services/theme_service.h"
#include "app/ui/dialogs/bulk_delete_result_dialog.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/dialogs/whatsapp_delivery_dialog.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/rota/live_regeneration_choice_dialog.h"
#include "app/ui/screens/rota/shift_cancellation.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Whether `w` sits inside a scroll area's viewport below `window` (it may be scrolled away on purpose).
bool insideScrollArea(const QWidget *w, const QWidget *window)
{
    for (const QWidget *up = w->parentWidget(); up && up != window; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(up))
            return true;
    return false;
}

/// The visible buttons and labels of `window` that lie partly outside it, or are shorter than they need.
QStringList clippedControls(QWidget *window)
{
    QStringList out;
    QList<QWidget *> controls;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        controls << b;
    for (QLabel *l : window->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            controls << l;
    for (QWidget *w : std::as_const(controls)) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith(u"qt_"_s))
            continue;
        const QString name = QString::fromLatin1(w->metaObject()->className()) + u" \""_s
                             + (qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text()
                                                          : qobject_cast<QAbstractButton *>(w)->text())
                                   .left(40)
                             + u"\" "_s + w->objectName();
        const QRect box(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!insideScrollArea(w, window) && !window->rect().contains(box))
            out << name + u": outside its window"_s;
        const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
        if (w->height() + 1 < needed)
            out << name + u": %1 px tall, needs %2"_s.arg(w->height()).arg(needed);
    }
    return out;
}

struct DialogCase
{
    const char *name;
    std::function<QDialog *(QWidget *parent)> make;
    std::function<void(QDialog *shown)> then = {}; ///< a change made once the dialog shows
};

std::vector<DialogCase> dialogCases()
{
    ShiftPattern::Fields night;
    night.id = u"night"_s;
    night.name = u"Waking night"_s;
    night.startTime = u"21:00"_s;
    night.endTime = u"07:00"_s;
    BulkDeleteResult result;
    result.deletedCount = 1;
    result.blockedCount = 1;
    result.results = {{u"a"_s, u"Ann Hughes"_s, u"deleted"_s, std::nullopt},
                      {u"b"_s, u"Bob Price"_s, u"blocked"_s, u"Has shifts on a published rota"_s}};
    return {
        {"typed confirmation",
         [](QWidget *p) {
             return new TypedConfirmationDialog({u"Delete staff member"_s,
                                                 {u"Deleting Ann O\u2019Neil removes her from every rota, her leave "
                                                  u"and her timesheets. This cannot be undone."_s},
                                                 u"Ann O\u2019Neil"_s,
                                                 u"Delete"_s,
                                                 u"To confirm, type the staff member's name below exactly as shown."_s},
                                                p);
         }},
        {"bulk delete result",
         [result](QWidget *p) {
             return new BulkDeleteResultDialog(u"Delete staff"_s, result,
                                               u"Kept records still have shifts on a published rota."_s, {}, p);
         }},
        {"WhatsApp delivery log error",
         [](QWidget *p) {
             return new WhatsAppDeliveryDialog(u"Could not read the WhatsApp delivery log: request timed out"_s, p);
         }},
        {"regenerate the live rota", [](QWidget *p) { return new LiveRegenerationChoiceDialog(3, p); }},
        {"shorten or move a shift",
         [night](QWidget *p) {
             auto *d = new CancelShiftDialog(u"Oak House, Mon 3 Mar, Waking night"_s, u"Ann Hughes"_s,
                                             QDate(2025, 3, 3), ShiftPattern(night), p);
             d->setKind(u"curtailed"_s);
             return d;
         }},
        {"a shift's cancellation turned into a move once open",
         [night](QWidget *p) {
             return new CancelShiftDialog(u"Oak House, Mon 3 Mar, Waking night"_s, u"Ann Hughes"_s, QDate(2025, 3, 3),
                                          ShiftPattern(night), p);
         },
         [](QDialog *d) { static_cast<CancelShiftDialog *>(d)->setKind(u"moved"_s); }},
        {"pick a date",
         [](QWidget *p) {
             return new DatePickerDialog({.objectName = u"datePicker"_s,
                                          .title = u"Date of Birth"_s,
                                          .initial = QDate(1990, 1, 1),
                                          .minimum = QDate(1950, 1, 1),
                                          .maximum = QDate(2025, 3, 5)},
                                         p);
         }},
    };
}

TEST(NothingClipped, DialogsAt1280By720InBothThemes)
{
    testsupport::AppThemeScope theme;
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ThemeService::holder().install(std::make_unique<ThemeService>());
    for (const bool dark : {false, true}) {
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        theme.apply(dark);
        QWidget window;
        window.resize(1280, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const DialogCase &c : dialogCases()) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " (dark)" : " (light)"));
            QPointer<QDialog> dialog = c.make(&window);
            dialog->setAttribute(Qt::WA_DeleteOnClose, false);
            dialog->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            QCoreApplication::processEvents();
            if (c.then) {
                c.then(dialog);
                QCoreApplication::processEvents();
            }
            EXPECT_LE(dialog->height(), 720);
            EXPECT_LE(dialog->width(), 1280);
            const QStringList clipped = clippedControls(dialog);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u"\n"_s).toStdString();
            QTest::keyClick(dialog, Qt::Key_Escape);
            EXPECT_FALSE(dialog->isVisible());
            delete dialog;
        }
    }
    ThemeService::holder().reset();
    PreferenceStore::install(nullptr);
}

TEST(NothingClipped, AMessageWithActionsShowsItsButtonsWhole)
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SnackBar *bar = SnackBar::showWithAction(&window, u"Offer sent to 3 staff for Oak House, Mon 3 Mar, Early."_s,
                                             u"Withdraw"_s, [] {});
    QCoreApplication::processEvents();
    const QStringList clipped = clippedControls(&window);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u"\n"_s).toStdString();
    for (QPushButton *b : {bar->actionButton(), bar->dismissButton()}) {
        const QRect inBar(b->mapTo(bar, QPoint(0, 0)), b->size());
        EXPECT_TRUE(bar->rect().contains(inBar)) << b->text().toStdString();
        EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString();
    }
}

TEST(NothingClipped, AMessageOverADialogLeavesItsButtonsClear)
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    LiveRegenerationChoiceDialog dialog(2, &window);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SnackBar *bar = SnackBar::show(&dialog, u"Could not regenerate the rota: the server did not answer in time."_s,
                                   SnackBar::Kind::error);
    QCoreApplication::processEvents();
    const QRect barBox(bar->mapTo(&dialog, QPoint(0, 0)), bar->size());
    for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
        if (!b->isVisible() || bar->isAncestorOf(b))
            continue;
        EXPECT_FALSE(barBox.intersects(QRect(b->mapTo(&dialog, QPoint(0, 0)), b->size()))) << b->text().toStdString();
    }
}

} // namespace TAVRIN_UNIT
} // namespace
