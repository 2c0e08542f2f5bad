// In-app help: the organisation's words put into topic texts, the help button's tooltip, and the
// dialog's content and ways of closing.
#include "app/services/core/child_entity_label.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"
#include "app/ui/widgets/app_help.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_dialog.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Checks how help topics written with placeholders such as {client} turn into the organisation's
// own words in plain strings, in a button's tooltip and in the open dialog. The words live in two
// process-wide objects, which useWords changes and the fixture resets around each test. A test
// usually builds a topic, sets the words before or after building a widget, and then reads the
// labels by object name, so the moment at which the words change is part of what is tested. The
// last tests cover how the dialog closes and how its card follows the window size.
class AppHelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store goes in before the resets and TearDown takes it out after them, so both rounds
        // of resets run with the memory store installed.
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        ChildEntityLabel::instance().reset();
        SectorVocabulary::instance().reset();
    }
    void TearDown() override
    {
        // The word objects outlive the test, so words set by useWords would reach the next test
        // without these resets.
        ChildEntityLabel::instance().reset();
        SectorVocabulary::instance().reset();
        PreferenceStore::install(nullptr);
    }

    // Takes the words capitalised, as {Client} and {Workers} show them. The lower-case
    // placeholders are derived from the same values: "Service User" also gives "service user" for
    // {client}.
    static void useWords(const QString &client, const QString &clients, const QString &worker, const QString &workers)
    {
        ChildEntityLabel::instance().singular().setValue(client);
        ChildEntityLabel::instance().plural().setValue(clients);
        SectorVocabulary::instance().worker().setValue(worker);
        SectorVocabulary::instance().workerPlural().setValue(workers);
    }

    // Collects the text of each label with this object name under root, in the order findChildren
    // returns them; the callers compare whole lists, so a missing, extra or misplaced label fails.
    // No match gives an empty list.
    static QStringList labelTexts(const QWidget *root, const QString &name)
    {
        QStringList out;
        for (const QLabel *label : root->findChildren<QLabel *>(name))
            out << label->text();
        return out;
    }
};

TEST_F(AppHelpTest, PlaceholdersTakeTheOrganisationsWords)
{
    struct Case
    {
        const char *name;
        QString text;
        QString withDefaults;
        QString withOwnWords;
    };
    // Read while the defaults are still in force, so the "all eight" case holds whatever the
    // default worker words are. The client defaults are written out in the cases instead.
    const QString worker = SectorVocabulary::instance().worker().value();
    const QString workers = SectorVocabulary::instance().workerPlural().value();
    // Names match exactly, with case and without spaces, and anything unmatched stays as typed.
    // The nested case shows a single pass: in "{{client}}" the inner part becomes "client" and the
    // outer braces stay, giving "{client}", which is not replaced a second time.
    const std::vector<Case> cases = {
        {"singular lower", u"Pick a {client}."_s, u"Pick a client."_s, u"Pick a service user."_s},
        {"plural as stored", u"{Clients} list"_s, u"Clients list"_s, u"Service Users list"_s},
        {"all eight", u"{client}|{clients}|{Client}|{Clients}|{worker}|{workers}|{Worker}|{Workers}"_s,
         u"client|clients|Client|Clients|"_s + worker.toLower() + u"|"_s + workers.toLower() + u"|"_s + worker + u"|"_s
             + workers,
         u"service user|service users|Service User|Service Users|care worker|care workers|Care Worker|Care Workers"_s},
        {"adjacent", u"{client}{client}"_s, u"clientclient"_s, u"service userservice user"_s},
        {"capitals stay", u"{CLIENT} and {WORKERS}"_s, u"{CLIENT} and {WORKERS}"_s, u"{CLIENT} and {WORKERS}"_s},
        {"spaces stay", u"{ client } and { client}"_s, u"{ client } and { client}"_s, u"{ client } and { client}"_s},
        {"unknown name stays", u"{site} for {client}"_s, u"{site} for client"_s, u"{site} for service user"_s},
        {"no placeholder", u"Plain text, {braces} aside: {}"_s, u"Plain text, {braces} aside: {}"_s,
         u"Plain text, {braces} aside: {}"_s},
        {"nested braces", u"{{client}}"_s, u"{client}"_s, u"{service user}"_s},
    };
    // This round must come before useWords, as withDefaults describes the words left by SetUp.
    for (const Case &c : cases)
        EXPECT_EQ(AppHelp::substitute(c.text), c.withDefaults) << c.name;
    // The words are read at each call, so a change of words shows at once.
    useWords(u"Service User"_s, u"Service Users"_s, u"Care Worker"_s, u"Care Workers"_s);
    for (const Case &c : cases)
        EXPECT_EQ(AppHelp::substitute(c.text), c.withOwnWords) << c.name;
}

