// The WhatsApp delivery log dialog: its content for each shape of log, the error texts, and the
// "Delivery" button that loads the log and shows the dialog.
#include "app/models/staff_client_results.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/dialogs/whatsapp_delivery_dialog.h"

#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Checks the delivery log in two stages: first the body built from a hand-made log, read back
// through the object names of its labels, then the button that loads a log and opens the dialog.
// The body tests need no event loop, as the labels are there once the body is built. In the button
// tests the load stops at a gate button, so a test decides when it ends, and with which log or
// error. A test therefore starts the load, checks or changes something, clicks the gate and then
// looks for the dialog under the screen.
WhatsAppDeliveryEntry deliveryEntry(const QString &name, const QString &outcome, std::optional<QString> detail)
{
    WhatsAppDeliveryEntry e;
    e.staffId = u"s-"_s + name;
    e.staffName = name;
    e.eventType = u"link_code"_s;
    e.outcome = outcome;
    e.detail = std::move(detail);
    e.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7)); // local time, as the record holds it
    return e;
}

// The window length travels in the log, and the texts must quote it from there. Without entries
// the log holds totals only.
WhatsAppDeliveryLog deliveryLog(qint64 days, QList<std::pair<QString, qint64>> totals,
                                QList<WhatsAppDeliveryEntry> entries = {})
{
    WhatsAppDeliveryLog log;
    log.windowDays = days;
    log.totals = std::move(totals);
    log.entries = std::move(entries);
    return log;
}

// Gives the texts in the order of the child objects, so comparing whole lists also checks the
// order of the blocks. A null name matches labels of any name.
QStringList deliveryTexts(const QWidget *body, const QString &name)
{
    QStringList out;
    for (const QLabel *label : body->findChildren<QLabel *>(name))
        out << label->text();
    return out;
}

TEST(WhatsAppDeliveryBody, OnlySkippedMessagesShowTheProviderFault)
{
    // Two counts, because the wording changes between "3 WhatsApp messages" and "1 WhatsApp
    // message".
    for (const auto &[count, word] :
         {std::pair{3, "3 WhatsApp messages could"}, std::pair{1, "1 WhatsApp message could"}}) {
        QWidget host;
        QWidget *body = whatsAppDeliveryBody(deliveryLog(60, {{u"skipped_no_context"_s, count}}), &host);
        const QStringList warning = deliveryTexts(body, u"whatsappSkippedNoContext"_s);
        ASSERT_EQ(warning.size(), 1);
        EXPECT_TRUE(warning[0].startsWith(QString::fromUtf8(word))) << warning[0].toStdString();
        EXPECT_TRUE(warning[0].contains(u"in the last 60 days"_s));
        EXPECT_TRUE(warning[0].contains(u"contact support"_s));
        // With nothing but skipped messages the warning stands alone: no attempted count and no
        // totals beside it.
        EXPECT_EQ(body->findChildren<QLabel *>().size(), 1); // nothing else
    }
}

TEST(WhatsAppDeliveryBody, NoAttemptsSaysSoWithTheServersWindow)
{
    QWidget host;
    QWidget *body = whatsAppDeliveryBody(deliveryLog(30, {}), &host);
    QStringList all;
    for (const QLabel *label : body->findChildren<QLabel *>())
        all << label->text();
    // Comparing all labels also proves that no total, heading or warning is shown. The window is
    // 30 days here and 60 elsewhere, so a fixed number in the text would fail.
    EXPECT_EQ(all, (QStringList{u"No WhatsApp messages have been attempted in the last 30 days."_s}));
}

TEST(WhatsAppDeliveryBody, NeverConfiguredShowsTheWarningTotalsAndEntries)
{
    QList<WhatsAppDeliveryEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries << deliveryEntry(u"Worker %1"_s.arg(i), u"not_configured"_s, std::nullopt);
    QWidget host;
    // The total and the entries agree, five of each, and all have the same outcome, which is what
    // brings up the warning.
    QWidget *body = whatsAppDeliveryBody(deliveryLog(60, {{u"not_configured"_s, 5}}, entries), &host);

    const QStringList warning = deliveryTexts(body, u"whatsappNeverConfigured"_s);
    ASSERT_EQ(warning.size(), 1);
    EXPECT_TRUE(warning[0].contains(u"None of the 5 messages sent in the last 60 days reached WhatsApp"_s));
    // The warning takes the place of the attempted count.
    EXPECT_TRUE(deliveryTexts(body, u"whatsappAttempted"_s).isEmpty());
    EXPECT_EQ(deliveryTexts(body, u"whatsappTotal"_s), (QStringList{u"Not sent — WhatsApp is not configured: 5"_s}));
    const QStringList headings = deliveryTexts(body, u"whatsappEntryHeading"_s);
    ASSERT_EQ(headings.size(), 5);
    EXPECT_EQ(headings[0], u"Worker 0 — Not sent — WhatsApp is not configured"_s);
    EXPECT_EQ(headings[4], u"Worker 4 — Not sent — WhatsApp is not configured"_s);
}

