// The register of statutory notifications: the server's deadline board of what is outstanding, what was
// filed or decided, the duty-of-candour records with their regulation 20 steps, and the server's notices.
// A person raises a notification, opens the authority's form pre-filled, marks it reportable and records
// the filing, a decision not to report or the authority's acknowledgement; nothing is ever sent to an
// authority from here. Every change reloads the page; a newer load wins over an older one.
// The long parts (the filed and decided notifications, the outstanding duty-of-candour records and the
// full candour list) are painted rows of a list, changed in place on a reload; the record chosen in a list
// opens its card, with its actions, beside the list (under a "Back to the list" button on a narrow window).
// The deadline board's entries, few and carrying the deadlines, stay cards.
//
// Object names: "regnotif-print", "regnotif-raise" (actions), "regnotif-error", "regnotif-filing-notice",
// "regnotif-board", "regnotif-board-empty", "regnotif-bucket-" + immediate/overdue/today/week/later/none
// (headings), "regnotif-card-" + id, "regnotif-chip-" + id + "-" + authority/status/immediate/days,
// "regnotif-action-" + id + "-" + form/due/filing/notreportable/ack, "regnotif-settled",
// "regnotif-settled-empty", "regnotif-settled-list" (the rows), "regnotif-settled-open" (the open card's
// place), "regnotif-notices"; the candour section's own keys (see the .cpp).
#pragma once

#include "app/models/care_notes/handover_note_models.h"
#include "app/models/compliance/statutory_notification_records.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class NotificationsRegisterSource;
class QAction;
class QScrollArea;
class QVBoxLayout;
class ScreenLoad;
template<typename T>
class RecordListPane;
namespace QCoro {
template<typename T>
class Task;
}

class RegulatoryNotificationsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegulatoryNotificationsScreen)

public:
    explicit RegulatoryNotificationsScreen(NotificationsRegisterSource &source, QWidget *parent = nullptr);
    ~RegulatoryNotificationsScreen() override;

    static void registerForRegulatoryNotifications();

    /// Reloads the board, the notifications, the outstanding candour records and the recent notes.
    QCoro::Task<void> reload();
    QCoro::Task<void> print();
    QCoro::Task<void> openCreateDialog();
    QCoro::Task<void> openForm(RegulatoryNotification notification);
    QCoro::Task<void> markDue(RegulatoryNotification notification);
    QCoro::Task<void> openSubmitDialog(RegulatoryNotification notification);
    QCoro::Task<void> openNotReportableDialog(RegulatoryNotification notification);
    QCoro::Task<void> openAcknowledgeDialog(RegulatoryNotification notification);

    QCoro::Task<void> openCandourCreateDialog();
    QCoro::Task<void> recordCandourStep(DutyOfCandourRecord record, CandourStep step);
    QCoro::Task<void> recordCandourEnquiries(DutyOfCandourRecord record);
    QCoro::Task<void> toggleAllCandour();

    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_error.value_or(QString()); }
    QAction *printAction() const { return m_print; }
    QAction *raiseAction() const { return m_raise; }
    /// The page now shown (rebuilt on every change; the lists move from page to page).
    QWidget *page() const { return m_page; }
    /// The filed and decided notifications, one painted row each.
    RecordListPane<RegulatoryNotification> *settledList() const { return m_settledPane; }
    /// The outstanding duty-of-candour records, one painted row each.
    RecordListPane<DutyOfCandourRecord> *candourList() const { return m_candourPane; }
    /// Every duty-of-candour record (shown on "Show all"), one painted row each.
    RecordListPane<DutyOfCandourRecord> *allCandourList() const { return m_allCandourPane; }
    /// Opens the card of the settled notification `id` beside its row; nothing when it is not listed.
    void openSettled(const QString &id);
    /// Opens the card of the candour record `id` beside its row in the outstanding list, or in the full list.
    void openCandour(const QString &id, bool fromAll = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Register
    {
        std::optional<NotificationDueBoard> board;
        QList<RegulatoryNotification> notifications;
    };
    /// The due board, then the notifications.
    QCoro::Task<Register> readRegister(ScreenLoad::Ticket ticket);
    /// How one action runs: on success the register reloads; a failure sets the error text above the page
    /// and shows it in the message bar.
    ScreenAction::Report actionReport();
    /// What follows a successful action: the full candour list dropped (fetched again when next shown) and
    /// the register reloaded.
    QCoro::Task<void> afterAction();
    /// The instant a step happened, asked as a UK day; none when dismissed.
    QCoro::Task<std::optional<QDateTime>> askWhenItHappened(CandourStep step);
    QCoro::Task<void> fetchAllCandour();
    void rebuild();
    void refreshActions();
    /// The lists' rows from what was loaded (changed in place, never reset), and their open cards.
    void setRows();
    /// The open cards beside the lists, built afresh from the records now listed; closed when gone.
    void refreshOpenCards();
    void buildLists();
    QWidget *notificationCard(const RegulatoryNotification &n, std::optional<qint64> daysRemaining, QWidget *parent);
    QWidget *candourSection(QWidget *parent);
    QWidget *candourCard(const DutyOfCandourRecord &record, QWidget *parent);

    NotificationsRegisterSource &m_source;
    bool m_loading = true;
    bool m_loadedOnce = false;
    bool m_printing = false;
    quint64 m_loadGeneration = 0;
    std::optional<QString> m_error;
    std::optional<NotificationDueBoard> m_board;
    QList<RegulatoryNotification> m_notifications;
    std::optional<DutyOfCandourBoard> m_candour;
    QList<HandoverNoteModel> m_notes;

    std::optional<QList<DutyOfCandourRecord>> m_allCandour;
    bool m_allCandourLoading = false;
    bool m_allCandourFailed = false;
    bool m_showAllCandour = false;

    QAction *m_print;
    QAction *m_raise;
    ScreenLoad *m_load;
    QScrollArea *m_scroll;
    QWidget *m_page = nullptr;
    RecordListPane<RegulatoryNotification> *m_settledPane = nullptr;
    RecordListPane<DutyOfCandourRecord> *m_candourPane = nullptr;
    RecordListPane<DutyOfCandourRecord> *m_allCandourPane = nullptr;
    std::optional<QString> m_openSettled;
    std::optional<QString> m_openCandour;
    std::optional<QString> m_openAllCandour;
    int m_dragStartY = -1;
    bool m_dragFired = false;
};
