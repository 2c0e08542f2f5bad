// The clients destination: the organisation's clients (the rows of every rota), live from the document
// store, searched by name and filtered by group; each card opens the client's important dates or its
// Edit/Delete menu; the list prints as a report; "Add" opens the client record dialog.
#pragma once

#include "app/ui/layout/screen_registry.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/staff_sites/client_card_delegate.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class LiveValue;
class ClientsSource;
class QDialog;
class RecordFilterProxy;
template<typename T>
class RecordListPane;
class QLineEdit;
class QListView;
class QPushButton;
class ScreenLoad;
class ServiceUserModel;
class ShiftPattern;

class ClientsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientsScreen)

public:
    using Navigate = std::function<void(const DashboardNavigation &)>;

    /// `initialSearch` is read once; `onNavigate` opens a client's important dates. A null source is the shared one.
    explicit ClientsScreen(std::optional<QString> initialSearch, Navigate onNavigate, QWidget *parent = nullptr,
                           ClientsSource *source = nullptr);
    ~ClientsScreen() override;

    /// Builds this screen for the main layout's `clients` destination (start-up wiring).
    static void registerForClients();

    /// Whether the shift patterns are still loading, failed, or loaded (the cards' shift line).
    enum class Patterns { pending, failed, loaded };

    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    ClientTableModel *model() const { return m_model; }
    RecordFilterProxy *proxy() const { return m_proxy; }
    ScreenLoad *load() const { return m_load; }
    QPushButton *addButton() const { return m_add; }
    QAction *printAction() const { return m_print; }
    QAction *filterAction() const { return m_filter; }
    QAction *helpAction() const { return m_help; }
    bool printing() const { return m_printing; }

    /// The clients shown now (after search and group filter), and whether any list has arrived.
    QList<ServiceUserModel> shownClients() const;
    bool listLoaded() const { return m_listLoaded; }
    void setGroupFilter(const std::optional<QString> &group);
    const std::optional<QString> &groupFilter() const;

    /// The card's shift line for `client` with the patterns as they stand.
    QString shiftLine(const ServiceUserModel &client) const;

    /// The filter sheet (modal, returns at once); the dialog is returned for tests.
    QDialog *showFilterSheet();
    QCoro::Task<void> printClientsReport();
    /// Opens the delete confirmation for `client` (returns at once; the dialog is returned for tests).
    QDialog *confirmDelete(const ServiceUserModel &client);
    /// Opens the client record dialog (a new client with none) after its reads.
    QCoro::Task<void> showServiceUserDialog(std::optional<ServiceUserModel> client);
    void openImportantDates(const ServiceUserModel &client);

Q_SIGNALS:
    /// The shift patterns arrived or failed.
    void patternsSettled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void subscribe();
    QCoro::Task<void> loadPatterns();
    void takeClients(const QList<ServiceUserModel> &clients);
    /// Shows the list or the right empty text for what the search and filter keep.
    void showFiltered();
    void setPrinting(bool printing);
    void onCardClicked(const QModelIndex &index, const QPoint &pos);
    QCoro::Task<void> runDelete(QPointer<QDialog> dialog, ServiceUserModel client);
    void placeAddButton();

    Navigate m_onNavigate;
    ClientsSource &m_source;
    QLineEdit *m_search;
    RecordListPane<ServiceUserModel> *m_pane;
    QListView *m_list;
    ClientTableModel *m_model;
    RecordFilterProxy *m_proxy;
    ScreenLoad *m_load;
    QString m_searchText;           ///< as typed: a name containing it, ignoring case
    std::optional<QString> m_group; ///< the group filter
    QPushButton *m_add;
    QAction *m_help;
    QAction *m_print;
    QAction *m_printingIndicator;
    QAction *m_filter;
    QPointer<LiveValue<QList<ServiceUserModel>>> m_live;
    Patterns m_patternsState = Patterns::pending;
    QList<ShiftPattern> m_patterns;
    QHash<QString, QString> m_patternNames; ///< pattern id -> name
    bool m_listLoaded = false;
    bool m_storeEmpty = true;
    bool m_printing = false;
    struct Follow;
    std::unique_ptr<Follow> m_follow;
};
