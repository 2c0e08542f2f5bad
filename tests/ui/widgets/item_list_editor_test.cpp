// The item list editor: numbered rows, adding trimmed texts, removing positions, the enabled flag and
// the reorder note. The editor hands new lists to its callback and never changes its own.
#include "app/ui/widgets/item_list_editor.h"

#include "tests/support/qt_printers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Drives the editor as a user would, by typing, pressing Return and clicking buttons, and compares
// the lists it hands out with the rows it shows. make() builds and shows an editor whose callback
// only records each list in handed, so the rows stay as they were until a test calls setItems
// itself. One test replaces that callback with one that sets the list straight back. Rows and
// buttons are looked up by object name on each call, so the helpers give the current ones after a
// change.
class ItemListEditorTest : public ::testing::Test
{
protected:
    void make(QStringList items, ItemListEditorOptions options = {})
    {
        editor = std::make_unique<ItemListEditor>(
            std::move(items), [this](const QStringList &next) { handed.push_back(next); }, options);
        // Without showing the editor, the checks that the reorder warning is visible would fail
        // whatever the options say.
        editor->show();
    }
    // Joins each row's position and text, so numbering and content are compared at once: position
    // "1." and text "One" give "1. One".
    QStringList rowTexts() const
    {
        QStringList out;
        for (QWidget *row : editor->findChildren<QWidget *>(u"itemListRow"_s))
            out << row->findChild<QLabel *>(u"itemListPosition"_s)->text() + u" "_s
                       + row->findChild<QLabel *>(u"itemListText"_s)->text();
        return out;
    }
    QList<QToolButton *> removeButtons() const { return editor->findChildren<QToolButton *>(u"itemListRemove"_s); }
    QPushButton *addButton() const { return editor->findChild<QPushButton *>(u"itemListAdd"_s); }

    std::unique_ptr<ItemListEditor> editor;
    // One entry per callback run, in order, so its size also proves that nothing was handed out.
    std::vector<QStringList> handed;
};

TEST_F(ItemListEditorTest, ShowsNumberedRowsUnderTheHeading)
{
    make({u"Check the fridge"_s, u"Lock the door"_s});
    EXPECT_EQ(editor->findChild<QLabel *>(u"itemListHeading"_s)->text(), u"Items (staff tick these in order)"_s);
    EXPECT_EQ(rowTexts(), (QStringList{u"1. Check the fridge"_s, u"2. Lock the door"_s}));
    EXPECT_EQ(editor->field()->placeholderText(), u"Add an item"_s);
    EXPECT_FALSE(editor->findChild<QLabel *>(u"itemListReorderWarning"_s)->isVisible());
}

TEST_F(ItemListEditorTest, AddsTheTrimmedTextAndEmptiesTheField)
{
    make({u"One"_s});
    // Two spaces on each side are typed, so the list must receive "Two" and not the raw text.
    QTest::keyClicks(editor->field(), u"  Two  "_s);
    addButton()->click();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (QStringList{u"One"_s, u"Two"_s}));
    EXPECT_TRUE(editor->field()->text().isEmpty());
    // The editor's own list stays until the caller sets the new one.
    EXPECT_EQ(rowTexts(), (QStringList{u"1. One"_s}));
    editor->setItems(handed[0]);
    EXPECT_EQ(rowTexts(), (QStringList{u"1. One"_s, u"2. Two"_s}));

    QTest::keyClicks(editor->field(), u"Three"_s);
    // Return in the field has to add just as the button does; handed grows from 1 to 2.
    QTest::keyClick(editor->field(), Qt::Key_Return);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1], (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));
}

TEST_F(ItemListEditorTest, BlankTextDoesNothingAndLeavesTheField)
{
    make({u"One"_s});
    QTest::keyClicks(editor->field(), u"   "_s);
    addButton()->click();
    // Both ways of adding are tried, since each must ignore a text that is blank after trimming.
    QTest::keyClick(editor->field(), Qt::Key_Return);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(editor->field()->text(), u"   "_s);
}

TEST_F(ItemListEditorTest, RemovesThePositionFromACopy)
{
    const QStringList given{u"A"_s, u"B"_s, u"C"_s};
    make(given);
    ASSERT_EQ(removeButtons().size(), 3);
    // Index 1 is B, so the new list is A, C while items() still returns all three.
    removeButtons().at(1)->click();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (QStringList{u"A"_s, u"C"_s}));
    EXPECT_EQ(editor->items(), given);
}

TEST_F(ItemListEditorTest, ACallbackThatSetsTheListBackRenumbers)
{
    // The callback calls setItems while the clicked remove button is still handling its click, so
    // the editor must cope with its rows changing at that moment.
    editor = std::make_unique<ItemListEditor>(QStringList{u"A"_s, u"B"_s, u"C"_s},
                                              [this](const QStringList &next) { editor->setItems(next); });
    editor->show();
    removeButtons().at(0)->click();
    // No events are processed after the click, so the old rows must already be gone from the
    // editor's children here.
    EXPECT_EQ(rowTexts(), (QStringList{u"1. B"_s, u"2. C"_s}));
    // Positions now refer to the new list B, C, so index 1 removes C.
    removeButtons().at(1)->click();
    EXPECT_EQ(rowTexts(), (QStringList{u"1. B"_s}));
}

TEST_F(ItemListEditorTest, DisabledEditorOffersNoEditing)
{
    make({u"A"_s}, {.enabled = false, .reorderWarning = true});
    EXPECT_FALSE(editor->field()->isEnabled());
    EXPECT_FALSE(addButton()->isEnabled());
    ASSERT_EQ(removeButtons().size(), 1);
    EXPECT_FALSE(removeButtons().at(0)->isEnabled());
    EXPECT_TRUE(editor->findChild<QLabel *>(u"itemListReorderWarning"_s)->isVisible());
    EXPECT_EQ(editor->findChild<QLabel *>(u"itemListReorderWarning"_s)->text(),
              u"Removing or reordering items clears any ticks staff have already made against those positions — "
              u"they will be asked again."_s);

    // Enabling must also reach the remove buttons of rows that were built while editing was off.
    editor->setEditingEnabled(true);
    EXPECT_TRUE(removeButtons().at(0)->isEnabled());
    EXPECT_TRUE(addButton()->isEnabled());
}

} // namespace TAVRIN_UNIT
} // namespace
