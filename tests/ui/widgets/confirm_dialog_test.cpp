// The yes/no dialog answers the coroutine that awaits it, however it closes, and goes away afterwards.
#include "app/ui/widgets/confirm_dialog.h"
#include "tests/support/wait_until.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Opens the dialog from a coroutine, closes it in one of several ways and checks the answer the
// coroutine receives. confirmTestAskInto starts the question and writes the answer through a
// pointer, while the test polls the host for the dialog, runs the case's close function and waits
// first for the answer, then for the dialog's deletion. Only the confirm button may yield true;
// each other way counts as no.
struct ConfirmCloseCase
{
    const char *name;
    std::function<void(QDialog *)> close;
    bool answer;
};

void PrintTo(const ConfirmCloseCase &c, std::ostream *os)
{
    *os << c.name;
}

// Awaited from a detached coroutine, as a button handler does: nothing waits on the task itself.
QCoro::Task<void> confirmTestAskInto(QWidget *host, std::optional<bool> *answer)
{
    *answer = co_await ConfirmDialog::ask(host, {u"Sign Out"_s, u"Sure?"_s, u"Cancel"_s, u"Sign Out"_s, true});
}

class ConfirmDialogAnswerTest : public ::testing::TestWithParam<ConfirmCloseCase>
{};

TEST_P(ConfirmDialogAnswerTest, AnswersTheAwaitingCoroutineAndIsDeleted)
{
    const ConfirmCloseCase &c = GetParam();
    QWidget host;
    host.show();
    for (int round = 0; round < 2; ++round) { // a second question after the first was answered
        std::optional<bool> answer;
        // The returned task is dropped and the coroutine carries on by itself. It holds the
        // address of a local, so the test has to wait for the answer before the round ends and
        // that local goes away.
        confirmTestAskInto(&host, &answer);
        QPointer<QDialog> dialog;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                dialog = host.findChild<QDialog *>(u"confirmDialog"_s);
                return dialog && dialog->isVisible();
            },
            2000))
            << c.name;
        c.close(dialog);
        ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }, 2000)) << c.name << " round " << round;
        EXPECT_EQ(*answer, c.answer) << c.name;
        // The second round looks for a dialog with the same object name, so the first must be gone
        // by then or findChild could return the old one.
        EXPECT_TRUE(testsupport::waitUntil([&] { return dialog.isNull(); }, 2000)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ConfirmDialogAnswerTest,
    ::testing::Values(
        ConfirmCloseCase{"confirm", [](QDialog *d) { d->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click(); },
                         true},
        ConfirmCloseCase{"cancel", [](QDialog *d) { d->findChild<QPushButton *>(u"confirmDialogCancel"_s)->click(); },
                         false},
        ConfirmCloseCase{"escape", [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        ConfirmCloseCase{"window closed", [](QDialog *d) { d->close(); }, false}),
    [](const ::testing::TestParamInfo<ConfirmCloseCase> &param) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "window
        // closed" becomes "window_closed".
        std::string name = param.param.name;
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

} // namespace TAVRIN_UNIT
} // namespace
