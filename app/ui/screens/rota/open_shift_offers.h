// Offering a published shift to other staff as an open shift, and listing and withdrawing the offers on
// it, all opened from the slot's candidate picker. Offers are stored by the scheduling service; nothing is
// announced to anybody from this machine.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/staff_request_models.h"
#include "app/services/core/rota/assignment_validation.h"
#include "app/services/core/rota/worker_shift_index.h"
#include "app/ui/widgets/screen_action.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct CancelShiftResult;
class QComboBox;
class QLabel;
class QListView;
class QPixmap;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class RotaScreen;
class ShiftPattern;
template<typename T>
class RecordTableModel;

namespace QCoro {
template<typename T>
class Task;
}

/// One staff member who may be offered the shift.
struct OfferCandidate
{
    EmployeeModel employee;
    double weeklyHours = 0; ///< over every slot the screen shows
    double room = 0;        ///< contracted weekly hours less the weekly hours; negative when over
};

enum class OfferSort { mostRoom, leastRoom, contractHours, name };

struct OfferShiftOutcome
{
    QString offerId;
    int count = 0;
};

namespace OpenShiftOffers {

inline const QString allValue = QStringLiteral("__all__");
inline const QString noLocationValue = QStringLiteral("__no_location__");

/// The date part of a slot id ("client_yyyy-MM-dd_pattern"), or none when it does not read.
std::optional<QDate> slotDateOf(const QString &slotId);
/// The assignment check of one staff member on the offered slot.
using OfferCheck = std::function<ValidationResult(const EmployeeModel &)>;
/// The staff, in order, less those assigned anywhere on the slot's date and those `check` blocks with a "P1
/// Block: " (a contract that has ended, no right to work, an under-18 limit: nobody could lift these by
/// claiming); none when the date does not read.
QList<OfferCandidate> offerCandidates(const QString &slotId, const QList<EmployeeModel> &staff,
                                      const RotaAssignments &assignments, const QList<ShiftPattern> &shiftPatterns,
                                      const QMap<QString, int> &breakMinutesByPattern, const OfferCheck &check = {});

struct FilterOptions
{
    QStringList groups;
    QStringList roles;
    QStringList locations; ///< "__no_location__" last when some have none and the list is not empty
};
FilterOptions filterOptions(const QList<OfferCandidate> &candidates);

struct Filters
{
    QString group = allValue;
    QString role = allValue;
    QString location = allValue;
    OfferSort sort = OfferSort::mostRoom;
};
/// The candidates the filters let through, in the sort's order.
QList<OfferCandidate> shownCandidates(const QList<OfferCandidate> &candidates, const Filters &filters);
/// "Carer · Leeds · 40.0/37.5h · 2.5h over".
QString candidateLine(const OfferCandidate &candidate);
/// "Select all (N)" or "Clear all (N)", N the number shown.
QString selectAllText(const QList<OfferCandidate> &shown, const QStringList &selected);

/// A round avatar in the staff member's colour with the first letter of the name ("?" when empty).
QPixmap avatarOf(const EmployeeModel &employee);
/// The status line of an offer in the offers dialog.
QString statusLine(const OpenShiftModel &offer);

/// The scheduling service's calls the flows use; tests give their own.
class Calls
{
public:
    virtual ~Calls() = default;
    virtual QString siteIdOf(const QString &clientId) = 0;
    virtual QCoro::Task<QMap<QString, QString>> shiftIds(QString clientId, QString siteId, QDate day) = 0;
    virtual QCoro::Task<OpenShiftModel> createOffer(QString note, QStringList employeeIds, QString shiftId) = 0;
    virtual QCoro::Task<OpenShiftModel> withdraw(QString offerId) = 0;
    virtual QCoro::Task<QList<OpenShiftModel>> offers(QString shiftId) = 0;
    /// New times are UTC instants.
    virtual QCoro::Task<CancelShiftResult> cancelShift(QString kind, std::optional<QDateTime> newStart,
                                                       std::optional<QDateTime> newEnd, QString reason,
                                                       QString shiftId) = 0;
};
/// The calls in use (the scheduling service unless a test set others).
Calls &calls();
void setCalls(Calls *calls);

/// The problem bar of the rota screen's slot flows (red, transient); nothing once the screen is gone.
void showProblem(RotaScreen *screen, const QString &message);
/// How a slot flow's failure is told: logged as `logText`, shown in the problem bar as `prefix` and what
/// the user may read about it.
ScreenAction::Report problemReport(QPointer<RotaScreen> screen, const QString &logText, const QString &prefix);
/// The published shift ids of the client's day (slot id → shift id), or none when they could not be read
/// (the problem bar then says "Could not reach the scheduling service: …").
QCoro::Task<std::optional<QMap<QString, QString>>> publishedShiftIds(QPointer<RotaScreen> screen, QString clientId,
                                                                     QDate day);

QCoro::Task<void> showOfferShiftSheet(QPointer<RotaScreen> screen, QString slotId, QString clientId);
QCoro::Task<void> withdrawOffer(QPointer<RotaScreen> screen, QString offerId);
QCoro::Task<void> showOffersDialog(QPointer<RotaScreen> screen, QString slotId, QString clientId);

/// Registers the offer and offers-list handlers of the candidate picker.
void install();

} // namespace OpenShiftOffers

