/*
 * Finds the published shift behind a slot and opens a page about it. open() first settles what the
 * screen's state can answer, then runs lookUpAwakeIds through ScreenAction to fill a shared
 * AwakeIds, and last hands a completed Target to openPage. The server calls come in through
 * Lookups, so a caller can supply others than those of serverLookups(). Since the screen can
 * vanish during a wait, it is reached through a QPointer once the lookup has started.
 */
#include "app/ui/screens/rota/awake_period_action.h"

#include "app/services/core/date_text.h"
#include "app/services/core/shift_type_vocabulary.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/placeholder_screen.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The slot id is split at underscores, and its third part is matched against the pattern ids: for
// an id of the form x_day_p3, the type of pattern p3 decides. When no pattern matches,
// resolveShiftType() is given an empty type.
bool slotIsSleepIn(const RotaScreenState &s, const QString &slotId)
{
    const QStringList parts = slotId.split(u'_');
    if (parts.size() < 3)
        return false;
    std::optional<QString> type;
    for (const ShiftPattern &p : s.shiftPatterns)
        if (p.id() == parts[2]) {
            type = p.shiftType();
            break;
        }
    return resolveShiftType(type) == u"sleep_in"_s;
}

void problem(RotaScreen *screen, const QString &text)
{
    // Callers may pass a pointer that was cleared during a wait; a message for a vanished or
    // hidden screen is dropped.
    if (screen && screen->isVisible())
        SnackBar::show(screen, text, SnackBar::Kind::error, 4000);
}

AwakePeriodAction::PageFactory &awakePageFactory()
{
    // A function-local static is built on first use, so a factory can be set at any point of
    // startup. It is empty until then.
    static AwakePeriodAction::PageFactory factory;
    return factory;
}

} // namespace

// Named, not anonymous: coroutine frames hold these.
namespace awake_period_detail {

/// The shift ids of the slot's day and the staff member's server id.
struct AwakeIds
{
    QHash<QString, QString> shiftIds;
    QString staffId;
};

// The parameters are taken by value because the coroutine frame must own them across the co_await;
// references could outlive what they refer to.
QCoro::Task<void> lookUpAwakeIds(AwakePeriodAction::Lookups lookups, QString clientId, QDate date, QString staffId,
                                 std::shared_ptr<AwakeIds> out)
{
    const QString siteId = lookups.brokerClientId(clientId);
    // If this lookup raises, the staff id is never filled and the exception passes to whoever
    // awaits the task.
    out->shiftIds = co_await lookups.shiftIds(clientId, siteId, date);
    out->staffId = lookups.brokerStaffId(staffId);
}

} // namespace awake_period_detail

namespace AwakePeriodAction {

void setPageFactory(PageFactory factory)
{
    awakePageFactory() = std::move(factory);
}

Lookups serverLookups()
{
    Lookups l;
    l.brokerClientId = [](const QString &id) { return OrgDirectory::instance().brokerClientId(id); };
    l.brokerStaffId = [](const QString &id) { return OrgDirectory::instance().brokerStaffId(id); };
    l.shiftIds = [](QString clientId, QString siteId, QDate day) -> QCoro::Task<QHash<QString, QString>> {
        // The range starts and ends on the same day, so one day is asked for.
        const RotaSlotMap<QString> ids =
            co_await RotaApiRota::instance().getRotaShiftIds(std::move(clientId), std::move(siteId), day, day);
        QHash<QString, QString> out;
        for (const auto &[slot, shiftId] : ids)
            out.insert(slot, shiftId);
        co_return out;
    };
    l.openPage = [](RotaScreen *screen, Target target) -> QCoro::Task<void> {
        // The page where the office reviews what the carer recorded belongs to its own screen; until it is
        // registered, the page over the planner says it is not available yet.
        QWidget *page = awakePageFactory()
                            ? awakePageFactory()(target)
                            : new PlaceholderScreen(target.title, target.callOuts ? u"phone"_s : u"dark_mode"_s);
        co_await PageOver::open(screen, page, target.title);
    };
    return l;
}

QCoro::Task<void> open(RotaScreen *screen, QString slotId, QString clientId, Lookups lookups)
{
    if (!screen)
        co_return;
    const QPointer<RotaScreen> guarded(screen);
    const QStringList parts = slotId.split(u'_');
    // An id with fewer than two parts, or a second part that does not parse, ends up as an invalid
    // date and is reported below.
    const QDate date = parts.size() >= 2 ? DateText::parse(parts[1], DateText::IsoDay) : QDate();
    if (!date.isValid()) {
        problem(screen, u"This slot's date couldn't be read, so the shift can't be identified to the scheduling "
                        "service."_s);
        co_return;
    }
    // This reference is read only before the first co_await; what is needed later is copied into
    // target and the lookup.
    const RotaScreenState &s = screen->state();
    const auto held = s.assignments.constFind(slotId);
    if (held == s.assignments.cend() || !held.value())
        co_return; // the row is offered only for a filled slot
    const EmployeeModel staff = *held.value();
    Target target;
    // An id with fewer than three parts is not taken for a sleep-in, so it would count as
    // call-outs.
    target.callOuts = !slotIsSleepIn(s, slotId);
    target.title = staff.name() + u" \u00B7 "_s + screen->slotLabel(slotId);
    target.date = date;

    // ScreenAction::run gives back only success or failure, so the ids travel through this shared
    // object.
    auto found = std::make_shared<awake_period_detail::AwakeIds>();
    const std::function<QCoro::Task<void>()> lookUp = [lookups, clientId, date, staffId = staff.id(), found] {
        return awake_period_detail::lookUpAwakeIds(lookups, clientId, date, staffId, found);
    };
    ScreenAction::Report report{.logText = u"Could not look up the shift's recorded periods"_s,
                                .messagePrefix = u"Could not reach the scheduling service: "_s,
                                .inBar = false};
    report.shown = [guarded](const QString &text) { problem(guarded, text); };
    const bool lookedUp = co_await ScreenAction::run(screen, lookUp, std::move(report));
    if (!lookedUp)
        co_return;
    target.staffId = found->staffId;
    // A slot without a published shift is missing from the map, and value() then gives an empty
    // string.
    target.shiftId = found->shiftIds.value(slotId);
    if (target.shiftId.isEmpty()) {
        problem(guarded, u"This shift isn't published yet, so there is nothing recorded against it. Publish the "
                         "rota first."_s);
        co_return;
    }
    // The user may have left the screen during the lookup, and the page must not open over a
    // hidden one.
    if (!guarded || !guarded->isVisible())
        co_return;
    co_await lookups.openPage(guarded, std::move(target));
}

QCoro::Task<void> open(RotaScreen *screen, QString slotId, QString clientId)
{
    return open(screen, std::move(slotId), std::move(clientId), serverLookups());
}

} // namespace AwakePeriodAction
