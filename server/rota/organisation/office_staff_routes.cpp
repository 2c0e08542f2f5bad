#include "server/rota/organisation/office_staff_routes.h"

#include "server/core/crypto.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

RotaJson officeStaffJson(const OfficeStaffRow &row)
{
    RotaJson out = RotaJson::object();
    out["id"] = row.id.toStdString();
    out["username"] = row.username.toStdString();
    out["role"] = row.role.toStdString();
    out["is_admin"] = row.isAdmin;
    out["display_name"] = jsonText(row.displayName);
    out["must_change_password"] = row.mustChangePassword;
    out["can_view_sensitive_hr"] = row.canViewSensitiveHr;
    return out;
}

// A text member that must hold something other than blanks.
std::optional<QString> officeStaffFilledText(const RotaJson &body, const char *key, const char *missing)
{
    const auto text = optText(body, key);
    if (text && text->trimmed().isEmpty())
        throw RotaRefusal(400, QString::fromLatin1(missing));
    return text;
}

const char *const kOfficeStaffUsernameMissing = "A username is required.";
const char *const kOfficeStaffPasswordMissing = "A password is required.";
const char *const kOfficeStaffRoleMissing = "A role is required.";

constexpr qsizetype kOfficeStaffUsernameMax = 64;
constexpr qsizetype kOfficeStaffRoleMax = 100;
constexpr qsizetype kOfficeStaffDisplayNameMax = 200;
// The organisation account's rule, for office staff too.
constexpr qsizetype kOfficeStaffPasswordMin = 6;

// A name people type and read: printable characters only (no NUL, control characters or line breaks),
// and of a length a screen can show.
void officeStaffCheckName(const QString &text, const char *what, qsizetype maxLength)
{
    if (text.size() > maxLength)
        throw RotaRefusal(
            400, QStringLiteral("%1 must be at most %2 characters long.").arg(QLatin1String(what)).arg(maxLength));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        switch (text[i].category()) {
        case QChar::Other_Control:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            throw RotaRefusal(400, QStringLiteral("%1 can hold only printable characters.").arg(QLatin1String(what)));
        default:
            break;
        }
    }
}

void officeStaffCheckPassword(const QString &password)
{
    if (password.isEmpty())
        throw RotaRefusal(400, QString::fromLatin1(kOfficeStaffPasswordMissing));
    if (password.size() < kOfficeStaffPasswordMin)
        throw RotaRefusal(
            400, QStringLiteral("A password must be at least %1 characters long.").arg(kOfficeStaffPasswordMin));
}

void officeStaffRefuseTakenName(RotaStore &store, const QString &orgUid, const QString &username,
                                const QString &exceptId)
{
    const auto holder = store.staffByUsername(orgUid, username);
    if (holder && holder->id != exceptId)
        throw RotaRefusal(409, QStringLiteral("An account with the username \"%1\" already exists.").arg(username));
}

void officeStaffRefuseLastAdmin(RotaStore &store, const OfficeStaffRow &account)
{
    if (account.isAdmin && !account.locked && !account.removed && store.activeAdminCount(account.orgUid) <= 1)
        throw RotaRefusal(409, QStringLiteral("This is the organisation's only admin account. Make another account "
                                              "an admin first."));
}

} // namespace

void OfficeStaffRoutes::addRoutes(RouteTable &routes)
{
    const QString base = QStringLiteral("/admin/office-staff");
    routes.add("GET", base, Access::Admin, [this](const RotaCall &call) { return list(call); });
    routes.add("POST", base, Access::Admin, [this](const RotaCall &call) { return create(call); });
    routes.add("PATCH", base + QStringLiteral("/{accountId}"), Access::Admin,
               [this](const RotaCall &call) { return update(call, call.param("accountId")); });
    routes.add("DELETE", base + QStringLiteral("/{accountId}"), Access::Admin,
               [this](const RotaCall &call) { return remove(call, call.param("accountId")); });
}

HttpResponse OfficeStaffRoutes::list(const RotaCall &call)
{
    RotaJson out = RotaJson::array();
    for (const OfficeStaffRow &row : m_server.store().listStaff(call.caller.orgUid))
        out.push_back(officeStaffJson(row));
    return HttpResponse::json(200, out);
}

