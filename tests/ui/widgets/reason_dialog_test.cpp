// The refusal question: the reason comes back exactly as typed once confirmed, none on Cancel; the
// explanation line only when there is one; the object names follow the stem a screen gives.
#include "app/ui/widgets/reason_dialog.h"

#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Each test gets its own parent window on screen. Dialogs are made as its children, so a test can
// reach one that `ask` opened by searching the window, without being handed a pointer.
class ReasonDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(640, 480);
        window->show();
    }

    // Polls until a dialog child exists and is visible. `found` keeps what the last poll saw, so
    // it is null when no dialog appeared, and callers check it before use.
    ReasonDialog *openDialog() const
    {
        ReasonDialog *found = nullptr;
        testsupport::waitUntil([&] {
            found = window->findChild<ReasonDialog *>();
            return found && found->isVisible();
        });
        return found;
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(ReasonDialogTest, AnswersTheReasonAsTypedOrNoneOnCancel)
{
    struct Case
    {
        const char *name;
        QString typed;
        bool confirm;
        // An empty reason and no reason differ: confirming an untouched field gives an optional
        // holding an empty string, while Cancel gives `nullopt`.
        std::optional<QString> answer;
    };
    const std::vector<Case> cases = {
        {"typed and confirmed", u"  short staffed "_s, true, u"  short staffed "_s},
        {"empty and confirmed", QString(), true, QString()},
        {"typed and cancelled", u"busy"_s, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The task is kept rather than waited for here, because its answer depends on the click
        // made below.
        auto asked = ReasonDialog::ask(window.get(), u"Reject swap?"_s, u"Reject"_s, u"swapReject"_s);
        ReasonDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->reasonField(), c.typed);
        QTest::mouseClick(c.confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
        EXPECT_EQ(testsupport::runTask(std::move(asked)), c.answer);
        // `findChild` matches by type alone, so a dialog left from this case could be picked up by
        // `openDialog` in the next one.
        EXPECT_TRUE(testsupport::waitUntil([&] { return window->findChild<ReasonDialog *>() == nullptr; }));
    }
}

TEST_F(ReasonDialogTest, NamesTextsAndTheExplanationLineFollowWhatTheScreenGives)
{
    ReasonDialog::Texts texts;
    texts.title = u"Revoke Approved Leave?"_s;
    texts.message = u"The dates will be freed."_s;
    texts.confirm = u"Revoke"_s;
    texts.names = u"declineLeave"_s;
    // Built directly and never shown. As a local it is destroyed before the fixture's window,
    // which therefore never deletes it as a child.
    ReasonDialog withLine(texts, window.get());
    EXPECT_EQ(withLine.objectName(), u"declineLeaveDialog"_s);
    EXPECT_EQ(withLine.windowTitle(), u"Revoke Approved Leave?"_s);
    EXPECT_EQ(withLine.titleLabel()->objectName(), u"declineLeaveTitle"_s);
    EXPECT_EQ(withLine.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(withLine.reasonField()->objectName(), u"declineLeaveReason"_s);
    EXPECT_EQ(withLine.confirmButton()->objectName(), u"declineLeaveConfirm"_s);
    EXPECT_EQ(withLine.confirmButton()->text(), u"Revoke"_s);
    EXPECT_EQ(withLine.confirmButton()->property("variant").toString(), u"danger"_s);
    EXPECT_EQ(withLine.cancelButton()->objectName(), u"declineLeaveCancel"_s);
    const QLabel *line = withLine.findChild<QLabel *>(u"declineLeaveText"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), u"The dates will be freed."_s);

    // Only the message changes. The search below starts at `without`, so the label of `withLine`,
    // still alive under the same window, cannot match.
    texts.message.clear();
    const ReasonDialog without(texts, window.get());
    EXPECT_EQ(without.findChild<QLabel *>(u"declineLeaveText"_s), nullptr);
}

} // namespace TAVRIN_UNIT
} // namespace
