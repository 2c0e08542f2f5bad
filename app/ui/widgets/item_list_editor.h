// The numbered list of checklist items that staff tick in order: remove a row, add a row. The editor
// never changes its own list; it hands every new list to its callback and the caller sets it back.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QLabel;
class QVBoxLayout;

struct ItemListEditorOptions
{
    bool enabled = true;         ///< the remove buttons, the field and the add button are usable
    bool reorderWarning = false; ///< shows the note about ticks that removing or reordering clears
};

class ItemListEditor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemListEditor)

public:
    using ChangeCallback = std::function<void(const QStringList &)>;

    ItemListEditor(QStringList items, ChangeCallback onChanged, ItemListEditorOptions options = {},
                   QWidget *parent = nullptr);

    /// Shows `items` (the caller's answer to a change).
    void setItems(const QStringList &items);
    const QStringList &items() const { return m_items; }
    void setEditingEnabled(bool enabled);
    void setReorderWarning(bool shown);

    QLineEdit *field() const { return m_field; }

private:
    void rebuildRows();
    void add();
    void removeAt(qsizetype index);

    QStringList m_items;
    ChangeCallback m_onChanged;
    ItemListEditorOptions m_options;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    QLineEdit *m_field;
    QPushButton *m_add;
    QLabel *m_warning;
};
