/*
 * Works out what a driving licence card displays for code requests and for recorded checks.
 * requestTile and checkTile each turn one record into a title, detail lines and flags for the
 * actions on offer, sharing cardDate for their dates. A request is judged on its own, while a
 * check also needs the full list, because only another check can show that it has been replaced.
 * Nothing is stored between calls.
 */
#include "app/services/core/worker_checks/driving_licence_card_rules.h"

#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace DrivingLicenceCard {

QString cardDate(const QDate &day)
{
    return QLocale::c().toString(day, u"d MMM yyyy"_s);
}

QString maskedCheckCode(const QString &code)
{
    const QString trimmed = code.trimmed();
    // An eight-character code shows five stars and its last three characters; "AB12" shows "*B12".
    // With three or fewer, shown is 0 and each character becomes a star, as the tail would
    // otherwise be the whole code.
    const qsizetype shown = trimmed.size() > 3 ? 3 : 0;
    return QString(trimmed.size() - shown, u'*') + trimmed.right(shown);
}

QList<DrivingLicenceCodeRequest> openRequests(const QList<DrivingLicenceCodeRequest> &requests)
{
    QList<DrivingLicenceCodeRequest> open;
    for (const DrivingLicenceCodeRequest &request : requests)
        if (request.isOpen())
            open << request;
    return open;
}

RequestTile requestTile(const DrivingLicenceCodeRequest &request)
{
    RequestTile tile;
    // The missing code is handled first because both later branches dereference providedCode.
    if (!request.providedCode) {
        tile.title = u"Asked "_s + cardDate(request.requestedAt.date()) + u" — waiting for a code"_s;
        tile.tone = u"subdued"_s;
    } else if (request.codeExpired == true) {
        // A lapsed code is of no more use to the office, so it is no longer shown in full.
        tile.title = u"Code "_s + maskedCheckCode(*request.providedCode) + u" has lapsed — ask again"_s;
        tile.tone = u"error"_s;
    } else {
        // A code not marked as expired is shown in full so that it can be used, with "?" when its
        // last day is unknown.
        tile.title = u"Code "_s + *request.providedCode + u" — usable until "_s
                     + (request.codeExpiresOn ? cardDate(*request.codeExpiresOn) : u"?"_s);
        tile.tone = u"primary"_s;
    }
    if (request.note && !request.note->isEmpty())
        tile.lines << *request.note;
    if (request.notificationSent == false)
        tile.lines << u"Not sent: no staff app is connected to this server."_s;
    // The action follows hasUsableCode() and not the branch taken above, so the wording of the
    // title does not decide it.
    tile.canRecord = request.hasUsableCode();
    return tile;
}

CheckTile checkTile(const DrivingLicenceCheck &check, const QList<DrivingLicenceCheck> &all)
{
    CheckTile tile;
    tile.title = check.outcomeLabel() + u" — "_s + cardDate(check.checkedOn);
    tile.struck = check.isWithdrawn();
    tile.lines << check.checkTypeLabel();
    if (check.entitlementCategories)
        tile.lines << u"Categories: "_s + *check.entitlementCategories;
    if (check.licenceValidUntil)
        tile.lines << u"Licence valid until "_s + cardDate(*check.licenceValidUntil);
    if (check.penaltyPoints)
        tile.lines << u"Points: "_s + *check.penaltyPoints;
    if (check.endorsements)
        tile.lines << u"Endorsements: "_s + *check.endorsements;

    bool replaced = false;
    // The link is stored on the later check, so the whole list is searched for one that names this
    // id. A check that names itself does not count.
    for (const DrivingLicenceCheck &other : all)
        if (other.id != check.id && other.supersedesId == check.id)
            replaced = true;
    // Withdrawal takes precedence: a withdrawn check carries the withdrawn note and not the
    // "Replaced" one as well.
    replaced = replaced && !check.isWithdrawn();
    if (replaced)
        tile.notes << ToneLine{u"subdued"_s, u"Replaced by a later check"_s};
    if (check.codeExpiredWhenChecked == true)
        tile.notes << ToneLine{u"error"_s, u"The check code had already expired when this check was made — it cannot "
                                           u"have shown anything."_s};
    // A missing or empty reason is spelled out, so the note never ends at the colon.
    if (check.isWithdrawn())
        tile.notes << ToneLine{u"error"_s, u"Withdrawn: "_s
                                               + (check.withdrawnReason && !check.withdrawnReason->isEmpty()
                                                      ? *check.withdrawnReason
                                                      : u"no reason given"_s)};
    tile.shaded = check.isWithdrawn() || replaced;
    tile.canWithdraw = !check.isWithdrawn();
    return tile;
}

} // namespace DrivingLicenceCard
