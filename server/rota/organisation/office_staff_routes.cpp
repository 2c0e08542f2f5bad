#include "server/rota/organisation/office_staff_routes.h"

#include "app/models/wire_json.h"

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

// A text member that must hold something other than blanks. Names are read as they come and checked by
// officeStaffCheckName(), whose refusals say which name was wrong.
std::optional<QString> officeStaffFilledText(const RotaJson &body, const char *key, const char *missing)
{
    const auto text = readMember(key, "a text", [&] { return wire::JsonReader(body).optString(key); });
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

// A user name as it is stored: without blanks around it and in its compatibility form (NFKC), so a
// full-width or ligature spelling is the plain one. Besides what any name refuses, a user name holds no
// format characters (zero-width spaces, direction overrides) and its letters are of one script, so no
// look-alike letter of another script can pass for an existing name.
QString officeStaffUsername(const QString &typed)
{
    const QString username = typed.trimmed().normalized(QString::NormalizationForm_KC);
    officeStaffCheckName(username, "A username", kOfficeStaffUsernameMax);
    std::optional<QChar::Script> script;
    for (qsizetype i = 0; i < username.size(); ++i) {
        char32_t c = username[i].unicode();
        if (username[i].isHighSurrogate() && i + 1 < username.size()) {
            c = QChar::surrogateToUcs4(username[i], username[i + 1]);
            ++i;
        }
        if (QChar::category(c) == QChar::Other_Format)
            throw RotaRefusal(400, QStringLiteral("A username cannot hold invisible formatting characters."));
        const QChar::Script s = QChar::script(c);
        if (s == QChar::Script_Common || s == QChar::Script_Inherited || s == QChar::Script_Unknown)
            continue;
        if (script && *script != s)
            throw RotaRefusal(400, QStringLiteral("A username must be written in one alphabet."));
        script = s;
    }
    return username;
}

std::optional<std::optional<QString>> officeStaffDisplayName(const RotaJson &body)
{
    if (!body.contains("display_name"))
        return std::nullopt;
    return readMember("display_name", "a text or null",
                      [&] { return wire::JsonReader(body).optString("display_name"); });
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
    routes.add("GET", base, Access::Admin, this, &OfficeStaffRoutes::list);
    routes.add("POST", base, Access::Admin, this, &OfficeStaffRoutes::create);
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
    const QString name = officeStaffUsername(*username);
    if (!password)
        throw RotaRefusal(400, QString::fromLatin1(kOfficeStaffPasswordMissing));
    officeStaffCheckPassword(*password);
    if (!role)
        throw RotaRefusal(400, QString::fromLatin1(kOfficeStaffRoleMissing));
    officeStaffCheckName(role->trimmed(), "A role", kOfficeStaffRoleMax);

    OfficeStaffRow row;
    row.orgUid = call.caller.orgUid;
    row.username = name;
    row.role = role->trimmed();
    row.displayName = officeStaffDisplayName(body).value_or(std::nullopt);
    if (row.displayName)
        officeStaffCheckName(*row.displayName, "A display name", kOfficeStaffDisplayNameMax);
    row.isAdmin = optFlag(body, "is_admin").value_or(false);
    row.canViewSensitiveHr = optFlag(body, "can_view_sensitive_hr").value_or(false);
    // The password was chosen by an admin: its owner replaces it at the first sign-in.
    row.mustChangePassword = true;

    // Hashed before the write lock is taken; the name is checked and the row written in one transaction,
    // so of two creations of one name at once the second sees the first.
    row.passwordHash = crypto::PasswordHash::make(*password, m_server.passwordIterations());
    RotaStore &store = m_server.store();
    try {
        store.database().transaction([&] {
            officeStaffRefuseTakenName(store, row.orgUid, row.username, QString());
            row.id = store.addStaff(row);
        });
    } catch (const SqlError &) {
        officeStaffRefuseTakenName(store, row.orgUid, row.username, QString());
        throw;
    }
    return HttpResponse::json(201, officeStaffJson(row));
}

HttpResponse OfficeStaffRoutes::update(const RotaCall &call, const QString &accountId)
{
    const RotaJson body = jsonObjectBody(call.request);
    RotaStore &store = m_server.store();
    const auto officeStaffNotFound = [] { return RotaRefusal(404, QStringLiteral("Office staff account not found.")); };
    {
        const auto account = store.staffById(call.caller.orgUid, accountId);
        if (!account || account->removed)
            throw officeStaffNotFound();
    }

    const auto username = officeStaffFilledText(body, "username", kOfficeStaffUsernameMissing);
    const auto password = optText(body, "password");
    const auto role = officeStaffFilledText(body, "role", kOfficeStaffRoleMissing);
    const auto displayName = officeStaffDisplayName(body);
    const auto isAdmin = optFlag(body, "is_admin");
    const auto sensitiveHr = optFlag(body, "can_view_sensitive_hr");
    const std::optional<QString> name = username ? std::optional(officeStaffUsername(*username)) : std::nullopt;
    if (password)
        officeStaffCheckPassword(*password);
    if (role)
        officeStaffCheckName(role->trimmed(), "A role", kOfficeStaffRoleMax);
    if (displayName && *displayName)
        officeStaffCheckName(**displayName, "A display name", kOfficeStaffDisplayNameMax);
    // Hashed before the write lock is taken.
    const QString newHash = password ? crypto::PasswordHash::make(*password, m_server.passwordIterations()) : QString();

    // The account is read again, the rules checked and the change written in one transaction: two admins
    // demoting each other at once cannot both pass the last-admin check.
    OfficeStaffRow account;
    OfficeStaffRow changed;
    const auto write = [&] {
        const auto current = store.staffById(call.caller.orgUid, accountId);
        if (!current || current->removed)
            throw officeStaffNotFound();
        account = *current;
        if (isAdmin == false)
            officeStaffRefuseLastAdmin(store, account);
        if (name && *name != account.username)
            officeStaffRefuseTakenName(store, account.orgUid, *name, account.id);

        changed = account;
        if (name)
            changed.username = *name;
        if (role)
            changed.role = role->trimmed();
        if (displayName)
            changed.displayName = *displayName;
        if (isAdmin)
            changed.isAdmin = *isAdmin;
        if (sensitiveHr)
            changed.canViewSensitiveHr = *sensitiveHr;
        if (password) {
            changed.passwordHash = newHash;
            // A password an admin sets for someone else is a one-time password, and it ends every sign-in
            // the member has open (sessions and cloud tokens carry the generation they were issued under).
            const bool forSomeoneElse = account.id != call.caller.staffId;
            changed.mustChangePassword = forSomeoneElse;
            if (forSomeoneElse)
                ++changed.tokenGeneration;
        }
        store.updateStaff(changed);
    };
    try {
        store.database().transaction(write);
    } catch (const SqlError &) {
        // Another request took the name between the check and the write of a transaction that could not
        // see it (another process on the same file): the same refusal as when it was seen.
        if (name)
            officeStaffRefuseTakenName(store, call.caller.orgUid, *name, accountId);
        throw;
    }
    if (password && account.seeded)
        m_server.forgetSeededPassword(account.orgUid);
    return HttpResponse::json(200, officeStaffJson(changed));
}

HttpResponse OfficeStaffRoutes::remove(const RotaCall &call, const QString &accountId)
{
    RotaStore &store = m_server.store();
    // Checked and deleted in one transaction, so two admins deleting each other at once cannot leave the
    // organisation without an admin.
    OfficeStaffRow account;
    store.database().transaction([&] {
        const auto current = store.staffById(call.caller.orgUid, accountId);
        if (!current || current->removed)
            throw RotaRefusal(404, QStringLiteral("Office staff account not found."));
        account = *current;
        if (account.id == call.caller.staffId)
            throw RotaRefusal(409, QStringLiteral("You cannot delete the account you are signed in with."));
        officeStaffRefuseLastAdmin(store, account);
        store.deleteStaff(account.orgUid, account.id);
    });
    if (account.seeded)
        m_server.forgetSeededPassword(account.orgUid);
    return HttpResponse::empty(204);
}

} // namespace backend::rota
