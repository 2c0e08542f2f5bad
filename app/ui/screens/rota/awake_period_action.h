// The awake periods of a sleep-in, or the call-outs of an on-call shift, from the candidate picker: the
// slot's published shift is looked up on the scheduling service and its page opens over the planner. A slot
// that was never published has nothing recorded against it and says so.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>

namespace QCoro {
template<typename T>
class Task;
}
class QWidget;
class RotaScreen;

namespace AwakePeriodAction {

/// What the page over the planner is given.
struct Target
{
    bool callOuts = false; ///< an on-call shift (not a sleep-in)
    QString shiftId;       ///< the server's shift id
    QString staffId;       ///< the server's staff id
    QString title;         ///< the staff member's name, " · " and the slot label
    QDate date;
};

/// The server calls (each raises on failure); the defaults go to the rota server.
struct Lookups
{
    std::function<QString(const QString &clientId)> brokerClientId;
    std::function<QString(const QString &staffId)> brokerStaffId;
    /// The published shift id of each slot of the client on the day.
    std::function<QCoro::Task<QHash<QString, QString>>(QString clientId, QString siteId, QDate day)> shiftIds;
    /// Opens the page; completes when it closes.
    std::function<QCoro::Task<void>(RotaScreen *screen, Target target)> openPage;
};

Lookups serverLookups();

/// Makes the page that opens over the planner (set once by the sidebar section that registers it); until one
/// is set the page says it is not available yet.
using PageFactory = std::function<QWidget *(const Target &target)>;
void setPageFactory(PageFactory factory);

/// Looks the slot's shift up and opens its page; problems show on the screen's message bar.
QCoro::Task<void> open(RotaScreen *screen, QString slotId, QString clientId, Lookups lookups);
/// The same with the server's lookups.
QCoro::Task<void> open(RotaScreen *screen, QString slotId, QString clientId);

} // namespace AwakePeriodAction
