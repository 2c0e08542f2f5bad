// The important dates destination: the organisation's clients, each with the number of important dates
// the server holds for it. On a wide window the chosen client's dates are managed beside the list (add
// and edit every field in the important-date dialog, delete at once, print); on narrower windows choosing
// a client opens its manager page. The main layout can open the screen on one client.
#pragma once

#include "app/models/important_date_model.h"
#include "app/models/service_user_model.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/leave_availability/important_dates_manager_screen.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class LiveValue;
template<typename T>
class RecordListPane;
template<typename T>
class RecordTableModel;
class BusyAction;
class ImportantDateDialog;
class ImportantDatesSource;
class QListView;
class QLabel;
class QStackedWidget;
class ScreenLoad;

/// The dates of one client beside the client list.
class ImportantDatesManager final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportantDatesManager)

public:
    /// `onChanged` runs after every successful change. Starts loading at once.
    ImportantDatesManager(ServiceUserModel client, ImportantDatesSource &source, std::function<void()> onChanged,
                          QWidget *parent = nullptr);
    ~ImportantDatesManager() override;

    QCoro::Task<void> load();
    /// Opens the important-date dialog (a new date with none); returns it for tests.
    ImportantDateDialog *addOrEditDate(std::optional<ImportantDateModel> date);
    QCoro::Task<void> deleteDate(ImportantDateModel date);
    QCoro::Task<void> printReport();

    const ServiceUserModel &client() const { return m_client; }
    const QList<ImportantDateModel> &dates() const { return m_dates; }
    ScreenLoad *screenLoad() const { return m_load; }
    QStackedWidget *pages() const { return m_pages; }
    QListView *list() const { return m_list; }
    RecordTableModel<ImportantDateModel> *model() const { return m_model; }
    BusyAction *printAction() const { return m_print; }

private:
    QCoro::Task<void> saveDate(ImportantDateModel date);

    ServiceUserModel m_client;
    ImportantDatesSource &m_source;
    std::function<void()> m_onChanged;
    QList<ImportantDateModel> m_dates;
    RecordTableModel<ImportantDateModel> *m_model;
    QListView *m_list;
    QStackedWidget *m_pages;
    ScreenLoad *m_load;
    BusyAction *m_print;
};

class ImportantDatesScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportantDatesScreen)

public:
    /// The window of dates the counts cover.
    static QDate countsFrom() { return QDate(2000, 1, 1); }
    static QDate countsTo() { return QDate(2100, 12, 31); }

    /// `openClientId`: the client to open on, once. A null source is the shared one.
    explicit ImportantDatesScreen(std::optional<QString> openClientId, QWidget *parent = nullptr,
                                  ImportantDatesSource *source = nullptr);
    ~ImportantDatesScreen() override;

    static void registerForImportantDates();

    /// The list's tap: selects the client (wide windows) or opens its manager page.
    void openClient(const ServiceUserModel &client);
    /// Counts each client's dates; clearing them makes the next frame count again.
    QCoro::Task<void> loadCounts(QList<ServiceUserModel> clients);
    void clearCounts();

    const std::optional<QHash<QString, int>> &counts() const { return m_counts; }
    const std::optional<ServiceUserModel> &selectedClient() const { return m_selected; }
    ScreenLoad *screenLoad() const;
    QListView *list() const;
    RecordTableModel<ServiceUserModel> *model() const;
    ImportantDatesManager *manager() const { return m_manager; }
    ImportantDatesManagerScreen *managerPage() const { return m_page; }
    QLabel *noSelection() const { return m_noSelection; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void subscribe();
    void arrange();
    void scheduleCounts();
    void refreshRows();

    ImportantDatesSource &m_source;
    std::optional<QString> m_openClientId;
    bool m_openHandled = false;
    QPointer<LiveValue<QList<ServiceUserModel>>> m_live;
    QList<ServiceUserModel> m_clients;
    std::optional<ServiceUserModel> m_selected;
    std::optional<QHash<QString, int>> m_counts;
    bool m_countsScheduled = false;
    quint64 m_countsGeneration = 0;
    RecordListPane<ServiceUserModel> *m_pane;
    QLabel *m_noSelection;
    QPointer<ImportantDatesManager> m_manager;
    QPointer<ImportantDatesManagerScreen> m_page;
};
