/*
 * Drafts the organisation's appropriate policy document, records its adoption and reports the
 * facts for a data protection impact assessment. The draft and the facts both start from the
 * organisation profile and the counts of heldRecords, so they describe the same holdings. A draft
 * is not stored: the finished text comes back through dpAdoptPolicy, which checks it and hands it
 * to ComplianceStore as the next version. Versions going out pass through policyOut, which adds
 * whether the review is overdue. What the records cannot show, such as the lawful basis, is left
 * as a marked blank or stated as not recorded.
 */
#include "server/rota/compliance/data_protection_routes.h"

#include "server/rota/care/care_support.h"
#include "server/rota/compliance/compliance_store.h"
#include "server/rota/care/document_routes.h"
#include "server/rota/care/note_routes.h"
#include "server/rota/compliance/notification_routes.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/compliance/training_routes.h"
#include "server/rota/worker_checks/worker_check_routes.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

// Goes out with the draft and is stored with each adopted version. It is taken from here both
// times; a request that tries to send it is refused as having an unknown field.
constexpr qint64 kPolicyTemplateVersion = 1;
// Counted in QString units, so a character outside the basic plane, such as an emoji, takes two.
// The content field of the policy kind has the same limit.
constexpr qsizetype kPolicyMaxContent = 200'000;
// Limits the adopter's role as well as the name.
constexpr qsizetype kPolicyMaxName = 200;

/// What the server cannot know is left as a marked blank for the organisation to fill in.
QString policyBlank(const char *what)
{
    return QStringLiteral("[TO BE COMPLETED: %1]").arg(QLatin1String(what));
}

// Text of spaces alone counts as missing, so a profile address of three spaces gives the marked
// blank and not an empty line in the document.
QString policyOr(const QString &value, const char *what)
{
    return value.trimmed().isEmpty() ? policyBlank(what) : value.trimmed();
}

/// Counts of the personal records this server holds for the organisation.
struct HeldRecords
{
    qint64 staff = 0;
    qint64 clients = 0;
    qint64 notes = 0;
    qint64 complianceRecords = 0;
    // Fed from two sources: compliance records of type dbs and documents of type dbs_certificate.
    // Those are also counted in complianceRecords and documents, so the figures overlap and must
    // not be added up to a total.
    qint64 dbsRecords = 0;
    qint64 rightToWorkChecks = 0;
    qint64 documents = 0;
    // A part of documents, kept apart because a single health declaration is enough for
    // specialCategories to report health data.
    qint64 healthDocuments = 0;
    qint64 notifications = 0;
    qint64 candourRecords = 0;
};

// Reads each register in full and counts in memory, so the cost grows with the organisation's
// records and is paid on each draft and each facts request.
HeldRecords heldRecords(RotaServer &server, const QString &orgUid)
{
    SqlDatabase &db = server.store().database();
    HeldRecords held;
    PeopleStore people(db);
    held.staff = static_cast<qint64>(people.listStaff(orgUid).size());
    held.clients = static_cast<qint64>(people.listClients(orgUid).size());
    // Notes are marked as deleted, not removed, so the list still holds them; they add nothing
    // here.
    for (const RotaJson &note : RecordStore(db, handoverNoteKind()).list(orgUid))
        held.notes += note["is_deleted"] == true ? 0 : 1;
    for (const RotaJson &record : RecordStore(db, complianceRecordKind()).list(orgUid)) {
        ++held.complianceRecords;
        held.dbsRecords += textOf(record, "type") == QLatin1String("dbs") ? 1 : 0;
    }
    held.rightToWorkChecks = static_cast<qint64>(RecordStore(db, rightToWorkCheckKind()).list(orgUid).size());
    for (const RotaJson &document : RecordStore(db, documentKind()).list(orgUid)) {
        // A deleted document is skipped before any counter, so it cannot make health or criminal
        // offence data appear as held.
        if (!document["deleted_at"].is_null())
            continue;
        ++held.documents;
        const QString type = textOf(document, "doc_type");
        held.healthDocuments += type == QLatin1String("health_declaration") ? 1 : 0;
        held.dbsRecords += type == QLatin1String("dbs_certificate") ? 1 : 0;
    }
    held.notifications = static_cast<qint64>(RecordStore(db, regulatoryNotificationKind()).list(orgUid).size());
    held.candourRecords = static_cast<qint64>(RecordStore(db, dutyOfCandourKind()).list(orgUid).size());
    return held;
}

