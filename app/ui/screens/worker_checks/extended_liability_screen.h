// "Extended Liability": the register of the organisation's labour-supply arrangements and of how each
// worker is engaged. An explainer, then two sections: Arrangements (a card per arrangement; the open one's
// detail beside the list with its scope question and the three prescribed requirements; new arrangements
// and end dates recorded) and Agency workers (each resolved worker's contract basis, recorded through a
// dialog). The statuses and counts are the server's. The list of arrangements prints.
//
// Object names: "print-extended-liability" (expanded) and "print-extended-liability-shell" (shell bar),
// "refresh-extended-liability", "extendedLiabilityExplainer", "extendedLiabilitySection_" + arrangements /
// agencyWorkers, "addArrangementButton", "includeEndedArrangements", "noArrangements", "arrangementList",
// "arrangementDetail" with "openArrangement_" + id (its Hide button), "arrangementDetailError",
// "closeArrangement_" + id, the scope block ("noScopeAnswer", "scopeAnswer_" + id, "withdrawScopeAnswer_" +
// id, "recordScopeAnswerButton") and the requirement cards ("requirementKind_" / "requirementEmpty_" /
// "recordRequirement_" + kind, "requirementRecord_" / "intervalOutsideCode_" / "withdrawRequirement_" + id);
// "suppliedByEmploymentBusinessCount", "agencyWorkersError", "retryAgencyWorkers", "noResolvedStaff",
// "agencyWorkerList". Painted cards carry their names ("arrangementCard_" + id, "agencyWorkerRow_" + staff
// id) and those of their buttons ("openArrangement_" + id, "setContractBasis_" + staff id) in
// ExtendedLiabilityRoles.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/services/core/worker_checks/extended_liability_register.h"
#include "app/ui/screens/worker_checks/register_screen.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class ExtendedLiabilitySource;
class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScreenLoad;
template<typename T>
class RecordListPane;
namespace QCoro {
template<typename T>
class Task;
}

namespace ExtendedLiabilityRoles {
inline constexpr int cardName = RecordTableRoles::firstCustomRole + 94;    ///< QString
inline constexpr int buttonNames = RecordTableRoles::firstCustomRole + 95; ///< QStringList, one per button
} // namespace ExtendedLiabilityRoles

class ExtendedLiabilityScreen final : public RegisterScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtendedLiabilityScreen)

public:
    enum class Section { arrangements, agencyWorkers };

    /// A null source is the shared one. Opening starts the load.
    explicit ExtendedLiabilityScreen(QWidget *parent = nullptr, ExtendedLiabilitySource *source = nullptr);
    ~ExtendedLiabilityScreen() override;

    static void registerForExtendedLiability();

    /// Opens the arrangement's detail, or closes it when it is the open one (no request). With `force`
    /// the open detail is fetched again and the held one stays shown meanwhile. Only the latest opening's
    /// answer is shown.
    QCoro::Task<void> loadDetail(QString arrangementId, bool force = false);
    QCoro::Task<void> showRecordArrangement();
    QCoro::Task<void> showCloseArrangement(QString arrangementId);
    QCoro::Task<void> showRecordRequirement(QString arrangementId, QString kind);
    QCoro::Task<void> showWithdrawRequirement(QString requirementId);
    QCoro::Task<void> showRecordScopeAnswer(QString arrangementId);
    QCoro::Task<void> showWithdrawScopeAnswer(QString answerId);
    QCoro::Task<void> showContractBasis(QString staffId);
    void chooseSection(Section section) { showSection(int(section)); }
    void setIncludeEnded(bool include);

    Section section() const { return Section(currentSection()); }
    bool isDetailLoading() const { return m_detailLoading; }
    bool includesEnded() const { return m_includeEnded; }
    QCheckBox *includeEndedBox() const { return m_includeEndedBox; }
    QListView *arrangementList() const;
    QListView *workerList() const { return m_workerList; }
    std::optional<QString> openArrangementId() const { return m_openId; }
    const std::optional<ExtendedLiabilityArrangementDetail> &openDetail() const { return m_detail; }
    std::optional<QString> detailError() const { return m_detailError; }
    std::optional<QString> staffError() const { return m_staffError; }
    QList<ExtendedLiabilityRegister::WorkerRow> workerRows() const;
    /// The open arrangement's detail beside the list; nullptr when none is open.
    QWidget *detailPane() const;
    /// The texts of the open detail, top to bottom (empty when none is open).
    QStringList detailTexts() const;
    /// The texts of the Agency workers section above its list that are shown now.
    QStringList agencyTexts() const;

private:
    QWidget *buildArrangementsPage();
    QWidget *buildAgencyPage();
    /// The arrangements (with the include-ended choice), then the summary, then, as a step whose failure
    /// only the Agency workers section shows, the staff, the id bridge and the contract bases.
    QCoro::Task<void> gather(ScreenLoad::Ticket ticket) override;
    void showRegister() override;
    void busyChanged(bool busy) override;
    /// After a write: the register, then the open detail fetched again.
    QCoro::Task<void> reloadAfterWrite() override;
    void fillPrint(PdfReportRequest &request) override;
    ScreenAction::Printer printer() override;
    /// The workers' step of the read, which may fail alone.
    struct Workers
    {
        QList<EmployeeModel> staff;
        QMap<QString, std::optional<QString>> bases;
        QHash<QString, QString> serverIds;
    };
    QCoro::Task<Workers> readWorkers(ScreenLoad::Ticket ticket);
    void refreshArrangements();
    void refreshDetail();
    void refreshAgency();
    QWidget *scopeBlock(const ExtendedLiabilityArrangementDetail &detail, QWidget *parent);
    QWidget *requirementsBlock(const ExtendedLiabilityArrangementDetail &detail, QWidget *parent);
    QPushButton *blockButton(const QString &text, const QString &name, QWidget *parent);
    std::optional<ExtendedLiabilityArrangement> heldArrangement(const QString &id) const;

    ExtendedLiabilitySource &m_source;
    QList<ExtendedLiabilityArrangement> m_arrangements;
    bool m_includeEnded = false;
    std::optional<ExtendedLiabilitySummary> m_summary;
    std::optional<QString> m_openId;
    std::optional<ExtendedLiabilityArrangementDetail> m_detail;
    bool m_detailLoading = false;
    std::optional<QString> m_detailError;
    quint64 m_detailGeneration = 0;
    QList<EmployeeModel> m_staff;
    QMap<QString, std::optional<QString>> m_bases;
    QHash<QString, QString> m_serverIds; ///< document-store id -> server staff id, as resolved at the load
    std::optional<QString> m_staffError;

    QLabel *m_heading;
    QCheckBox *m_includeEndedBox;
    QLabel *m_noArrangements;
    RecordListPane<ExtendedLiabilityArrangement> *m_list = nullptr;
    QLabel *m_countLine;
    QLabel *m_staffErrorLabel;
    QPushButton *m_retryStaff;
    QLabel *m_noStaff;
    RecordTableModel<ExtendedLiabilityRegister::WorkerRow> *m_workerModel;
    QListView *m_workerList;
};
