// The typed confirmation: text normalisation, the match rule, and the dialog's confirm button and answers.
#include "app/ui/dialogs/typed_confirmation_dialog.h"

#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Checks the confirmation on three levels: the pure text functions, a dialog built directly, and
// the awaited call that shows a dialog and answers true or false. The first and last are tables of
// cases, each run as its own test, while the dialog's button is followed key by key in one test.
// In the awaited tests the order matters: start the task, wait until its dialog is visible, type,
// close it, and only then collect the answer.
struct ConfirmationCase
{
    const char *name;
    QString required;
    QString typed;
    bool matches;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the struct.
// Without it a failing case would be printed in a far less readable form.
void PrintTo(const ConfirmationCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConfirmationMatchTest : public ::testing::TestWithParam<ConfirmationCase>
{};

TEST_P(ConfirmationMatchTest, MatchesOnlyTheNormalisedText)
{
    const ConfirmationCase &c = GetParam();
    EXPECT_EQ(confirmationMatches(c.required, c.typed), c.matches) << c.name;
}

// Both texts are normalised before they are compared, so "Ann O'Neil " equals the curly form,
// while letter case still counts. A required text that is blank after trimming matches nothing, or
// an empty field would confirm. The tests are named by index because the case names hold spaces,
// which GoogleTest does not allow in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmationMatchTest,
    ::testing::Values(ConfirmationCase{"curly apostrophe typed plain with a trailing space", u"Ann O\u2019Neil"_s,
                                       u"Ann O'Neil "_s, true},
                      ConfirmationCase{"other letter case", u"Ann O\u2019Neil"_s, u"ann o'neil"_s, false},
                      ConfirmationCase{"en dash typed as hyphen", u"Smith\u2013Jones"_s, u"Smith-Jones"_s, true},
                      ConfirmationCase{"curly double quotes", u"\u201CBob\u201D"_s, u"\"Bob\""_s, true},
                      ConfirmationCase{"ellipsis typed as three stops", u"Wait\u2026"_s, u"Wait..."_s, true},
                      ConfirmationCase{"no-break space inside", u"Mary\u00A0Ann"_s, u"Mary Ann"_s, true},
                      ConfirmationCase{"required only spaces", u"   "_s, u"   "_s, false},
                      ConfirmationCase{"required empty", QString(), QString(), false},
                      ConfirmationCase{"required only a no-break space", u"\u00A0"_s, u" "_s, false},
                      ConfirmationCase{"typed text missing a letter", u"Delete"_s, u"Delet"_s, false},
                      ConfirmationCase{"typed text with a letter more", u"Delete"_s, u"Deleted"_s, false}),
    [](const ::testing::TestParamInfo<ConfirmationCase> &p) { return "case" + std::to_string(p.index); });

TEST(NormaliseConfirmationText, ReplacesEveryTypographicFormThenTrims)
{
    // The seven single-quote forms and letters become 'a''b'', the four double-quote forms four
    // plain quotes, the six dashes six hyphens and the ellipsis three stops. The outer blanks go,
    // the no-break space included, and the single spaces between the groups stay.
    EXPECT_EQ(normaliseConfirmationText(u"\u00A0 \u2018a\u2019\u201Ab\u201B\u2032 \u201C\u201D\u201E\u2033 "
                                        u"\u2010\u2011\u2012\u2013\u2014\u2015\u2026 "_s),
              u"'a''b'' \"\"\"\" ------..."_s);
}

TEST(TypedConfirmationDialog, ConfirmEnablesOnlyWhileTheTextMatches)
{
    QWidget host;
    // Declared after its parent so that it is destroyed first; the other way round the host would
    // delete a dialog that lives on the stack.
    TypedConfirmationDialog dialog({u"Delete staff member"_s,
                                    {u"This cannot be undone."_s, u"Their shifts go too."_s},
                                    u"Ann O\u2019Neil"_s,
                                    u"Delete"_s,
                                    u"To confirm, type the staff member's name below exactly as shown."_s},
                                   &host);
    dialog.show();
    QPushButton *confirm = dialog.confirmButton();
    EXPECT_EQ(confirm->text(), u"Delete"_s);
    EXPECT_FALSE(confirm->isEnabled());
    // Focus arrives only once the window system has activated the dialog, hence the wait. The test
    // never sets it, so the dialog must do so itself.
    EXPECT_TRUE(testsupport::waitUntil([&] { return dialog.field()->hasFocus(); }, 2000));

    QTest::keyClicks(dialog.field(), u"Ann O'Nei"_s);
    EXPECT_FALSE(confirm->isEnabled());
    // Adds the missing letter and a trailing space, which trimming ignores.
    QTest::keyClicks(dialog.field(), u"l "_s);
    EXPECT_TRUE(confirm->isEnabled());
    // The first backspace takes only the space, so the text still matches; the second takes the
    // "l" and breaks the match.
    QTest::keyClick(dialog.field(), Qt::Key_Backspace);
    QTest::keyClick(dialog.field(), Qt::Key_Backspace);
    EXPECT_FALSE(confirm->isEnabled());

    QStringList shown;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        shown << label->text();
    // Other labels may exist. The required text must appear with its curly apostrophe, as given
    // and not normalised.
    EXPECT_THAT(
        shown, ::testing::IsSupersetOf({u"This cannot be undone."_s, u"Their shifts go too."_s, u"Ann O\u2019Neil"_s}));
}

struct TypedAnswerCase
{
    const char *name;
    QString typed;
    // A function of the dialog, because the table is built before any dialog exists.
    std::function<void(TypedConfirmationDialog *)> close;
    bool answer;
};

void PrintTo(const TypedAnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class TypedConfirmationAnswerTest : public ::testing::TestWithParam<TypedAnswerCase>
{};

TEST_P(TypedConfirmationAnswerTest, AnswersTrueOnlyForConfirm)
{
    const TypedAnswerCase &c = GetParam();
    QWidget host;
    host.show();
    // The task starts running at this call, so its dialog can be found and used while the answer
    // is still pending.
    auto task = showTypedConfirmationDialog(&host, {u"Remove"_s, {}, u"REMOVE"_s, u"Remove"_s, u"Type REMOVE"_s});
    TypedConfirmationDialog *dialog = nullptr;
    // The assert stops the test before a null dialog is used below.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            dialog = host.findChild<TypedConfirmationDialog *>();
            return dialog && dialog->isVisible();
        },
        2000));
    EXPECT_TRUE(dialog->isModal());
    QTest::keyClicks(dialog->field(), c.typed);
    c.close(dialog);
    EXPECT_EQ(testsupport::runTask(std::move(task)), c.answer) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, TypedConfirmationAnswerTest,
    ::testing::Values(
        TypedAnswerCase{"confirm", u"REMOVE"_s, [](TypedConfirmationDialog *d) { d->confirmButton()->click(); }, true},
        TypedAnswerCase{"enter in the field", u"REMOVE"_s,
                        [](TypedConfirmationDialog *d) { QTest::keyClick(d->field(), Qt::Key_Return); }, true},
        TypedAnswerCase{"enter without a match", u"REMOV"_s,
                        [](TypedConfirmationDialog *d) {
                            // Return must not confirm here, so the dialog stays open and reject()
                            // is what ends the task.
                            QTest::keyClick(d->field(), Qt::Key_Return);
                            d->reject();
                        },
                        false},
        TypedAnswerCase{
            "cancel", u"REMOVE"_s,
            [](TypedConfirmationDialog *d) { d->findChild<QPushButton *>(u"typedConfirmationCancel"_s)->click(); },
            false},
        TypedAnswerCase{"escape", u"REMOVE"_s, [](TypedConfirmationDialog *d) { QTest::keyClick(d, Qt::Key_Escape); },
                        false},
        TypedAnswerCase{"window closed", u"REMOVE"_s, [](TypedConfirmationDialog *d) { d->close(); }, false}),
    [](const ::testing::TestParamInfo<TypedAnswerCase> &p) { return "road" + std::to_string(p.index); });

} // namespace TAVRIN_UNIT
} // namespace
