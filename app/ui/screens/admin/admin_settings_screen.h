// The admin settings destination: on one scrolling page everything only an admin of the organisation
// may change (the office-staff accounts, optional features and travel times, links to the note types,
// accounting, retention and data protection pages, compliance thresholds, this device's app lock, the
// data tools and the deletion of the organisation). A signed-in user without the admin flag sees only
// a refusal. Nothing of the page shows before the first answer of the office-staff poll; a failed poll
// shows its failure in both account sections and leaves the rest working.
#pragma once

#include "app/models/office_staff_model.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/ui/layout/shell_screen.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class AdminSettingsSource;
class OfficeStaffAccountList;
class QAction;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScreenLoad;
class WhatsAppDeliveryButton;

class AdminSettingsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminSettingsScreen)

public:
    /// Over `source`; none: the process-wide AdminSettingsSource.
    explicit AdminSettingsScreen(QWidget *parent = nullptr, AdminSettingsSource *source = nullptr);
    ~AdminSettingsScreen() override;

    /// Registers this screen for the admin settings destination.
    static void registerForAdminSettings();
    /// The page a link card opens, by the card's title, registered by the section that owns the page; a
    /// card without one opens the page that says it is not available yet.
    static void setLinkedPage(const QString &title, std::function<QWidget *()> factory);

    static QString accessDeniedText();
    /// "3 accounts · 1 with admin access".
    static QString accountsSubtitle(const QList<OfficeStaffModel> &accounts);

    /// The section titles in the page's order (the link cards have none).
    QStringList sectionTitles() const;
    /// Whether the page shows its sections (false while the first poll is awaited, and for a non-admin).
    bool showsSections() const;
    bool isPrinting() const { return m_printing; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildPage();
    QLabel *addSectionHeader(QVBoxLayout *column, const QString &title, const QString &name);
    void addLinkCard(QVBoxLayout *column, const QString &title, const QString &subtitle, const QString &icon,
                     const QString &name);
    void openLinkedPage(const QString &title, const QString &icon);
    void listen();
    void pollNow();
    void takeAccounts(const QList<OfficeStaffModel> &accounts);
    void takeFailure(const QString &error);
    void chooseTitleActions();
    void setPrinting(bool printing);

    QCoro::Task<void> addStaff();
    QCoro::Task<void> editAccount(OfficeStaffModel account);
    QCoro::Task<void> confirmDelete(OfficeStaffModel account);
    QCoro::Task<void> printAccounts();

    AdminSettingsSource &m_source;
    bool m_admin;
    std::unique_ptr<PollStream<QList<OfficeStaffModel>>> m_stream;
    PollStream<QList<OfficeStaffModel>>::Subscription m_subscription;
    ScreenLoad *m_load = nullptr;
    QList<OfficeStaffModel> m_lastList;
    OfficeStaffAccountList *m_adminAccounts = nullptr;
    OfficeStaffAccountList *m_staffAccounts = nullptr;
    QPushButton *m_addStaff = nullptr;
    WhatsAppDeliveryButton *m_delivery = nullptr;
    QAction *m_print = nullptr;
    QAction *m_printShell = nullptr;
    bool m_printing = false;
    QStringList m_sectionTitles;
};
