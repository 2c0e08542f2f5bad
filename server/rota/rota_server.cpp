/*
 * Signs office staff in to the rota routes, keeps their sessions, and seeds an organisation with
 * its first administrator and its code. Sign-in takes two steps: staffLogin() checks a password
 * and answers with a custom token that names the member, then exchangeIdToken() takes an ID token
 * with those claims and answers with a session token signed by signer(). Requests enter through
 * handle(), where verifySession() reads that session token and then the member's row. The member's
 * token generation travels in the claims, so a session ends when the row's generation moves on.
 * The store and the signer open on first use under one mutex, since handlers run on several
 * threads.
 */
#include "server/rota/rota_server.h"

#include "server/cloud/document_store.h"
#include "server/core/backend_schema.h"
#include "server/core/crypto.h"
#include "server/core/rfc3339.h"
#include "server/core/rpc_status.h"
#include "server/core/sign_in_throttle.h"
#include "server/core/sql_database.h"
#include "server/core/token_signer.h"
#include "server/local_backend.h"
#include "server/rota/organisation/office_staff_routes.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/people/people_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "server/rota/shift_changes/shift_change_routes.h"
#include "server/rota/sites/shift_type_routes.h"
#include "server/rota/sites/site_routes.h"
#include "server/rota/care/care_routes.h"
#include "server/rota/care/document_routes.h"
#include "server/rota/availability/important_date_routes.h"
#include "server/rota/availability/availability_routes.h"
#include "server/rota/leave/leave_routes.h"
#include "server/rota/compliance/live_in_routes.h"
#include "server/rota/rota/rota_routes.h"
#include "server/rota/worker_checks/worker_check_routes.h"
#include "server/rota/compliance/notification_routes.h"
#include "server/rota/compliance/compliance_routes.h"
#include "server/rota/compliance/data_protection_routes.h"
#include "server/rota/people/profile_change_routes.h"
#include "server/rota/timesheets/timesheet_routes.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

