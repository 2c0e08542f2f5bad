// The demo organisation's availability on the rota server: this month and next for most staff, spread
// from each person's weekly pattern onto the days of the month and the server's shift patterns; a few
// staff have submitted nothing. This month is locked for everyone, with one person let off the lock. Three
// staff have just submitted from the staff app: their unread "availability submitted" notices wait.
// Runs after the staff are on the rota server.
#include "tools/demo_org/demo_org.h"

#include "app/models/doc_value.h"
#include "app/models/shift_pattern.h"
#include "app/services/firestore_service/firestore_service.h"
#include "platform/cloud/document_store.h"
#include "app/services/rota_api/rota_api_availability.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"

#include <QDate>
#include <QLocale>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

/// The person's weekly cells ("Mon_am") of the month spread onto its days, one server pattern per
/// weekly column (the patterns take the "am" and "pm" columns in turn).
AvailabilityMonth demoAvailabilityMonth(const QMap<QString, bool> &weekly, const QDate &first,
                                        const QStringList &patternIds)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    AvailabilityMonth cells;
    for (QDate day = first; day.month() == first.month(); day = day.addDays(1)) {
        const QString weekday = english.toString(day, u"ddd"_s);
        for (qsizetype i = 0; i < patternIds.size(); ++i) {
            const auto found = weekly.constFind(weekday + (i % 2 == 0 ? u"_am"_s : u"_pm"_s));
            if (found != weekly.cend())
                cells.insert(day.toString(u"yyyy-MM-dd"_s) + u"_"_s + patternIds.at(i), *found);
        }
    }
    return cells;
}

} // namespace

QCoro::Task<void> seedAvailability(DemoContext &ctx)
{
    if (ctx.staff.isEmpty()) {
        say(u"availability: no staff; nothing written"_s);
        co_return;
    }
    RotaApiService &server = RotaApiService::instance();
    co_await server.resolveStaffIds(ctx.staff);
    QStringList patternIds;
    const QList<ShiftPattern> patterns = co_await RotaApiSites::instance().getShiftPatterns();
    for (const ShiftPattern &p : patterns)
        patternIds << p.id();
    if (patternIds.isEmpty())
        patternIds = {u"am"_s, u"pm"_s}; // the grid's built-in patterns
    const QDate thisMonth(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    RotaApiAvailability &api = RotaApiAvailability::instance();
    int written = 0;
    for (qsizetype n = 0; n < ctx.staff.size(); ++n) {
        if (n % 7 == 6)
            continue; // these staff have not submitted yet
        const EmployeeModel &e = ctx.staff.at(n);
        if (e.availability().isEmpty())
            continue;
        AvailabilityGrid months;
        for (const QDate &first : {thisMonth, thisMonth.addMonths(1)}) {
            const QString key = first.toString(u"yyyy-MM"_s);
            const QMap<QString, bool> weekly =
                e.availability().value(key, e.availability().value(e.availability().firstKey()));
            const AvailabilityMonth cells = demoAvailabilityMonth(weekly, first, patternIds);
            if (!cells.isEmpty())
                months.insert(key, cells);
        }
        if (months.isEmpty())
            continue;
        co_await api.patchStaffAvailability(server.brokerStaffId(e.id()), months);
        ++written;
    }
    const QString locked = thisMonth.toString(u"yyyy-MM"_s);
    co_await api.setGlobalAvailabilityLock(locked, true);
    if (ctx.staff.size() > 1)
        co_await api.setStaffAvailabilityLock(server.brokerStaffId(ctx.staff.at(1).id()), locked, false);
    // New submissions the office has not looked at yet (one, two and three notices).
    int notices = 0;
    for (qsizetype n = 0; n < std::min<qsizetype>(3, ctx.staff.size()); ++n) {
        for (qsizetype k = 0; k <= n; ++k) {
            DocMap notice;
            notice.set(u"type"_s, DocValue(u"availability_submitted"_s));
            notice.set(u"title"_s, DocValue(u"Availability submitted"_s));
            notice.set(u"body"_s, DocValue(ctx.staff.at(n).name() + u" submitted availability for "_s
                                           + thisMonth.addMonths(1).toString(u"MMMM yyyy"_s) + u"."_s));
            notice.set(u"read"_s, DocValue(false));
            notice.set(u"createdAt"_s, DocValue(QDateTime::currentDateTime().addSecs(-3600 * (k + 1))));
            notice.set(u"employeeId"_s, DocValue(ctx.staff.at(n).id()));
            co_await DocumentStore::instance().addDocument(
                FirestoreService::instance().orgCollection(u"notifications"_s), notice);
            ++notices;
        }
    }
    say(u"availability: "_s + QString::number(notices) + u" unread submission notices"_s);
    say(u"availability: "_s + QString::number(written) + u" staff with two months; "_s + locked
        + u" locked for everyone but one"_s);
}

} // namespace demoorg
