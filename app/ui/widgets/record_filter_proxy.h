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
// A screen whose filters are more than words (a status, a group, its own search rule) gives a typed
// predicate over the records; a row shows when it holds and the search words match:
//
//     proxy->setPredicate<EmployeeModel>([status](const EmployeeModel &e) { return e.status() == status; });
//     const QList<EmployeeModel> visible = proxy->shown<EmployeeModel>();
//
// Views show proxy indexes: map back with `mapToSource` before asking the model for a record.
#pragma once

#include "app/ui/widgets/record_table_model.h"

#include <QList>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <functional>
#include <utility>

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

    /// Keeps only the rows whose record (of the RecordTableModel<T> behind the proxy) `accepts`, besides the
    /// search words; an empty predicate keeps every row. Applies at once.
    template<typename T>
    void setPredicate(std::function<bool(const T &)> accepts)
    {
        if (!accepts) {
            setRowPredicate({});
            return;
        }
        setRowPredicate([this, accepts = std::move(accepts)](int sourceRow) {
            return accepts(static_cast<const RecordTableModel<T> *>(sourceModel())->at(sourceRow));
        });
    }
    /// The records shown, in the view's order.
    template<typename T>
    QList<T> shown() const
    {
        const auto *model = static_cast<const RecordTableModel<T> *>(sourceModel());
        QList<T> out;
        out.reserve(rowCount());
        for (int row = 0; row < rowCount(); ++row)
            out << model->at(mapToSource(index(row, 0)).row());
        return out;
    }
    /// Filters again, after something the predicate reads has changed.
    void refilter();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void setRowPredicate(std::function<bool(int)> accepts);

    std::function<bool(int)> m_accepts;
    QString m_text;
    QStringList m_words;
    QTimer *m_pause;
    QLineEdit *m_field = nullptr;
};