HttpResponse OfficeStaffRoutes::create(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const auto username = officeStaffFilledText(body, "username", kOfficeStaffUsernameMissing);
    const auto password = optText(body, "password");
    const auto role = officeStaffFilledText(body, "role", kOfficeStaffRoleMissing);
    if (!username)
        throw RotaRefusal(400, QString::fromLatin1(kOfficeStaffUsernameMissing));
    officeStaffCheckName(username->trimmed(), "A username", kOfficeStaffUsernameMax);
    if (!password)
        throw RotaRefusal(400, QString::fromLatin1(kOfficeStaffPasswordMissing));
    officeStaffCheckPassword(*password);
    if (!role)
        throw RotaRefusal(400, QString::fromLatin1(kOfficeStaffRoleMissing));
    officeStaffCheckName(role->trimmed(), "A role", kOfficeStaffRoleMax);

    OfficeStaffRow row;
    row.orgUid = call.caller.orgUid;
    row.username = username->trimmed(); // sign-in trims what is typed, so stored names carry no blanks
    row.role = role->trimmed();
    row.displayName = nullableText(body, "display_name").value_or(std::nullopt);
    if (row.displayName)
        officeStaffCheckName(*row.displayName, "A display name", kOfficeStaffDisplayNameMax);
    row.isAdmin = optFlag(body, "is_admin").value_or(false);
    row.canViewSensitiveHr = optFlag(body, "can_view_sensitive_hr").value_or(false);
    // The password was chosen by an admin: its owner replaces it at the first sign-in.
    row.mustChangePassword = true;

    RotaStore &store = m_server.store();
    officeStaffRefuseTakenName(store, row.orgUid, row.username, QString());
    row.passwordHash = crypto::PasswordHash::make(*password, m_server.passwordIterations());
    row.id = store.addStaff(row);
    return HttpResponse::json(201, officeStaffJson(row));
}

HttpResponse OfficeStaffRoutes::update(const RotaCall &call, const QString &accountId)
{
    const RotaJson body = jsonObjectBody(call.request);
    RotaStore &store = m_server.store();
    auto account = store.staffById(call.caller.orgUid, accountId);
    if (!account || account->removed)
        throw RotaRefusal(404, QStringLiteral("Office staff account not found."));

    const auto username = officeStaffFilledText(body, "username", kOfficeStaffUsernameMissing);
    const auto password = optText(body, "password");
    const auto role = officeStaffFilledText(body, "role", kOfficeStaffRoleMissing);
    const auto displayName = nullableText(body, "display_name");
    const auto isAdmin = optFlag(body, "is_admin");
    const auto sensitiveHr = optFlag(body, "can_view_sensitive_hr");
    if (username)
        officeStaffCheckName(username->trimmed(), "A username", kOfficeStaffUsernameMax);
    if (password)
        officeStaffCheckPassword(*password);
    if (role)
        officeStaffCheckName(role->trimmed(), "A role", kOfficeStaffRoleMax);
    if (displayName && *displayName)
        officeStaffCheckName(**displayName, "A display name", kOfficeStaffDisplayNameMax);

    if (isAdmin == false)
        officeStaffRefuseLastAdmin(store, *account);
    if (username && username->trimmed() != account->username)
        officeStaffRefuseTakenName(store, account->orgUid, username->trimmed(), account->id);

    OfficeStaffRow changed = *account;
    if (username)
        changed.username = username->trimmed();
    if (role)
        changed.role = role->trimmed();
    if (displayName)
        changed.displayName = *displayName;
    if (isAdmin)
        changed.isAdmin = *isAdmin;
    if (sensitiveHr)
        changed.canViewSensitiveHr = *sensitiveHr;
    if (password) {
        changed.passwordHash = crypto::PasswordHash::make(*password, m_server.passwordIterations());
        // A password an admin sets for someone else is a one-time password, and it ends every sign-in
        // the member has open (sessions and cloud tokens carry the generation they were issued under).
        const bool forSomeoneElse = account->id != call.caller.staffId;
        changed.mustChangePassword = forSomeoneElse;
        if (forSomeoneElse)
            ++changed.tokenGeneration;
    }
    store.updateStaff(changed);
    if (password && account->seeded)
        m_server.forgetSeededPassword(account->orgUid);
    return HttpResponse::json(200, officeStaffJson(changed));
}

HttpResponse OfficeStaffRoutes::remove(const RotaCall &call, const QString &accountId)
{
    RotaStore &store = m_server.store();
    const auto account = store.staffById(call.caller.orgUid, accountId);
    if (!account || account->removed)
        throw RotaRefusal(404, QStringLiteral("Office staff account not found."));
    if (account->id == call.caller.staffId)
        throw RotaRefusal(409, QStringLiteral("You cannot delete the account you are signed in with."));
    officeStaffRefuseLastAdmin(store, *account);
    store.deleteStaff(account->orgUid, account->id);
    if (account->seeded)
        m_server.forgetSeededPassword(account->orgUid);
    return HttpResponse::empty(204);
}

} // namespace backend::rota
