// A register's list, ready-made: the rows as a RecordTableModel<T> behind a RecordFilterProxy, painted by
// a TileRowDelegate (or a delegate of the screen's own), inside a ScreenLoad for the loading, empty and
// failed pages, and a detail place beside the list for the record the user opened (master/detail). The
// clients register uses it; a new register starts from it.
//
//     m_pane = new RecordListPane<ServiceUserModel>(
//         [](const ServiceUserModel &c) { return c.id(); },
//         {{u"Name"_s, [](const ServiceUserModel &c) { return QVariant(c.name()); }}},
//         {.objectName = u"clientsList"_s, .texts = {.emptyIcon = u"location_history"_s}}, this);
//     m_pane->model()->setRoleData(TileRoles::subtitle, ...);
//     m_pane->proxy()->followSearchField(m_search);
//     m_pane->load()->setRetry([this] { subscribe(); });
//     m_pane->follow(directory.liveClients(this));          // rows on every value, empty page when none
//     connect(m_pane, &RecordListPaneBase::rowClicked, this, [this](int row) { open(m_pane->model()->at(row)); });
//     m_pane->showDetail(new ClientPage(...));              // beside the list; closeDetail() takes it away
//
// A list of a fixed width beside a detail place with a placeholder (the important dates and groups screens):
//
//     m_pane = new RecordListPane<ServiceUserModel>(id, columns, {.objectName = u"groupClientList"_s,
//                                                                .tiles = true, .listWidth = 300}, this);
//     m_pane->setPlaceholder(m_noSelection);                // "Select a client ..." until one is open
//
// Object names: the list view takes `objectName`.
#pragma once

#include "app/services/live/live_value.h"
#include "app/ui/widgets/record_filter_proxy.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemDelegate;
class QHBoxLayout;
class QListView;
class QPushButton;
class QResizeEvent;
class QVBoxLayout;

/// The untyped part of the pane: the widgets, the detail place and the row signal.
class RecordListPaneBase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordListPaneBase)

public:
    struct Options
    {
        QString objectName = QStringLiteral("recordList"); ///< the list view's
        ScreenLoad::Texts texts = {};
        QString accessibleName = {};
        /// Rows as cards (role "cards", the sheet's card spacing) rather than plain tiles.
        bool cards = false;
        /// Rows as the team screens' tiles (role "tiles"). In every style each row is as tall as its own lines.
        bool tiles = false;
        /// On a wide window the list keeps this width with a divider line beside it, and the detail place
        /// shows the placeholder while nothing is open; 0: list and detail share the width.
        int listWidth = 0;
        /// On a compact window the detail stands alone under a "Back to the list" button; false: the detail
        /// brings its own way back (it calls closeDetail()).
        bool backButton = true;
    };

    ~RecordListPaneBase() override;

    QListView *list() const { return m_list; }
    ScreenLoad *load() const { return m_load; }
    RecordFilterProxy *proxy() const { return m_proxy; }

    /// Paints the rows with `delegate` (owned by the list) in place of the TileRowDelegate.
    void setDelegate(QAbstractItemDelegate *delegate);

    /// Shows `detail` beside the list (owned by the pane; the one shown before is deleted). A compact window
    /// has no room for both: there the detail takes the list's place, under a "Back to the list" button.
    void showDetail(QWidget *detail);
    void closeDetail();
    QWidget *detail() const { return m_detail; }
    /// What the detail place shows on a wide window while nothing is open (owned by the pane), with a
    /// fixed `listWidth` only.
    void setPlaceholder(QWidget *placeholder);

Q_SIGNALS:
    /// A row was clicked (outside the delegate's own buttons); `row` is the model's row.
    void rowClicked(int row);
    /// The user closed the detail with "Back to the list" (compact windows); the screen forgets what was open.
    void backToList();

protected:
    RecordListPaneBase(QAbstractItemModel *model, const Options &options, QWidget *parent);
    /// The model's row of a list (proxy) index; -1 for none.
    int sourceRow(const QModelIndex &index) const;

    RecordFilterProxy *m_proxy;

    void resizeEvent(QResizeEvent *event) override;

private:
    /// The list, or the detail alone on a compact window.
    void fitDetail();

    QListView *m_list;
    ScreenLoad *m_load;
    QHBoxLayout *m_layout;
    QWidget *m_detailColumn;
    QVBoxLayout *m_detailLayout;
    QPushButton *m_back;
    QWidget *m_divider;
    QWidget *m_placeholder = nullptr;
    int m_listWidth;
    bool m_backButton;
    QPointer<QWidget> m_detail;
};

template<typename T>
class RecordListPane final : public RecordListPaneBase
{
public:
    RecordListPane(std::function<QString(const T &)> id, std::vector<typename RecordTableModel<T>::Column> columns,
                   const Options &options, QWidget *parent = nullptr)
        : RecordListPane(new RecordTableModel<T>(std::move(id), std::move(columns)), options, parent)
    {
    }

    RecordTableModel<T> *model() const { return m_model; }

    /// The rows in view order (after search, predicate and sort).
    QList<T> shown() const { return m_proxy->shown<T>(); }
    /// The record of a model row; none out of range.
    std::optional<T> recordAt(int row) const
    {
        if (row < 0 || row >= m_model->rowCount())
            return std::nullopt;
        return m_model->at(row);
    }

    /// Follows a live list: the rows take every value; the empty page shows when the list is empty
    /// (or when `anyToShow` says nothing is to be shown), the failed page on a failure.
    void follow(LiveValue<QList<T>> *live, std::function<bool(const QList<T> &)> anyToShow = {})
    {
        load()->template follow<QList<T>>(live, [this, anyToShow = std::move(anyToShow)](const QList<T> &rows) {
            m_model->setRecords(rows);
            return anyToShow ? anyToShow(rows) : !rows.isEmpty();
        });
    }

private:
    RecordListPane(RecordTableModel<T> *model, const Options &options, QWidget *parent)
        : RecordListPaneBase(model, options, parent)
        , m_model(model)
    {
        m_model->setParent(this);
    }

    RecordTableModel<T> *m_model;
};