TEST(WhatsAppDeliveryBody, AttemptsShowTheCountTotalsAndOneBlockPerEntry)
{
    QWidget host;
    QWidget *body =
        whatsAppDeliveryBody(deliveryLog(60, {{u"sent"_s, 2}, {u"failed"_s, 1}, {u"skipped_no_context"_s, 4}},
                                         {deliveryEntry(u"Ann"_s, u"sent"_s, std::nullopt),
                                          deliveryEntry(u"Bob"_s, u"failed"_s, u"number not on WhatsApp"_s),
                                          deliveryEntry(u"Cy"_s, u"queued_for_retry"_s, u""_s)}),
                             &host);
    // Two sent and one refused make 3 attempted; the four skipped messages do not count as
    // attempts.
    EXPECT_EQ(deliveryTexts(body, u"whatsappAttempted"_s), (QStringList{u"3 attempted in the last 60 days."_s}));
    EXPECT_TRUE(deliveryTexts(body, u"whatsappNeverConfigured"_s).isEmpty());
    // The skipped messages appear only as a total here, since the separate warning is for a log
    // with nothing else in it.
    EXPECT_TRUE(deliveryTexts(body, u"whatsappSkippedNoContext"_s).isEmpty());
    EXPECT_THAT(deliveryTexts(body, u"whatsappTotal"_s),
                ::testing::UnorderedElementsAre(u"Sent: 2"_s, u"Refused by WhatsApp: 1"_s,
                                                u"Not sent — missing details (report this to support): 4"_s));
    // An outcome the dialog has no wording for is shown as its own code with spaces for
    // underscores: queued_for_retry becomes "queued for retry".
    EXPECT_EQ(deliveryTexts(body, u"whatsappEntryHeading"_s),
              (QStringList{u"Ann — Sent"_s, u"Bob — Refused by WhatsApp"_s, u"Cy — queued for retry"_s}));
    // A missing detail (Ann) and an empty one (Cy) both leave out the last part, with no dangling
    // dot. The event type is shown as it is, underscore included.
    EXPECT_EQ(deliveryTexts(body, u"whatsappEntryDetails"_s),
              (QStringList{u"5 Mar, 14:07 · link_code"_s, u"5 Mar, 14:07 · link_code · number not on WhatsApp"_s,
                           u"5 Mar, 14:07 · link_code"_s}));
    EXPECT_NE(body->findChild<QFrame *>(u"divider"_s), nullptr);
}

// Holds a screen with the button on it and a loader that counts its calls. The loader reads the
// failure and the answer only after the gate is clicked, so a test may set them up to that moment.
class WhatsAppDeliveryButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen = std::make_unique<QWidget>();
        button = new WhatsAppDeliveryButton(screen.get(), [this]() -> QCoro::Task<WhatsAppDeliveryLog> {
            ++loads;
            // Waits for the next click only: a click on the gate before the load has started is
            // not remembered, and the load would then hang.
            co_await qCoro(&gate, &QPushButton::clicked);
            // Throws inside the coroutine, so the error reaches the button's code when it awaits
            // the load, with its original type.
            if (failure)
                std::rethrow_exception(failure);
            co_return answer;
        });
        screen->show();
    }
    // A timeout is recorded as a failure but does not stop the test, so callers check the result
    // for null before using it.
    WhatsAppDeliveryDialog *openDialog()
    {
        WhatsAppDeliveryDialog *found = nullptr;
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                found = screen->findChild<WhatsAppDeliveryDialog *>();
                return found && found->isVisible();
            },
            2000));
        return found;
    }

    std::unique_ptr<QWidget> screen;
    // The screen owns the button, so this turns null when the screen is destroyed.
    QPointer<WhatsAppDeliveryButton> button;
    // Not a child of the screen, so it can still be clicked after the screen is gone.
    QPushButton gate;
    int loads = 0;
    std::exception_ptr failure;
    WhatsAppDeliveryLog answer = deliveryLog(60, {});
};

