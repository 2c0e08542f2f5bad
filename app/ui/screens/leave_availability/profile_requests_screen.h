// The profile requests destination: what staff asked in the staff app to change about their contact
// details and photo, by status a page of 100 at a time, each summarised on one row; a pending request is
// approved as submitted, amended and approved, or rejected with a reason.
#pragma once

#include "app/models/staff_request_models.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/widgets/record_table_model.h"

#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
class BusyAction;
class BusySpinner;
class ProfileRequestsSource;
class QButtonGroup;
class QListView;
class QPushButton;
class ScreenLoad;
struct ProfileDecisionOptions;

class ProfileRequestsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileRequestsScreen)

public:
    /// A null source is the shared one.
    explicit ProfileRequestsScreen(QWidget *parent = nullptr, ProfileRequestsSource *source = nullptr);
    ~ProfileRequestsScreen() override;

    /// Builds this screen for the main layout's `profileRequests` destination.
    static void registerForProfileRequests();

    /// The first page of the current filter; the pages held before are dropped once it arrives.
    QCoro::Task<void> load();
    /// The next page of the current filter from the number of requests listed; nothing while one loads.
    QCoro::Task<void> loadMore();
    /// A chip: sets the filter (the current one included) and loads.
    void selectStatus(const QString &status);

    QCoro::Task<void> approve(ProfileEditRequestModel request);
    QCoro::Task<void> amendAndApprove(ProfileEditRequestModel request);
    QCoro::Task<void> reject(ProfileEditRequestModel request);

    /// Prints the requests listed now.
    QCoro::Task<void> printRequests();
    BusyAction *printAction() const { return m_print; }

    QString status() const { return m_status; }
    bool hasMorePages() const { return m_more; }
    bool isPageLoading() const { return m_pageLoading; }
    const QList<ProfileEditRequestModel> &requests() const { return m_model->records(); }
    RecordTableModel<ProfileEditRequestModel> *model() const { return m_model; }
    QListView *list() const { return m_list; }
    ScreenLoad *screenLoad() const { return m_load; }
    QPushButton *loadMoreButton() const { return m_moreButton; }
    QPushButton *chip(const QString &status) const;

private:
    QCoro::Task<void> decide(ProfileEditRequestModel request, QString action, ProfileDecisionOptions options);
    void updateFooter();

    ProfileRequestsSource &m_source;
    QString m_status = QStringLiteral("pending");
    bool m_more = false;
    bool m_pageLoading = false;
    quint64 m_listGeneration = 0; ///< moves on with every first-page load: a later page of an older list is dropped
    BusyAction *m_print;
    QButtonGroup *m_chips;
    RecordTableModel<ProfileEditRequestModel> *m_model;
    QListView *m_list;
    ScreenLoad *m_load;
    QWidget *m_footer;
    QPushButton *m_moreButton;
    BusySpinner *m_moreSpinner;
};