TEST_F(AppHelpTest, ResolveSubstitutesEveryTextAndLeavesTheTopicAlone)
{
    useWords(u"Resident"_s, u"Residents"_s, u"Carer"_s, u"Carers"_s);
    const HelpTopic topic{
        u"{Clients}"_s, {{u"Adding a {client}"_s, u"Ask your {workers}.\nThen save."_s}, {u"Plain"_s, u"No words."_s}}};
    // Kept to prove that resolve returns a new topic and leaves its argument with the placeholders
    // still in it.
    const HelpTopic copy = topic;
    const HelpTopic resolved = AppHelp::resolve(topic);
    EXPECT_EQ(topic, copy);
    EXPECT_EQ(resolved.title, u"Residents"_s);
    ASSERT_EQ(resolved.sections.size(), 2);
    EXPECT_EQ(resolved.sections[0].heading, u"Adding a resident"_s);
    // The line break inside the body survives; only the placeholder before the full stop changes.
    EXPECT_EQ(resolved.sections[0].body, u"Ask your carers.\nThen save."_s);
    EXPECT_EQ(resolved.sections[1], topic.sections[1]);
}

TEST_F(AppHelpTest, HelpButtonTooltipUsesTheWordsWhenBuilt)
{
    QWidget screen;
    const HelpTopic topic{u"{Clients} and {workers}"_s, {}};
    // Each button is built after the words it should show are in place: the first with the
    // defaults, the second once useWords has run.
    HelpButton before(topic, &screen);
    EXPECT_EQ(before.toolTip(), u"Help \u2014 Clients and "_s + SectorVocabulary::instance().workerPluralLower());
    useWords(u"Site User"_s, u"Site Users"_s, u"Officer"_s, u"Officers"_s);
    HelpButton after(topic, &screen);
    EXPECT_EQ(after.toolTip(), u"Help \u2014 Site Users and officers"_s);
    EXPECT_FALSE(after.icon().isNull());
    EXPECT_EQ(after.topic(), topic); // kept unresolved, so each opening reads the words afresh
}