TEST_F(WhatsAppDeliveryButtonTest, DisabledWhileLoadingThenShowsTheLog)
{
    EXPECT_EQ(button->text(), u"Delivery"_s);
    EXPECT_EQ(button->objectName(), u"whatsappDeliveryButton"_s);
    button->click();
    EXPECT_FALSE(button->isEnabled());
    // click() on a disabled button does nothing, so the loader's count stays at 1.
    button->click(); // ignored while loading
    EXPECT_EQ(loads, 1);
    gate.click();
    WhatsAppDeliveryDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The button is free again as soon as the log has loaded, while the dialog is still open.
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(dialog->windowTitle(), u"WhatsApp delivery"_s);
    EXPECT_EQ(
        deliveryTexts(dialog, QString()).contains(u"No WhatsApp messages have been attempted in the last 60 days."_s),
        true);
    dialog->findChild<QPushButton *>(u"whatsappDeliveryClose"_s)->click();
    // The closed dialog must also leave the screen's children, which may take some turns of the
    // event loop.
    EXPECT_TRUE(testsupport::waitUntil([&] { return screen->findChild<WhatsAppDeliveryDialog *>() == nullptr; }, 2000));
}

TEST_F(WhatsAppDeliveryButtonTest, AFailureShowsWhatAPersonMayReadInTheDialog)
{
    // A refusal in its own words; anything else after the sentence, never a developer's text.
    const struct
    {
        // An exception_ptr lets errors of different types share one table and still be thrown as
        // what they are.
        std::exception_ptr error;
        QString text;
    } cases[] = {
        {std::make_exception_ptr(RotaApiException(500, u"Delivery log unavailable"_s)), u"Delivery log unavailable"_s},
        {std::make_exception_ptr(RotaApiException(403, uR"({"detail":{"message":"Admins only"}})"_s)),
         u"Admins only"_s},
        {std::make_exception_ptr(RotaApiTimeoutException()),
         u"Could not read the WhatsApp delivery log: The request timed out. Please check your connection and try "
         u"again."_s},
        {std::make_exception_ptr(RotaApiNetworkUnavailableException()),
         u"Could not read the WhatsApp delivery log: No internet connection. Please try again."_s},
        {std::make_exception_ptr(std::runtime_error("json.exception.type_error.302")),
         u"Could not read the WhatsApp delivery log: Something went wrong. Please try again."_s},
    };
    // The first two errors bring words of their own, a plain body or the message inside the JSON
    // detail, and are shown as they are. The rest get the fixed sentence in front, and the
    // runtime_error's own text never appears.
    for (const auto &c : cases) {
        failure = c.error;
        // Called directly and not by a click, so that the test holds the task and can run it to
        // its end.
        auto task = button->showDelivery();
        gate.click();
        WhatsAppDeliveryDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr) << c.text.toStdString();
        EXPECT_EQ(dialog->findChild<QLabel *>(u"whatsappDeliveryError"_s)->text(), c.text);
        const QPointer<WhatsAppDeliveryDialog> held(dialog);
        // Closing the dialog lets the task finish; it has to be finished before the next case
        // starts a new load.
        dialog->reject();
        testsupport::runTask(std::move(task));
        // The pointer is null if the dialog is already deleted, and deleting null does nothing. A
        // dialog left behind could be found by the next openDialog() in place of the new one.
        delete held.data(); // the next case finds its own dialog
    }
}

TEST_F(WhatsAppDeliveryButtonTest, ScreenBusyDisablesAndAGoneScreenShowsNothing)
{
    button->setScreenBusy(true);
    EXPECT_FALSE(button->isEnabled());
    button->setScreenBusy(false);
    EXPECT_TRUE(button->isEnabled());

    auto task = button->showDelivery();
    // Destroys the button as well, while its load is still waiting at the gate. The task must then
    // end without touching either of them.
    screen.reset();
    gate.click();
    testsupport::runTask(std::move(task));
    // With its screen gone a dialog could only be a top-level window, so all of those are
    // searched.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<WhatsAppDeliveryDialog *>(w), nullptr);
}

} // namespace TAVRIN_UNIT
} // namespace
