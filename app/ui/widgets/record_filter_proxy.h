// Sorting and search-as-you-type in front of a RecordTableModel: sorts by the columns' raw sort values
// (RecordTableRoles::sortRole) and keeps the rows whose shown text, in any column (or in the one
// chosen with setFilterKeyColumn), contains every word typed, ignoring case.
//
//     auto *proxy = new RecordFilterProxy(this);
//     proxy->setSourceModel(m_model);
//     proxy->followSearchField(m_search);   // filters while the user types (a short pause first)
//     m_table->setModel(proxy);
//     m_table->setSortingEnabled(true);
//
// Views show proxy indexes: map back with `mapToSource` before asking the model for a record.
#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

class QLineEdit;
class QTimer;

class RecordFilterProxy final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordFilterProxy)

public:
    /// How long typing must pause before the filter is applied.
    static constexpr int searchPauseMs = 150;

    explicit RecordFilterProxy(QObject *parent = nullptr);
    ~RecordFilterProxy() override;

    /// Keeps the rows that hold every word of `text` (blank shows all). Applies at once.
    void setSearchText(const QString &text);
    QString searchText() const { return m_text; }
    /// Applies the text of `field` while the user types, after a pause of searchPauseMs; Return applies at once.
    void followSearchField(QLineEdit *field);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    QStringList m_words;
    QTimer *m_pause;
    QLineEdit *m_field = nullptr;
};