/// The sheet that lists the staff free on the slot's day and sends the offer.
class OfferShiftSheet final : public QDialog
{
    Q_OBJECT

public:
    using OfferCallback = std::function<QCoro::Task<QString>(QStringList employeeIds, std::optional<QString> note)>;

    OfferShiftSheet(const QString &slotLabel, QList<OfferCandidate> candidates, OfferCallback offer,
                    QWidget *parent = nullptr);
    ~OfferShiftSheet() override;

    const std::optional<OfferShiftOutcome> &outcome() const { return m_outcome; }
    const QStringList &selected() const { return m_selected; }

private:
    void rebuildFilters();
    void refreshList();
    void refreshButtons();
    QCoro::Task<void> confirm();

    QList<OfferCandidate> m_candidates;
    OfferCallback m_offer;
    QStringList m_selected;
    OpenShiftOffers::Filters m_filters;
    bool m_sending = false;
    bool m_filling = false;
    std::optional<OfferShiftOutcome> m_outcome;
    QComboBox *m_group = nullptr;
    QComboBox *m_role = nullptr;
    QComboBox *m_location = nullptr;
    QComboBox *m_sort = nullptr;
    QPushButton *m_selectAll = nullptr;
    QLabel *m_selectedCount = nullptr;
    QListView *m_list = nullptr;
    RecordTableModel<OfferCandidate> *m_model = nullptr;
    QLabel *m_empty = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QPushButton *m_send = nullptr;
    QList<OfferCandidate> m_shown;
};

/// Every offer standing against one shift, with withdrawal of the open ones.
class OpenShiftOffersDialog final : public QDialog
{
    Q_OBJECT

public:
    using WithdrawCallback = std::function<QCoro::Task<OpenShiftModel>(QString offerId)>;

    OpenShiftOffersDialog(const QString &slotLabel, QList<OpenShiftModel> offers, WithdrawCallback withdraw,
                          QWidget *parent = nullptr);
    ~OpenShiftOffersDialog() override;

    /// True once an offer was withdrawn here.
    bool changed() const { return m_changed; }
    const QList<OpenShiftModel> &offers() const { return m_offers; }

private:
    void rebuild();
    QCoro::Task<void> withdraw(QString offerId);

    QList<OpenShiftModel> m_offers;
    WithdrawCallback m_withdraw;
    std::optional<QString> m_withdrawing;
    std::optional<QString> m_error;
    bool m_changed = false;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
};
