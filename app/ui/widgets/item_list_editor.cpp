/*
 * Turns a held list of strings into numbered row widgets, and turns the user's clicks and Return
 * presses into proposals for a new list. Adding and removing both copy m_items, change the copy
 * and pass it to the callback, so nothing on screen moves until setItems brings a list back.
 * setItems then discards every row widget and builds fresh ones, which keeps the numbers and the
 * remove buttons' indexes in step with m_items. The enabled state is kept in m_options because
 * rows built later have to start with it.
 */
#include "app/ui/widgets/item_list_editor.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ItemListEditor::ItemListEditor(QStringList items, ChangeCallback onChanged, ItemListEditorOptions options,
                               QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_onChanged(std::move(onChanged))
    , m_options(options)
{
    setObjectName(u"itemListEditor"_s);
    const ShellColors colors = ShellTheme::current();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *heading = new QLabel(u"Items (staff tick these in order)"_s, this);
    heading->setObjectName(u"itemListHeading"_s);
    heading->setProperty("role", u"semibold"_s);
    layout->addWidget(heading);

    // The rows get a container of their own, so rebuildRows can empty its layout without touching
    // the heading, the field or the warning.
    m_rows = new QWidget(this);
    m_rows->setObjectName(u"itemListRows"_s);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    layout->addWidget(m_rows);

    auto *addRow = new QHBoxLayout();
    addRow->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"itemListField"_s);
    m_field->setPlaceholderText(u"Add an item"_s);
    m_field->setAccessibleName(u"Add an item"_s);
    addRow->addWidget(m_field, 1);
    m_add = new QPushButton(ShellIcons::icon(u"add"_s, colors.primary, 18), QString(), this);
    m_add->setObjectName(u"itemListAdd"_s);
    m_add->setToolTip(u"Add"_s);
    m_add->setAccessibleName(u"Add"_s);
    addRow->addWidget(m_add);
    layout->addLayout(addRow);

    m_warning = new QLabel(u"Removing or reordering items clears any ticks staff have already made against those "
                           u"positions — they will be asked again."_s,
                           this);
    m_warning->setObjectName(u"itemListReorderWarning"_s);
    m_warning->setWordWrap(true);
    m_warning->setProperty("role", u"warningNote"_s);
    layout->addWidget(m_warning);

    connect(m_add, &QPushButton::clicked, this, &ItemListEditor::add);
    connect(m_field, &QLineEdit::returnPressed, this, &ItemListEditor::add);

    rebuildRows();
    // The options are applied last, through the same setters callers use, because these need the
    // field, the add button, the rows and the warning to exist.
    setEditingEnabled(m_options.enabled);
    setReorderWarning(m_options.reorderWarning);
}

// Does not call the callback, so a caller may use it from inside the callback without starting a
// loop.
void ItemListEditor::setItems(const QStringList &items)
{
    m_items = items;
    rebuildRows();
}

void ItemListEditor::setEditingEnabled(bool enabled)
{
    m_options.enabled = enabled;
    m_field->setEnabled(enabled);
    m_add->setEnabled(enabled);
    // The remove buttons are not kept in a member; they are found by object name, so the name here
    // must match the one rebuildRows gives them.
    for (QToolButton *remove : m_rows->findChildren<QToolButton *>(u"itemListRemove"_s))
        remove->setEnabled(enabled);
}

void ItemListEditor::setReorderWarning(bool shown)
{
    m_options.reorderWarning = shown;
    m_warning->setVisible(shown);
}

void ItemListEditor::rebuildRows()
{
    const ShellColors colors = ShellTheme::current();
    // The old rows leave the tree at once but die later: a row's own remove button may be the sender
    // whose click led here (a callback that sets the new list straight back).
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt hands over the layout item but not the widget it refers to, so the two are
        // disposed of separately.
        delete item;
    }
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        auto *row = new QWidget(m_rows);
        row->setObjectName(u"itemListRow"_s);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        rowLayout->setSpacing(8);
        auto *position = new QLabel(QString::number(i + 1) + u"."_s, row);
        position->setObjectName(u"itemListPosition"_s);
        position->setMinimumWidth(24);
        position->setProperty("role", u"subdued"_s);
        rowLayout->addWidget(position);
        auto *text = new QLabel(m_items.at(i), row);
        text->setObjectName(u"itemListText"_s);
        text->setWordWrap(true);
        // Items are free text: with plain format an entry such as "<b>x</b>" shows as typed
        // instead of being read as markup.
        text->setTextFormat(Qt::PlainText);
        rowLayout->addWidget(text, 1);
        auto *remove = new QToolButton(row);
        remove->setObjectName(u"itemListRemove"_s);
        remove->setIcon(ShellIcons::icon(u"close"_s, colors.subdued, 18));
        remove->setToolTip(u"Remove"_s);
        remove->setAccessibleName(u"Remove item "_s + QString::number(i + 1));
        remove->setEnabled(m_options.enabled);
        // The index is captured by value when the row is built: the row labelled "3." removes
        // index 2. It stays right because m_items changes only in setItems, which rebuilds the
        // rows.
        connect(remove, &QToolButton::clicked, this, [this, i] { removeAt(i); });
        rowLayout->addWidget(remove);
        m_rowsLayout->addWidget(row);
    }
}

// Reached from the button and from Return in the field. Blank text is ignored, the rest is
// trimmed, and a duplicate of an existing item is accepted.
void ItemListEditor::add()
{
    if (!m_options.enabled)
        return;
    const QString text = m_field->text().trimmed();
    if (text.isEmpty())
        return;
    QStringList next = m_items;
    next << text;
    // Cleared before the callback runs, so the typed text is gone even if the caller does not take
    // up the new list.
    m_field->clear();
    if (m_onChanged)
        m_onChanged(next);
}

// Ignores an index outside the list. With A, B, C and index 1 the callback gets A, C, while
// m_items still holds all three until setItems is called.
void ItemListEditor::removeAt(qsizetype index)
{
    if (!m_options.enabled || index < 0 || index >= m_items.size())
        return;
    QStringList next = m_items;
    next.removeAt(index);
    if (m_onChanged)
        m_onChanged(next);
}