TEST_F(AppHelpTest, ButtonOpensTheResolvedTopicInTheDialog)
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    auto *button = new QToolButton(&window);
    const HelpTopic topic{
        u"{Client} records"_s,
        {{u"What it shows"_s, u"Every {client}.\n\nOne per row."_s}, {u"Who can edit"_s, u"Admins."_s}}};
    // HelpButton is an action rather than a widget, so a QToolButton carries it and a click on
    // that button triggers it.
    auto *action = new HelpButton(topic, &window);
    button->setDefaultAction(action);
    // Set after the button was built and before the click, so "Resident records" in the dialog
    // shows that the topic is resolved on opening, not on construction.
    useWords(u"Resident"_s, u"Residents"_s, u"Carer"_s, u"Carers"_s);
    QTest::mouseClick(button, Qt::LeftButton);

    auto *dialog = window.findChild<HelpDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog spans the whole window and the card sits inside it, which is why a press beside
    // the card still lands on the dialog.
    EXPECT_EQ(dialog->geometry(), window.rect());
    EXPECT_EQ(labelTexts(dialog, u"helpTitle"_s), QStringList{u"Resident records"_s});
    EXPECT_EQ(labelTexts(dialog, u"helpSectionHeading"_s), (QStringList{u"What it shows"_s, u"Who can edit"_s}));
    // A blank line in a body starts a new label: "Every {client}.\n\nOne per row." gives two, and
    // "Admins." gives the third, so two sections make three body labels.
    EXPECT_EQ(labelTexts(dialog, u"helpSectionBody"_s),
              (QStringList{u"Every resident."_s, u"One per row."_s, u"Admins."_s}));
    const QWidget *content = dialog->findChild<QWidget *>(u"helpContent"_s);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->width(), HelpDialog::contentWidth);
    // Topic texts are never read as markup.
    for (const QLabel *label : dialog->findChildren<QLabel *>(u"helpSectionBody"_s))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(AppHelpTest, DialogClosesByGotItEscapeOrAPressOutside)
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    const HelpTopic topic{u"Topic"_s, {{u"Heading"_s, u"Body"_s}}};

    enum class Way { gotIt, escape, pressOutside, pressInside };
    for (const Way way : {Way::gotIt, Way::escape, Way::pressOutside, Way::pressInside}) {
        SCOPED_TRACE(int(way));
        // A closed dialog is deleted later, from the event loop. QPointer turns null when that
        // happens, which the wait at the end of the round relies on; a raw pointer would dangle.
        QPointer<HelpDialog> dialog = AppHelp::open(&window, topic);
        ASSERT_TRUE(dialog);
        QSignalSpy closed(dialog.data(), &HelpDialog::closed);
        switch (way) {
        case Way::gotIt:
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"helpGotIt"_s), Qt::LeftButton);
            break;
        case Way::escape:
            // Sent to the button, not to the dialog, so the key has to work while a child widget
            // receives it.
            QTest::keyClick(dialog->findChild<QPushButton *>(u"helpGotIt"_s), Qt::Key_Escape);
            break;
        case Way::pressOutside:
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
            break;
        case Way::pressInside:
            // Four pixels in from the card's top left corner, on the card itself. The card's
            // geometry is relative to its parent, and the point is used in the dialog's
            // coordinates.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->card()->geometry().topLeft() + QPoint(4, 4));
            break;
        }
        if (way == Way::pressInside) {
            EXPECT_EQ(closed.count(), 0);
            EXPECT_TRUE(dialog->isVisible());
            // A press on the card leaves the dialog open, so the test closes it by hand; otherwise
            // the wait below would time out and the dialog would stay on the window.
            dialog->close();
        } else {
            EXPECT_EQ(closed.count(), 1);
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return dialog.isNull(); }));
    }
}

TEST_F(AppHelpTest, DialogFitsANarrowWindowAndScrollsLongTopics)
{
    QWidget window;
    window.resize(420, 500);
    window.show();
    HelpTopic topic{u"Long"_s, {}};
    // Thirty wrapped sections are far taller than the 500 pixel window, so the card can stay
    // inside it only if the text does not set its height.
    for (int i = 0; i < 30; ++i)
        topic.sections.append({u"Section %1"_s.arg(i), u"A paragraph long enough to wrap over more than one line."_s});
    QPointer<HelpDialog> dialog = AppHelp::open(&window, topic);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(window.rect().contains(dialog->card()->geometry()));
    EXPECT_LT(dialog->findChild<QWidget *>(u"helpContent"_s)->width(), HelpDialog::contentWidth);
    // The same open dialog is resized with its window and must follow at once: the content grows
    // from less than contentWidth to exactly that, and the card still fits.
    window.resize(1280, 720);
    EXPECT_TRUE(window.rect().contains(dialog->card()->geometry()));
    EXPECT_EQ(dialog->findChild<QWidget *>(u"helpContent"_s)->width(), HelpDialog::contentWidth);
    dialog->close();
}

} // namespace TAVRIN_UNIT
} // namespace