/// The special categories (and criminal offence data) the held records show.
QStringList specialCategories(const HeldRecords &held)
{
    // Gives an empty list when nothing shows such data, and each caller words that case itself.
    // With no notes, one health declaration and no DBS record, only the health line is given.
    QStringList out;
    if (held.notes > 0 || held.healthDocuments > 0)
        out << QStringLiteral("Health data (care and handover notes, health declarations)");
    if (held.dbsRecords > 0)
        out << QStringLiteral("Criminal offence data (DBS checks)");
    return out;
}

// Builds the text from three kinds of content: fixed wording, figures from the held records, and
// marked blanks for statements only the organisation can make. The result is plain text with one
// list entry per line, and the empty entries become the blank lines between sections.
QString policyDraftContent(const RotaJson &profile, const HeldRecords &held)
{
    const QString name = policyOr(textOf(profile, "name"), "the organisation's name");
    QStringList categories = specialCategories(held);
    // When both categories are held they share one line, parted by a semicolon. An empty list gets
    // a sentence of its own, so the line never ends after its colon.
    const QString categoryText =
        categories.isEmpty() ? QStringLiteral("None is held on this server at present.") : categories.join(u"; ");
    QStringList lines;
    // In the line of record counts, each arg call fills the lowest marker still open, so the calls
    // must stay in the order of %1 to %6. A figure added in the middle means renumbering the
    // markers after it.
    lines << QStringLiteral("Appropriate policy document") << QString() << QStringLiteral("Organisation: %1").arg(name)
          << QStringLiteral("Address: %1").arg(policyOr(textOf(profile, "address"), "the organisation's address"))
          << QStringLiteral("Contact: %1")
                 .arg(policyOr(textOf(profile, "contact_email"), "the data protection contact's e-mail address"))
          << QStringLiteral("Person responsible for data protection: %1")
                 .arg(policyBlank("name and role of the person responsible"))
          << QString() << QStringLiteral("1. What this document covers")
          << QStringLiteral(
                 "This document explains how %1 processes special category and criminal offence data "
                 "in reliance on the conditions of Schedule 1 to the Data Protection Act 2018, as that Schedule "
                 "requires of a controller relying on them.")
                 .arg(name)
          << QString() << QStringLiteral("2. Data processed")
          << QStringLiteral("Special category and criminal offence data held: %1").arg(categoryText)
          << QStringLiteral("Records held at the time of this draft: %1 staff, %2 people receiving care or support, "
                            "%3 care and handover notes, %4 compliance records, %5 right-to-work checks, %6 documents.")
                 .arg(held.staff)
                 .arg(held.clients)
                 .arg(held.notes)
                 .arg(held.complianceRecords)
                 .arg(held.rightToWorkChecks)
                 .arg(held.documents)
          << QString() << QStringLiteral("3. Conditions relied on")
          << QStringLiteral("Lawful basis (UK GDPR Article 6): %1").arg(policyBlank("the lawful basis relied on"))
          << QStringLiteral("Condition (UK GDPR Article 9): %1").arg(policyBlank("the Article 9 condition relied on"))
          << QStringLiteral("Condition (Data Protection Act 2018, Schedule 1): %1")
                 .arg(policyBlank("the Schedule 1 condition relied on"))
          << QString() << QStringLiteral("4. Compliance with the data protection principles")
          << QStringLiteral("Lawfulness, fairness and transparency: %1").arg(policyBlank("how people are told"))
          << QStringLiteral("Purpose limitation: %1").arg(policyBlank("the purposes the data is used for"))
          << QStringLiteral("Data minimisation: %1").arg(policyBlank("how only what is needed is collected"))
          << QStringLiteral("Accuracy: %1").arg(policyBlank("how records are kept accurate"))
          << QStringLiteral("Storage limitation: documents carry the retention dates this system sets; %1")
                 .arg(policyBlank("the retention policy for other records"))
          << QStringLiteral("Security: access needs an office-staff sign-in; %1")
                 .arg(policyBlank("other technical and organisational measures"))
          << QString() << QStringLiteral("5. Review")
          << QStringLiteral("This document is reviewed at least once a year, and whenever the processing changes.");
    return lines.join(QLatin1Char('\n'));
}

