// The shift swaps destination: the office's queue of open swap and give-away requests raised in the staff
// app, alternative offers for one shift grouped into one card, each approved (choosing a coverer when
// nobody has taken the shift) or rejected, a whole group rejected at once, and the organisation's policy
// on whether an accepted swap waits for the office.
#pragma once

#include "app/models/organisation/organisation_model.h"
#include "app/models/staff_request_models.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/leave_availability/swap_approval_rules.h"
#include "app/ui/widgets/record_table_model.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class BusyAction;
class QCheckBox;
class QLabel;
class QListView;
class ScreenLoad;
class SwapApprovalSource;

/// One row of the queue: a card of a single request, the head of a group's card, or one offer of a group.
struct SwapQueueRow
{
    enum class Kind { single, groupHead, offer };
    Kind kind = Kind::single;
    QString key;                    ///< unique in the list
    SwapRequestModel request;       ///< the request (single, offer) or the group's first (groupHead)
    QList<SwapRequestModel> offers; ///< groupHead: the group in its order
};

class SwapApprovalScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwapApprovalScreen)

public:
    /// A null source is the shared one.
    explicit SwapApprovalScreen(QWidget *parent = nullptr, SwapApprovalSource *source = nullptr);
    ~SwapApprovalScreen() override;

    static void registerForSwaps();

    QCoro::Task<void> load();
    QCoro::Task<void> approve(SwapRequestModel request);
    QCoro::Task<void> reject(SwapRequestModel request);
    QCoro::Task<void> rejectGroup(QList<SwapRequestModel> offers);
    /// The switch: shows `on` at once and stores the policy alone; a failure switches back.
    QCoro::Task<void> toggleApproval(bool on);

    /// Prints the queue as listed.
    QCoro::Task<void> printRegister();
    BusyAction *printAction() const { return m_print; }

    bool isLoading() const { return m_loading; }
    RecordTableModel<SwapQueueRow> *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QCheckBox *policySwitch() const { return m_policy; }
    QLabel *emptyLabel() const { return m_empty; }
    const QList<SwapRequestModel> &requests() const { return m_requests; }

private:
    /// Sends one decision; answers whether it was stored.
    QCoro::Task<bool> decide(QString swapId, QString decision, std::optional<QString> coverer, bool notify,
                             bool refresh, std::optional<QString> responseNote);
    QCoro::Task<void> approveWithChosenCoverer(SwapRequestModel request);
    void rebuildRows();
    void onButton(const SwapQueueRow &row, int button);

    SwapApprovalSource &m_source;
    bool m_loading = true;
    BusyAction *m_print;
    QList<SwapRequestModel> m_requests;
    QHash<QString, QString> m_staffNames;
    swapapproval::SlotNames m_names;
    std::optional<OrganisationModel> m_profile;
    RecordTableModel<SwapQueueRow> *m_model;
    QCheckBox *m_policy;
    QListView *m_list;
    QLabel *m_empty;
    ScreenLoad *m_load;
};