namespace backend::rota {

namespace {

// seedOrganisation() both looks up and adds the account by this name, which is how a repeated
// seeding finds the account of an earlier, unfinished one.
const QString &rotaSeededUsername()
{
    static const QString name = QStringLiteral("admin");
    return name;
}

// exchangeIdToken() writes this text as "iss" and sessionClaims() demands it back, so changing it
// makes session tokens already handed out unreadable.
const QString &rotaSessionIssuer()
{
    static const QString issuer = QStringLiteral("tavrin-rota");
    return issuer;
}

// Document names are kept relative to the root, so any root of the same shape addresses the same documents.
QString rotaDocumentsRoot()
{
    // The project id comes from default-constructed options, not from those of a running back end.
    return QStringLiteral("projects/") + BackendOptions().projectId + QStringLiteral("/databases/(default)/documents");
}

// Commits document writes through a connection of our own to the back end's database.
void rotaCommitDocuments(const QString &dataDir, const RotaJson &writes)
{
    // The connection and the store over it last for this one commit. Errors from commit() pass
    // through to the caller, which mergeDocumentFields() depends on.
    SqlDatabase db(QDir(dataDir).filePath(QStringLiteral("backend.sqlite")), QStringLiteral("rota-docs"),
                   backendMigrations());
    DocumentStore documents(db, rotaDocumentsRoot());
    documents.commit(writes, systemMicros());
}

std::string rotaDocName(const QString &relative)
{
    return QString(rotaDocumentsRoot() + QLatin1Char('/') + relative).toStdString();
}

// seedOrganisation() writes the one-time password under this name and forgetSeededPassword()
// removes it there, so both must build it here. For the organisation "u1" it ends in
// "/documents/organizations/u1/private/bootstrap".
std::string rotaBootstrapName(const QString &orgUid)
{
    return rotaDocName(QStringLiteral("organizations/") + orgUid + QStringLiteral("/private/bootstrap"));
}

// Gives the same {"detail": ...} shape as RotaRefusal, but as a returned answer, for the sign-in
// routes that end early without throwing.
HttpResponse rotaRefusal(int status, const QString &detail)
{
    return HttpResponse::json(status, RotaJson{{"detail", detail.toStdString()}});
}

HttpResponse rotaRefusal(int status, const char *detail)
{
    return rotaRefusal(status, QString::fromUtf8(detail));
}

// The back ends that have a rota server attached, for seeding organisations made while they run.
// Touched under rotaServedMutex(): request handlers run on several threads.
QSet<const LocalBackend *> &rotaServedBackends()
{
    // Holds addresses and owns nothing. The constructor of RotaServer inserts its back end and the
    // destructor removes it.
    static QSet<const LocalBackend *> served;
    return served;
}

std::mutex &rotaServedMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guards the lazily opened store and signer of every RotaServer.
std::mutex &rotaLazyMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

void seedIfServed(const LocalBackend &backend, const QString &orgUid, int passwordIterations)
{
    // The answer is copied out under the lock and the seeding runs after its release, so password
    // hashing and database work do not hold up a server that is starting or stopping.
    bool served = false;
    {
        const std::lock_guard<std::mutex> lock(rotaServedMutex());
        served = rotaServedBackends().contains(&backend);
    }
    if (served)
        seedOrganisation(backend.dataDir(), orgUid, passwordIterations);
}

void removeOrganisation(const QString &dataDir, const QString &orgUid)
{
    // Without the file there is neither a legal hold to honour nor a row to remove.
    if (!QFile::exists(RotaStore::databasePath(dataDir)))
        return;
    RotaStore store(dataDir, QStringLiteral("rota-remove"));
    // An organisation-wide legal hold keeps the account and everything of it, on this door as on the
    // rota's own delete.
    store.database().transaction([&] {
        // The hold is read in the same transaction as the removal, so both act on one state of the
        // database. Throwing here leaves before anything is removed.
        if (organisationUnderLegalHold(store.database(), orgUid))
            throw AccountKept(organisationHeldText().toStdString());
        store.removeOrganisation(orgUid);
    });
}

void seedOrganisation(const QString &dataDir, const QString &orgUid, int passwordIterations)
{
    RotaStore store(dataDir, QStringLiteral("rota-seed"));
    // The organisation code is the mark of a seeded organisation. Returning here keeps a second
    // call from replacing a password the administrator has chosen since.
    if (store.orgCodeFor(orgUid))
        return;
    // Nine bytes are 72 random bits and give exactly 12 base64url characters, with no padding
    // because 9 divides by 3.
    const QString password = QString::fromLatin1(crypto::base64Url(crypto::randomBytes(9)));
    if (!store.staffByUsername(orgUid, rotaSeededUsername())) {
        OfficeStaffRow admin;
        admin.orgUid = orgUid;
        admin.username = rotaSeededUsername();
        admin.passwordHash = crypto::PasswordHash::make(password, passwordIterations);
        admin.isAdmin = true;
        admin.role = QStringLiteral("Admin");
        admin.mustChangePassword = true;
        admin.seeded = true;
        store.addStaff(admin);
    } else {
        // An account without an organisation code is what a run that stopped before
        // ensureOrgCode() leaves. The store has only the hash of its password, so a new password
        // is set to have a readable one for the bootstrap document.
        const auto admin = store.staffByUsername(orgUid, rotaSeededUsername());
        store.setPassword(orgUid, admin->id, crypto::PasswordHash::make(password, passwordIterations), true);
    }
    const QString code = store.ensureOrgCode(orgUid);

    RotaJson writes = RotaJson::array();
    // The password is written readable here, while the store got only its hash. It stays in the
    // document until forgetSeededPassword() takes it out.
    writes.push_back(RotaJson{{"update",
                               {{"name", rotaBootstrapName(orgUid)},
                                {"fields",
                                 {{"seededAdminUsername", {{"stringValue", rotaSeededUsername().toStdString()}}},
                                  {"seededAdminPassword", {{"stringValue", password.toStdString()}}}}}}}});
    // The mask names orgCode alone, so this is a merge that leaves the organisation document's
    // other fields as they are.
    writes.push_back(RotaJson{{"update",
                               {{"name", rotaDocName(QStringLiteral("organizations/") + orgUid)},
                                {"fields", {{"orgCode", {{"stringValue", code.toStdString()}}}}}}},
                              {"updateMask", {{"fieldPaths", {"orgCode"}}}}});
    rotaCommitDocuments(dataDir, writes);
}

// Built on the first call and only once, even when several sign-ins ask together. It takes the
// server's own iteration count, so that checking a password against it costs as much as checking
// one against an account hash made with that count.
const QString &RotaServer::dummyHash() const
{
    std::call_once(m_dummyOnce, [this] { m_dummyHash = crypto::PasswordHash::unmatchable(m_passwordIterations); });
    return m_dummyHash;
}

// The throttle's clock turns the back end's microseconds into milliseconds, so 2,500,000 becomes
// 2,500. It captures the back end and not the server.
RotaServer::RotaServer(LocalBackend &backend, int passwordIterations)
    : m_backend(backend)
    , m_passwordIterations(passwordIterations)
    , m_officeStaff(std::make_unique<OfficeStaffRoutes>(*this))
    , m_people(std::make_unique<PeopleRoutes>(*this))
    , m_shiftTypes(std::make_unique<ShiftTypeRoutes>(*this))
    , m_organisation(std::make_unique<OrganisationRoutes>(*this))
    , m_sites(std::make_unique<SiteRoutes>(*this))
    , m_care(std::make_unique<CareRoutes>(*this))
    , m_liveIn(std::make_unique<LiveInRoutes>(*this))
    , m_rota(std::make_unique<RotaRoutes>(*this))
    , m_shiftChanges(std::make_unique<ShiftChangeRoutes>(*this))
    , m_workerChecks(std::make_unique<WorkerCheckRoutes>(*this))
    , m_notifications(std::make_unique<NotificationRoutes>(*this))
    , m_timesheets(std::make_unique<TimesheetRoutes>(*this))
    , m_throttle(
          std::make_unique<SignInThrottle>(backend.signInLimits(), [&backend] { return backend.nowMicros() / 1000; }))
{
    // The route table is filled before the back end learns of this server below, so no request can
    // meet a table that is still growing.
    addRoutes();
    // Lets the back end ask about a member's standing while it verifies a token, which
    // exchangeIdToken() counts on. The hook captures this server, so the destructor has to clear
    // it.
    m_backend.setStaffCheck([this](const QString &orgUid, const QString &staffId, qint64 generation) {
        return staffStanding(orgUid, staffId, generation);
    });
    {
        const std::lock_guard<std::mutex> lock(rotaServedMutex());
        rotaServedBackends().insert(&m_backend);
    }
    // The handler keeps its own copy of the liveness pointer and looks at it before touching the
    // server. Requests share the read lock and run side by side, each holding it until its answer
    // is made. The destructor does not take the route away, so later requests get the 503.
    m_backend.addRoute({QStringLiteral("v1"), QStringLiteral("ostrail")},
                       [this, liveness = m_liveness](const HttpRequest &request) {
                           const QReadLocker lock(&liveness->lock);
                           if (!liveness->alive)
                               return HttpResponse::json(503, RotaJson{{"detail", "The rota server has stopped."}});
                           return handle(request);
                       });
    m_backend.registerCallable(QStringLiteral("changeOwnPassword"),
                               [this, liveness = m_liveness](const VerifiedToken &caller, const RotaJson &data) {
                                   const QReadLocker lock(&liveness->lock);
                                   // A callable reports failure by throwing, so a stopped server
                                   // throws here where the route above answers 503.
                                   if (!liveness->alive)
                                       throw std::runtime_error("The rota server has stopped.");
                                   return changeOwnPassword(caller, data);
                               });
}

// The order matters: the flag falls first under the write lock, so running calls finish and later
// ones turn back before any member is destroyed. The inner block releases that lock before the
// back end's hook is cleared and the set is touched.
RotaServer::~RotaServer()
{
    {
        const QWriteLocker lock(&m_liveness->lock); // waits for the calls still running
        m_liveness->alive = false;
    }
    m_backend.setStaffCheck({});
    const std::lock_guard<std::mutex> lock(rotaServedMutex());
    rotaServedBackends().remove(&m_backend);
}

// Holds the mutex through opening and migrating, so two first requests cannot open the store
// twice. m_store is set only after every registered kind has been migrated; if a migration throws,
// it stays empty and the next call starts afresh.
RotaStore &RotaServer::store()
{
    const std::lock_guard<std::mutex> lock(rotaLazyMutex());
    if (!m_store) {
        auto opened = std::make_unique<RotaStore>(m_backend.dataDir(), QStringLiteral("rota"));
        for (const RecordKind *kind : m_kinds)
            RecordStore::migrate(opened->database(), *kind);
        m_store = std::move(opened);
    }
    return *m_store;
}

QString RotaServer::dataDir() const
{
    return m_backend.dataDir();
}

// Kinds are told apart by address, so registering the same object again does nothing. Only the
// pointer is kept, so the object must stay alive for store() to read later. A kind that arrives
// before the store is open is migrated by store(), a later one right here.
void RotaServer::registerKind(const RecordKind &kind)
{
    if (std::find(m_kinds.begin(), m_kinds.end(), &kind) != m_kinds.end())
        return;
    m_kinds.push_back(&kind);
    if (m_store)
        RecordStore::migrate(m_store->database(), kind);
}

// Uses the same mutex as store(). It is not recursive, so neither method may call the other while
// holding it.
TokenSigner &RotaServer::signer()
{
    const std::lock_guard<std::mutex> lock(rotaLazyMutex());
    if (!m_signer)
        m_signer =
            std::make_unique<TokenSigner>(QDir(m_backend.dataDir()).filePath(QStringLiteral("rota_session.key")));
    return *m_signer;
}

void RotaServer::addRoutes()
{
    // These two are public because their callers have no session yet: the first answers with a
    // custom token, the second with the session token that verifySession() reads.
    m_routes.add("POST", QStringLiteral("/admin/auth/staff-login"), Access::Public,
                 [this](const RotaCall &call) { return staffLogin(call.request); });
    m_routes.add("POST", QStringLiteral("/auth/firebase"), Access::Public,
                 [this](const RotaCall &call) { return exchangeIdToken(call.request); });
    RotaShiftStore::registerKinds(*this); // the rota shifts, which several families read and write
    m_officeStaff->addRoutes(m_routes);
    m_people->addRoutes(m_routes);
    m_shiftTypes->addRoutes(m_routes);
    m_sites->addRoutes(m_routes);
    m_organisation->addRoutes(m_routes);
    m_care->addRoutes(m_routes);
    m_liveIn->addRoutes(m_routes);
    m_rota->addRoutes(m_routes);
    m_shiftChanges->addRoutes(m_routes);
    m_workerChecks->addRoutes(m_routes);
    m_notifications->addRoutes(m_routes);
    m_timesheets->addRoutes(m_routes);
    addImportantDateRoutes(m_routes, *this);
    addAvailabilityRoutes(m_routes, *this);
    addProfileChangeRoutes(m_routes, *this);
    addLeaveRoutes(m_routes, *this);
    addComplianceRoutes(m_routes, *this);
    addDataProtectionRoutes(m_routes, *this);
}

HttpResponse RotaServer::handle(const HttpRequest &request)
{
    // A request for v1/ostrail/auth/firebase is matched as auth/firebase. The right to see
    // sensitive HR data is read from the account's row each time it is asked for, not from the
    // session, so withdrawing it works without a new sign-in.
    return m_routes.dispatch(
        request, request.segments.mid(2) /* below "v1/ostrail" */,
        [this](const HttpRequest &r) { return verifySession(r); },
        [this](const StaffCaller &caller) {
            const std::optional<OfficeStaffRow> account = store().staffById(caller.orgUid, caller.staffId);
            return account && account->canViewSensitiveHr;
        });
}

void RotaServer::forgetSeededPassword(const QString &orgUid)
{
    RotaJson writes = RotaJson::array();
    // The mask names a field that the empty "fields" does not hold, which in Firestore's write
    // format deletes it. The user name beside it is not in the mask and stays.
    writes.push_back(RotaJson{{"update", {{"name", rotaBootstrapName(orgUid)}, {"fields", RotaJson::object()}}},
                              {"updateMask", {{"fieldPaths", {"seededAdminPassword"}}}}});
    rotaCommitDocuments(m_backend.dataDir(), writes);
}

bool RotaServer::mergeDocumentFields(const QString &relativeName, const RotaJson &fields)
{
    RotaJson values = RotaJson::object();
    RotaJson paths = RotaJson::array();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // Firestore values carry their type: the number 3 is sent as {"doubleValue": 3.0} and
        // anything else as a stringValue, so callers may pass only numbers and texts. The mask
        // lists the same keys, which leaves the document's other fields alone.
        values[it.key()] = it.value().is_number() ? RotaJson{{"doubleValue", it.value().get<double>()}}
                                                  : RotaJson{{"stringValue", it.value()}};
        paths.push_back(it.key());
    }
    RotaJson writes = RotaJson::array();
    // Only into a document that exists: a merge never makes a record of a few contact fields.
    writes.push_back(RotaJson{{"update", {{"name", rotaDocName(relativeName)}, {"fields", values}}},
                              {"updateMask", {{"fieldPaths", paths}}},
                              {"currentDocument", {{"exists", true}}}});
    try {
        rotaCommitDocuments(m_backend.dataDir(), writes);
    } catch (const RpcError &e) {
        // The "exists" condition on the write fails with this status when the document is missing.
        // That is an ordinary outcome, given as false; every other failure goes on to the caller.
        if (e.status() == QLatin1String("NOT_FOUND"))
            return false;
        throw;
    }
    return true;
}

HttpResponse RotaServer::staffLogin(const HttpRequest &request)
{
    const RotaJson body = jsonObjectBody(request);
    // A missing or null member comes back as none and is caught by the test below, while a value
    // of another type is refused by optText() itself, with the key named.
    const auto code = optText(body, "org_code");
    const auto username = optText(body, "username");
    const auto password = optText(body, "password");
    if (!code || !username || !password || code->isEmpty() || username->isEmpty() || password->isEmpty())
        return rotaRefusal(400, "Organisation code, user name and password are required.");

    // The code is read as it is shown, whatever the case it was typed in.
    std::optional<OfficeStaffRow> staff;
    // Blanks around the code are dropped as well, so " ab12c " is looked up as "AB12C". The user
    // name and password are taken exactly as sent.
    const auto orgUid = store().orgUidForCode(code->trimmed().toUpper());
    if (orgUid)
        staff = store().staffByUsername(*orgUid, *username);
    // A removed member counts as no match from here on, so the throttle key, the hash check and
    // the answer are those of an unknown user name.
    if (staff && staff->removed)
        staff.reset();

    // Failures are counted per account; names that match no account share one count per organisation
    // (and unknown codes one between them), so a flood of guesses holds back only what it guesses at and
    // never another account's sign-in. Past the free failures the passwords of a key are checked one per
    // turn: an attempt waits briefly for its turn (so the holder's right password still gets in under a
    // flood), and one whose turn is too far off is refused before any hash is checked.
    const QString throttleKey = staff    ? QStringLiteral("account\n") + staff->orgUid + QLatin1Char('\n') + staff->id
                                : orgUid ? QStringLiteral("unknown-name\n") + *orgUid
                                         : QStringLiteral("unknown-code");
    const auto throttled = [&](qint64 waitMs) {
        const QString what = staff    ? QStringLiteral("for this account")
                             : orgUid ? QStringLiteral("with unknown user names for this organisation code")
                                      : QStringLiteral("with unknown organisation codes");
        HttpResponse refused = rotaRefusal(429, QStringLiteral("Too many failed sign-in attempts %1. Please try again "
                                                               "in %2.")
                                                    .arg(what, SignInThrottle::describeWait(waitMs)));
        // Rounds up to whole seconds and never says 0, so that a client obeying the header does
        // not come back early: 1,200 ms gives 2, and 0 ms gives 1.
        refused.headers.append({"Retry-After", QByteArray::number(std::max<qint64>(1, (waitMs + 999) / 1000))});
        return refused;
    };
    // The attempt is announced before the password is checked, and only a success is reported
    // back. The failing paths below make no further call to the throttle.
    const SignInThrottle::Admission admission = m_throttle->admitAndHold(throttleKey);
    if (!admission.admitted())
        return throttled(admission.refusedMs);

    // The hash is checked even when nothing matched, so an unknown code or user costs as much as a wrong
    // password. A code that names no organisation says so (it is printed on the organisation's own sign-in
    // screen, and the attempts are throttled like any other); a user name is never confirmed.
    const bool passwordOk = crypto::PasswordHash::verify(*password, staff ? staff->passwordHash : dummyHash());
    if (!staff || !passwordOk) {
        // Once a key is paced, a wrong password is answered with 429 and the wait until the next
        // check, in place of the plain 401.
        if (admission.paced)
            return throttled(admission.nextCheckMs);
        if (!orgUid)
            return rotaRefusal(401, "No organisation has this code. Check the organisation code shown on your "
                                    "organisation's sign-in screen.");
        return rotaRefusal(401, "Invalid organisation code, user name or password.");
    }
    // Recorded before the lock is looked at, because the password was right. A locked account is
    // therefore named as locked only to someone who knows its password.
    m_throttle->recordSuccess(throttleKey);
    if (staff->locked)
        return rotaRefusal(403, "This account is locked. Please contact your administrator.");

    // The token's uid is the organisation, shared by all its members, so staffId is what tells
    // them apart when exchangeIdToken() reads the claims back.
    QVariantMap claims;
    claims.insert(QStringLiteral("staffId"), staff->id);
    claims.insert(QStringLiteral("isAdmin"), staff->isAdmin);
    claims.insert(QStringLiteral("role"), staff->role);
    claims.insert(QStringLiteral("tokenGeneration"), staff->tokenGeneration);
    RotaJson answer;
    answer["firebase_custom_token"] = m_backend.mintCustomToken(staff->orgUid, claims).toStdString();
    answer["must_change_password"] = staff->mustChangePassword;
    return HttpResponse::json(200, answer);
}

HttpResponse RotaServer::exchangeIdToken(const HttpRequest &request)
{
    const auto idToken = optText(jsonObjectBody(request), "id_token");
    if (!idToken || idToken->isEmpty())
        return rotaRefusal(400, "An ID token is required.");
    // verifyBearer() reads a request's Authorization header, so the token from the body is placed
    // in a request made up for this one call.
    HttpRequest probe;
    probe.method = "POST";
    probe.headers.append({"Authorization", "Bearer " + idToken->toUtf8()});
    const auto caller = m_backend.verifyBearer(probe);
    if (!caller)
        return rotaRefusal(401, "Invalid or expired ID token.");
    // The token itself has verified at this point, hence 403 and not 401: it is valid but names no
    // office-staff member.
    const QVariant staffId = caller->claims.value(QStringLiteral("staffId"));
    if (staffId.typeId() != QMetaType::QString)
        return rotaRefusal(403, "This ID token does not belong to an office-staff sign-in.");
    // verifyBearer() checked that the member is still there and unlocked, with no newer password.
    const auto staff = store().staffById(caller->uid, staffId.toString());
    // The session claims are filled from this row and not from the ID token, so a role changed
    // between the two steps is already the new one.
    if (!staff || staff->removed)
        return rotaRefusal(401, "Invalid or expired ID token.");
    if (staff->locked)
        return rotaRefusal(403, "This account is locked. Please contact your administrator.");

    // Reads the real clock, as verifySession() does when it compares "exp"; rotaNow() can be set
    // by tests and must not decide how long a session lasts.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    RotaJson claims;
    claims["iss"] = rotaSessionIssuer().toStdString();
    claims["sub"] = staff->id.toStdString();
    claims["orgUid"] = staff->orgUid.toStdString();
    claims["staffId"] = staff->id.toStdString();
    claims["isAdmin"] = staff->isAdmin;
    claims["role"] = staff->role.toStdString();
    // Ties the session to the member's current generation. rotaStanding() compares the two on
    // every request.
    claims["gen"] = staff->tokenGeneration;
    claims["iat"] = now;
    claims["exp"] = now + sessionLifetimeSeconds;
    return HttpResponse::json(200, RotaJson{{"token", signer().sign(claims).toStdString()}});
}

namespace {

// The order decides which reason is given when several apply: a removed member who is also locked
// is Gone, and a locked one with an old token is Locked. Generations are compared for equality, so
// with the row at 3 a token of generation 2 is Revoked, and so is one of 4.
StaffStanding rotaStanding(const std::optional<OfficeStaffRow> &staff, qint64 generation)
{
    if (!staff || staff->removed)
        return StaffStanding::Gone;
    if (staff->locked)
        return StaffStanding::Locked;
    if (staff->tokenGeneration != generation)
        return StaffStanding::Revoked;
    return StaffStanding::Active;
}

} // namespace

StaffStanding RotaServer::staffStanding(const QString &orgUid, const QString &staffId, qint64 generation)
{
    return rotaStanding(store().staffById(orgUid, staffId), generation);
}

// Answers from the map when the same token bytes have been read before, else verifies the
// signature and keeps the result. It does not judge "exp"; a caller has to compare the expiry
// itself, as verifySession() does.
std::optional<RotaServer::SessionClaims> RotaServer::sessionClaims(const QByteArray &token)
{
    {
        // The lock is let go before the signature is checked, so other requests need not wait for
        // it. Two threads may then verify the same new token, and the second insert just stores
        // equal claims again.
        const std::lock_guard<std::mutex> lock(m_sessionsMutex);
        if (const auto it = m_sessions.constFind(token); it != m_sessions.cend())
            return *it;
    }
    const auto claims = signer().verify(QString::fromUtf8(token));
    if (!claims || !claims->is_object())
        return std::nullopt;
    SessionClaims read;
    try {
        const wire::JsonReader reader(*claims);
        if (reader.requireString("iss") != rotaSessionIssuer())
            return std::nullopt;
        read.expires = reader.requireInt("exp");
        read.orgUid = reader.requireString("orgUid");
        read.staffId = reader.requireString("staffId");
        // A token without "gen" counts as generation 0. The claims above are required, and a
        // missing or wrongly typed one ends in the handler below as an unreadable token.
        read.generation = reader.integer("gen", 0);
    } catch (const RecordError &) {
        return std::nullopt;
    }
    // Only a token whose signature held is kept, so the same bytes always carry these claims. The bound keeps
    // a flood of sign-ins from growing the map: it starts again when full.
    const std::lock_guard<std::mutex> lock(m_sessionsMutex);
    // Nobody is signed out by this: a token that is still good only has its signature checked once
    // more on its next request.
    if (m_sessions.size() >= maxKeptSessions)
        m_sessions.clear();
    m_sessions.insert(token, read);
    return read;
}

std::optional<StaffCaller> RotaServer::verifySession(const HttpRequest &request)
{
    const QByteArray header = request.header("Authorization");
    // The scheme must be written exactly so, capital and blank included. These are the seven
    // characters that mid(7) drops.
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    // The signature and the claims are read once per token; its expiry and its member are checked every time.
    const auto claims = sessionClaims(header.mid(7).trimmed());
    // The second named by "exp" is already too late: with an expiry of 5,000 the token holds at
    // 4,999 and is refused at 5,000.
    if (!claims || claims->expires <= QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    // A session ends with its member: removed, locked, or given a new password by an admin since.
    const auto staff = store().staffById(claims->orgUid, claims->staffId);
    if (rotaStanding(staff, claims->generation) != StaffStanding::Active)
        return std::nullopt;
    // The admin flag and the role come from the row just read and not from the token, so a change
    // of rights counts from the next request.
    return StaffCaller{staff->orgUid, staff->id, staff->isAdmin, staff->role};
}

RotaJson RotaServer::changeOwnPassword(const VerifiedToken &caller, const RotaJson &data)
{
    const QVariant staffId = caller.claims.value(QStringLiteral("staffId"));
    if (staffId.typeId() != QMetaType::QString)
        throw RpcError(QStringLiteral("PERMISSION_DENIED"),
                       QStringLiteral("Only office staff can change their own password."));
    const auto staff = store().staffById(caller.uid, staffId.toString());
    if (!staff || staff->removed || staff->locked)
        throw RpcError(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("This account can no longer sign in."));
    std::optional<QString> current, next;
    // A value of the wrong type is treated like a missing one. If newPassword is a number, reading
    // it throws, next stays none and the test below refuses the call.
    try {
        const wire::JsonReader reader(data);
        current = reader.optString("currentPassword");
        next = reader.optString("newPassword");
    } catch (const RecordError &) {
    }
    if (!current || !next || next->isEmpty())
        throw RpcError(QStringLiteral("INVALID_ARGUMENT"),
                       QStringLiteral("The current and the new password are required."));
    // The organisation account's rule holds for office staff too.
    if (next->size() < 6)
        throw RpcError(QStringLiteral("INVALID_ARGUMENT"),
                       QStringLiteral("The new password must be at least 6 characters long."));
    // Comes before the comparison with the new password, so only a caller who knows the current
    // one learns that the two are the same. Once it has passed, comparing the plain texts is
    // enough.
    if (!crypto::PasswordHash::verify(*current, staff->passwordHash))
        throw RpcError(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("The current password is incorrect."));
    // Keeping the old password would leave a one-time password valid for good.
    if (*next == *current)
        throw RpcError(QStringLiteral("INVALID_ARGUMENT"),
                       QStringLiteral("The new password must differ from the current one."));

    store().setPassword(staff->orgUid, staff->id, crypto::PasswordHash::make(*next, m_passwordIterations), false);
    // Runs after the new password is stored: if that fails, the bootstrap document still shows the
    // one-time password, which is then still the valid one.
    if (staff->seeded) // the one-time password is spent
        forgetSeededPassword(staff->orgUid);
    return RotaJson::object();
}

} // namespace backend::rota