// The overdue flag is worked out on each read and not stored, since it changes with the calendar
// and not with a write. The caller's record is left as it was.
RotaJson policyOut(const RotaJson &record)
{
    RotaJson out = record;
    const QString due = textOf(record, "review_due_on");
    // Both dates are ISO text, so comparing the texts compares the days. A document due today is
    // not yet overdue; it is from tomorrow. Without a due date it never is.
    out["review_overdue"] = !due.isEmpty() && due < rotaTodayUk();
    return out;
}

// Figures, safeguards and gaps share this one shape, so a client can show all three lists the same
// way. That is why counts are passed as text, and why the note key is present even when there is
// no note.
RotaJson dpiaFact(const QString &label, const QString &value, const std::optional<QString> &note = std::nullopt)
{
    return RotaJson{{"label", label.toStdString()}, {"value", value.toStdString()}, {"note", jsonText(note)}};
}

// Writes nothing, so it can be asked for repeatedly. Two drafts may differ, because the counts and
// the profile are read afresh each time.
HttpResponse dpPolicyDraft(RotaServer &server, const RotaCall &call)
{
    const RotaJson profile = organisationProfile(server, call.caller.orgUid);
    const HeldRecords held = heldRecords(server, call.caller.orgUid);
    return HttpResponse::json(200, RotaJson{{"organisation_id", call.caller.orgUid.toStdString()},
                                            {"template_version", kPolicyTemplateVersion},
                                            {"content", policyDraftContent(profile, held).toStdString()},
                                            {"generated_on", rotaTodayUk().toStdString()}});
}

HttpResponse dpPolicyHistory(RotaServer &server, const RotaCall &call)
{
    // Starts as an array so that an organisation without any version gets an empty list and not
    // null. The store's order, newest first, is kept.
    RotaJson out = RotaJson::array();
    for (const RotaJson &version : ComplianceStore(server.store().database()).policyVersions(call.caller.orgUid))
        out.push_back(policyOut(version));
    return HttpResponse::json(200, out);
}

// All checks come before the store is called, so a refused request leaves the version in force
// untouched. The checks rely on careRefuseField ending the request, as nothing after them tests
// the same value again.
HttpResponse dpAdoptPolicy(RotaServer &server, const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    // A misspelt field is refused here by name. Without this, a misspelt adopted_by_role would be
    // dropped silently and the version stored without the role.
    for (const auto &[key, value] : body.items())
        if (key != "adopted_by_name" && key != "adopted_by_role" && key != "content")
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(key)));
    // A missing name becomes an empty one, so a missing name and one of spaces meet the same
    // refusal. The length is measured after trimming, on the text that is stored.
    const QString name = optText(body, "adopted_by_name").value_or(QString()).trimmed();
    if (name.isEmpty())
        careRefuseField("adopted_by_name", QStringLiteral("Type the name of the person adopting the document."));
    if (name.size() > kPolicyMaxName)
        careRefuseField("adopted_by_name",
                        QStringLiteral("The name must be at most %1 characters.").arg(kPolicyMaxName));
    // The role is optional. One of spaces alone is turned into no role, which the store writes as
    // null, so there is a single form for "not given".
    std::optional<QString> role = optText(body, "adopted_by_role");
    if (role) {
        *role = role->trimmed();
        if (role->isEmpty())
            role.reset();
        else if (role->size() > kPolicyMaxName)
            careRefuseField("adopted_by_role",
                            QStringLiteral("The role must be at most %1 characters.").arg(kPolicyMaxName));
    }
    // Trimmed only to test for emptiness. The text itself is stored and hashed as sent, with its
    // spaces and line breaks, because the record has to show exactly what was adopted.
    const QString content = optText(body, "content").value_or(QString());
    if (content.trimmed().isEmpty())
        careRefuseField("content", QStringLiteral("The document has no text."));
    if (content.size() > kPolicyMaxContent)
        careRefuseField("content",
                        QStringLiteral("The document must be at most %1 characters.").arg(kPolicyMaxContent));
    const RotaJson adopted = ComplianceStore(server.store().database())
                                 .adoptPolicy(call.caller, name, role, content, kPolicyTemplateVersion);
    // Goes through policyOut so that the reply has the same fields as an entry of the history.
    return HttpResponse::json(201, policyOut(adopted));
}

