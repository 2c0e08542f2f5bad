// One worker's driving licence evidence: the open requests for a DVLA check code and the checks the
// office has carried out. From here the office asks the driver for a code, cancels a request, records a
// check (from a usable code or without one) and withdraws a check entered in error. Everything comes from
// the rota server; every change is followed by a full reload and nothing is kept between openings.
//
// Object names: "licence-ask-code", "licence-record-check", "licence-error", "licence-requests",
// "licence-no-requests", "licence-checks", "licence-no-checks" and, in its dialogs, "licence-ask-note",
// "licence-ask-confirm", "licence-withdraw-reason", "licence-withdraw-confirm".
#pragma once

#include "app/models/worker_checks/driving_licence_records.h"
#include "app/services/core/worker_checks/driving_licence_card_rules.h"
#include "app/ui/widgets/worker_checks/worker_check_card.h"

#include <QDate>

#include <optional>

class DrivingLicenceSource;
class QDialog;
class QLabel;
class QListView;
class QPushButton;
template<typename T>
class RecordTableModel;

/// A row of the card's lists: the record, its tile, and whether the card is busy (its buttons then rest).
struct LicenceRequestRow
{
    DrivingLicenceCodeRequest request{};
    DrivingLicenceCard::RequestTile tile{};
    bool busy = false;
};
struct LicenceCheckRow
{
    DrivingLicenceCheck check{};
    DrivingLicenceCard::CheckTile tile{};
    bool busy = false;
};

class EmployeeDrivingLicenceCard final : public WorkerCheckCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeDrivingLicenceCard)

public:
    /// Without `today` the card reads the machine's date each time it needs one.
    EmployeeDrivingLicenceCard(QString employeeId, QString employeeName, std::optional<QDate> today = std::nullopt,
                               QWidget *parent = nullptr);
    ~EmployeeDrivingLicenceCard() override;

    const QList<DrivingLicenceCheck> &checks() const { return m_checks; }
    const QList<DrivingLicenceCodeRequest> &requests() const { return m_requests; }
    QListView *requestsView() const { return m_requestsView; }
    QListView *checksView() const { return m_checksView; }

    /// The card's own actions, also behind its buttons.
    QCoro::Task<void> askForCode();
    QCoro::Task<void> cancelRequest(QString requestId);
    /// From a request (its code and the day it was generated come with it), or without one.
    QCoro::Task<void> recordCheck(std::optional<QString> requestId = std::nullopt);
    QCoro::Task<void> withdrawCheck(QString checkId);

private:
    void refresh() override;
    QCoro::Task<std::function<void()>> fetch(std::function<bool()> current) override;

    DrivingLicenceSource &m_source;

    QList<DrivingLicenceCheck> m_checks;
    QList<DrivingLicenceCodeRequest> m_requests;

    QPushButton *m_askButton;
    QPushButton *m_recordButton;
    QLabel *m_noRequests;
    QLabel *m_noChecks;
    QListView *m_requestsView;
    QListView *m_checksView;
    RecordTableModel<LicenceRequestRow> *m_requestsModel;
    RecordTableModel<LicenceCheckRow> *m_checksModel;
};

/// Opens the card for one worker in a window of its own over `parent`; the window deletes itself on close.
QDialog *openEmployeeDrivingLicenceCard(QWidget *parent, const QString &employeeId, const QString &employeeName);
