// The one reusable list of the organisation's staff, live from the document store, with a search box
// that matches names and roles as typed. Two modes:
//  - browse: the body of a screen (which holds the title and actions); a row opens the owner's page for
//    that person;
//  - selection: inside a dialog or form, a tick box per row; the owner hears the chosen ids after
//    every tap (ids added later are appended; a search never changes the selection).
//
//     auto *picker = new StaffListWidget({.selectionMode = true, .initialSelectedIds = group.staffIds,
//                                         .onSelectionChanged = [this](const QStringList &ids) { m_ids = ids; }},
//                                        dialog);
//
// Object names: "staffListSearch" (the box), "staffListView" (the rows).
#pragma once

#include "app/models/employee_model.h"
#include "app/services/live/live_value.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QListView;
class QModelIndex;
class ScreenLoad;
class RecordFilterProxy;
template<typename T>
class RecordTableModel;

/// Makes the live staff list a screen follows, owned by `owner`; the default is the document store's.
using EmployeesFeed = std::function<LiveValue<QList<EmployeeModel>> *(QObject *owner)>;
/// The document store's live staff list of the signed-in organisation.
EmployeesFeed storeEmployeesFeed();

class StaffListWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffListWidget)

public:
    /// How the row's second line is drawn: subdued, or in bold in the success or the error colour.
    enum class SubtitleTone { plain, success, error };

    struct Options
    {
        /// Browse mode: the page a row opens (a new top-level page owned by the caller's window).
        std::function<QWidget *(const EmployeeModel &)> detailBuilder = {};
        /// The row's second line; the role when none.
        std::function<QString(const EmployeeModel &)> subtitleBuilder = {};
        /// How the second line is drawn; plain when none.
        std::function<SubtitleTone(const EmployeeModel &)> subtitleTone = {};
        /// Browse mode, in place of `detailBuilder`: what a row does when chosen (the owner opens its page
        /// itself, over the destination).
        std::function<void(const EmployeeModel &)> onOpen = {};
        bool selectionMode = false;
        QStringList initialSelectedIds = {};
        /// After every tap that changed the selection, with the picker's selected ids in their order.
        std::function<void(const QStringList &)> onSelectionChanged = {};
        EmployeesFeed feed = {};
    };

    explicit StaffListWidget(Options options, QWidget *parent = nullptr);
    ~StaffListWidget() override;

    void setSubtitleBuilder(std::function<QString(const EmployeeModel &)> builder);

    const QStringList &selectedIds() const { return m_selected; }
    bool isSelected(const QString &id) const { return m_selected.contains(id); }
    bool selectionMode() const { return m_options.selectionMode; }
    QString subtitleFor(const EmployeeModel &employee) const;
    SubtitleTone subtitleToneFor(const EmployeeModel &employee) const;

    QLineEdit *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }
    /// The ids of the rows shown now, in order.
    QStringList shownIds() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void subscribe();
    void activate(const QModelIndex &index);
    void toggle(const QString &id);

    Options m_options;
    QStringList m_selected;
    QLineEdit *m_search;
    QListView *m_list;
    RecordTableModel<EmployeeModel> *m_model;
    RecordFilterProxy *m_proxy;
    ScreenLoad *m_load;
    LiveValue<QList<EmployeeModel>> *m_live = nullptr;
};
