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

#include <QDate>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class DrivingLicenceSource;
class QDialog;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class TileRowDelegate;
template<typename T>
class RecordTableModel;
namespace QCoro {
template<typename T>
class Task;
}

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

class EmployeeDrivingLicenceCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeDrivingLicenceCard)

public:
    /// Without `today` the card reads the machine's date each time it needs one.
    EmployeeDrivingLicenceCard(QString employeeId, QString employeeName, std::optional<QDate> today = std::nullopt,
                               QWidget *parent = nullptr);
    ~EmployeeDrivingLicenceCard() override;

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    QString errorText() const;
    const QList<DrivingLicenceCheck> &checks() const { return m_checks; }
    const QList<DrivingLicenceCodeRequest> &requests() const { return m_requests; }
    QListView *requestsView() const { return m_requestsView; }
    QListView *checksView() const { return m_checksView; }
    TileRowDelegate *delegateOf(QListView *view) const;

    /// The card's own actions, also behind its buttons.
    QCoro::Task<void> reload();
    QCoro::Task<void> askForCode();
    QCoro::Task<void> cancelRequest(QString requestId);
    /// From a request (its code and the day it was generated come with it), or without one.
    QCoro::Task<void> recordCheck(std::optional<QString> requestId = std::nullopt);
    QCoro::Task<void> withdrawCheck(QString checkId);

private:
    QDate today() const;
    void setBusy(bool busy);
    void setError(const QString &text);
    void refresh();
    /// Runs one write while busy, then reloads; a failure is shown on the card and skips the reload. `action`
    /// gives the call's task; a lookup that raises before any call counts as its failure.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);

    QString m_employeeId;
    QString m_employeeName;
    std::optional<QDate> m_today;
    DrivingLicenceSource &m_source;

    bool m_loading = true;
    bool m_busy = false;
    quint64 m_generation = 0;
    QList<DrivingLicenceCheck> m_checks;
    QList<DrivingLicenceCodeRequest> m_requests;

    QLabel *m_error;
    QStackedWidget *m_pages;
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