// Puts together what the records show, what the system does by design and what it cannot know, in
// separate lists, so that a figure is not mistaken for a statement the organisation still has to
// make.
HttpResponse dpDpiaFacts(RotaServer &server, const RotaCall &call)
{
    const QString &org = call.caller.orgUid;
    const RotaJson profile = organisationProfile(server, org);
    const HeldRecords held = heldRecords(server, org);
    const RotaJson versions = ComplianceStore(server.store().database()).policyVersions(org);
    // Points into versions, which must therefore stay alive and unchanged until the reply is
    // built. adoptPolicy closes the open versions before it adds one, so at most one is expected
    // to match; null means none is in force.
    const RotaJson *inForce = nullptr;
    for (const RotaJson &version : versions)
        if (version["superseded_at"].is_null())
            inForce = &version;

    const auto count = [](qint64 n) { return QString::number(n); };
    // These are the counts of heldRecords, the same source as the draft's figures. The DBS figure
    // overlaps with the compliance records and documents beside it, which its note explains.
    RotaJson figures = RotaJson::array(
        {dpiaFact(QStringLiteral("Staff records"), count(held.staff)),
         dpiaFact(QStringLiteral("People receiving care or support"), count(held.clients)),
         dpiaFact(QStringLiteral("Care and handover notes"), count(held.notes),
                  QStringLiteral("These hold health information about the people cared for.")),
         dpiaFact(QStringLiteral("Compliance records"), count(held.complianceRecords)),
         dpiaFact(QStringLiteral("DBS checks on file"), count(held.dbsRecords),
                  QStringLiteral("Compliance records and documents of the DBS kind: criminal offence data.")),
         dpiaFact(QStringLiteral("Right-to-work checks"), count(held.rightToWorkChecks)),
         dpiaFact(QStringLiteral("Documents in the vault"), count(held.documents)),
         dpiaFact(QStringLiteral("Statutory notifications"), count(held.notifications)),
         dpiaFact(QStringLiteral("Duty of candour records"), count(held.candourRecords))});
    // Fixed statements, not measured at the time of the request. A change to sign-in, password
    // storage, outgoing messages or file permissions has to be carried into this wording by hand.
    // The admin-only line rests on the access level set in addDataProtectionRoutes.
    RotaJson safeguards = RotaJson::array(
        {dpiaFact(QStringLiteral("Signed-in access"),
                  QStringLiteral("Every record is reached only with an office-staff sign-in, and only within the "
                                 "organisation that staff member belongs to.")),
         dpiaFact(QStringLiteral("Admin-only data protection"),
                  QStringLiteral("The policy document and these facts are open to admins only.")),
         dpiaFact(
             QStringLiteral("Passwords"),
             QStringLiteral("Office-staff passwords are kept as salted PBKDF2-SHA256 hashes, never in the clear.")),
         dpiaFact(QStringLiteral("Nothing sent elsewhere"),
                  QStringLiteral("This server sends no records to any authority or outside service; messages and "
                                 "filings are recorded as not sent.")),
         dpiaFact(QStringLiteral("Retention dates"),
                  QStringLiteral("Documents and check records carry the retain-until dates the server sets.")),
         dpiaFact(QStringLiteral("Database file"),
                  QStringLiteral("The database file is readable by its owner account only."))});
    // These three gaps are reported for each organisation. The list stays open to change because
    // the missing policy document is added below only where it applies.
    RotaJson gaps =
        RotaJson::array({dpiaFact(QStringLiteral("Encryption at rest"),
                                  QStringLiteral("The database file is not encrypted by this server."),
                                  QStringLiteral("Use disk encryption on the machine that holds it.")),
                         dpiaFact(QStringLiteral("Lawful basis"), QStringLiteral("Not recorded here."),
                                  QStringLiteral("This server cannot know which basis the organisation relies on.")),
                         dpiaFact(QStringLiteral("Sharing with others"), QStringLiteral("Not recorded here."),
                                  QStringLiteral("Sharing that happens outside this system is not known to it."))});
    if (!inForce)
        gaps.push_back(dpiaFact(QStringLiteral("Appropriate policy document"), QStringLiteral("None adopted.")));

    // There are three outcomes: no document in force, a document past its review day, or no
    // warning. The first must be tested first, because the second reads through the pointer.
    std::optional<QString> warning;
    if (!inForce)
        warning = QStringLiteral("No appropriate policy document has been adopted. One is needed when special "
                                 "category or criminal offence data is processed under Schedule 1 of the Data "
                                 "Protection Act 2018.");
    else if (policyOut(*inForce)["review_overdue"] == true)
        warning = QStringLiteral("The appropriate policy document in force was due for review on %1.")
                      .arg(textOf(*inForce, "review_due_on"));

    // Stays an empty array when no special category is held, so clients get a list either way.
    RotaJson categories = RotaJson::array();
    for (const QString &category : specialCategories(held))
        categories.push_back(category.toStdString());
    const char *unknown = "Not recorded on this server: the organisation must state this itself.";
    RotaJson out = RotaJson::object();
    out["organisation_id"] = org.toStdString();
    out["organisation_name"] = textOf(profile, "name").toStdString();
    out["as_of"] = rotaNowText().toStdString();
    out["who_is_responsible"] = unknown;
    out["lawful_basis_article_6"] = unknown;
    out["lawful_basis_article_9"] = unknown;
    out["dpa_condition"] = unknown;
    out["special_category_data_held"] = std::move(categories);
    out["figures"] = std::move(figures);
    out["safeguards"] = std::move(safeguards);
    out["known_gaps"] = std::move(gaps);
    // True even when the review is overdue: this says only that a version is in force, and the
    // warning beside it carries the overdue case.
    out["policy_document_in_place"] = inForce != nullptr;
    out["policy_document_warning"] = jsonText(warning);
    return HttpResponse::json(200, out);
}

} // namespace

void addDataProtectionRoutes(RouteTable &routes, RotaServer &server)
{
    // The routes keep this pointer for their handlers, so the server must outlive the route table.
    RotaServer *s = &server;
    // Fixes the admin access level in one place, so a route added through this helper cannot be
    // given a wider one by oversight. The handlers must share the one signature it takes.
    const auto route = [&](const char *verb, const char *path,
                           HttpResponse (*handler)(RotaServer &, const RotaCall &)) {
        routes.add(verb, QString::fromLatin1(path), Access::Admin, s, handler);
    };
    // Reading the history and adopting a version share one path and differ by verb; the draft has
    // its own path because it is not a stored version.
    route("GET", "/admin/data-protection/policy-document", &dpPolicyHistory);
    route("POST", "/admin/data-protection/policy-document", &dpAdoptPolicy);
    route("GET", "/admin/data-protection/policy-document/draft", &dpPolicyDraft);
    route("GET", "/admin/data-protection/dpia-facts", &dpDpiaFacts);
}

} // namespace backend::rota
