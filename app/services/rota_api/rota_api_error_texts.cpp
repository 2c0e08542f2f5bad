/*
 * Turns a caught failure into a sentence for the screen, or into a small record a screen can act
 * on. userText asks knownUserText, which rethrows the exception to find its type and, for a server
 * refusal, tries the screen's own words first, then the specific readers, then the server's
 * message. If nothing fits, the screen's fallback or the generic sentence is used. The helpers
 * read the refusal's detail as JSON and answer "none" for an unexpected shape, so a malformed
 * detail does not raise a second error. No state changes between calls.
 */
#include "app/services/rota_api/rota_api_error_texts.h"

#include "app/base/user_facing_error.h"
#include "app/services/auth_service.h"
#include "app/services/rota_api/rota_api_argument_error.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/workbook_import/excel_service.h"
#include "platform/cloud/cloud_error.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

using Json = nlohmann::ordered_json;

namespace {

// Only JSON errors become none; anything else, such as running out of memory, still leaves as an
// exception.
std::optional<Json> errorTextsParse(const QString &text)
{
    try {
        return Json::parse(text.toStdString());
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

// The value must hold a string, since get throws a type error otherwise; callers test is_string
// first.
QString errorTextsString(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

/// The text of any JSON value: a string as it is, anything else as its JSON text.
QString errorTextsAnyText(const Json &value)
{
    return value.is_string() ? errorTextsString(value) : QString::fromStdString(value.dump());
}

// The pointer leads into `object`, so it is valid only while that value lives and stays unchanged.
// A key holding null still yields a pointer; callers who treat null as absent must test for it.
const Json *errorTextsMember(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> errorTextsStringMember(const Json &object, const char *key)
{
    const Json *m = errorTextsMember(object, key);
    if (!m || !m->is_string())
        return std::nullopt;
    return errorTextsString(*m);
}

/// Of a parsed detail object: its "detail" when that is an object, the whole object otherwise.
Json errorTextsStructured(const Json &object)
{
    // {"detail":{"error":"X"}} gives the inner object, while {"detail":"text"} gives the whole.
    // The result is a copy, so it may outlive the parsed tree.
    const Json *inner = errorTextsMember(object, "detail");
    if (inner && inner->is_object())
        return *inner;
    return object;
}

// Reads a count leniently: a missing member, a null or a text counts as 0, so one odd field does
// not spoil the rest of the record.
qint64 errorTextsWhole(const Json *value)
{
    if (!value || !value->is_number())
        return 0;
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // Beyond what a whole number can hold the server sent nonsense: treat it as none.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return 0;
        // Fractions are cut towards zero: 3.9 gives 3 and -3.9 gives -3. The bound above lies
        // below the qint64 maximum of about 9.22e18, which keeps this conversion defined.
        return static_cast<qint64>(std::trunc(d));
    }
    if (value->is_number_unsigned())
        return static_cast<qint64>(value->get<quint64>());
    return value->get<qint64>();
}

// Makes a label from a field name: "final_pay_rate" loses its prefix, splits into "pay" and
// "rate", and becomes "Pay rate".
QString errorTextsFieldLabel(const QString &field)
{
    QString rest = field;
    if (rest.startsWith(u"final_"_s))
        rest = rest.mid(6);
    const QStringList pieces = rest.split(u'_', Qt::SkipEmptyParts);
    // A name of underscores alone, or "final_" by itself, leaves no pieces; returning the name as
    // given also keeps label[0] below from reading an empty string.
    if (pieces.isEmpty())
        return field;
    QString label = pieces.join(u' ');
    label[0] = label[0].toUpper();
    return label;
}

// Words one blocker so that it reads on after a staff name or stands by itself. An unknown or
// missing reason ends as "needs attention", so a new server code still gives a usable line.
QString errorTextsBlockerReason(const Json &item)
{
    const QString reason = errorTextsStringMember(item, "reason").value_or(QString());
    static const QHash<QString, QString> fixed = {
        {u"unmapped"_s, u"not mapped to an accounting contact"_s},
        {u"no_pay_rate"_s, u"has no pay rate set"_s},
        {u"mixed_currency"_s, u"has a pay record in a different currency"_s},
        {u"no_pay_records"_s, u"has no pay records for this period"_s},
        {u"not_connected"_s,
         u"no accounting provider is connected — connect one on the Accounting Integration screen"_s},
        {u"accounts_not_mapped"_s,
         u"the accounting accounts are not mapped yet — set them on the Accounting Integration screen"_s},
    };
    if (const auto it = fixed.find(reason); it != fixed.end())
        return it.value();
    if (reason == u"overlapping_period"_s) {
        const auto start = errorTextsStringMember(item, "period_start");
        const auto end = errorTextsStringMember(item, "period_end");
        // The dates are named only when both are present as texts; with one missing, the general
        // sentence avoids a half-filled range.
        if (start && end)
            return u"has a pay period running "_s + *start + u" to "_s + *end
                   + u", which overlaps this range without matching it — export that period instead"_s;
        return u"has a pay period that overlaps this range without matching it"_s;
    }
    if (reason == u"unsupported_currency_for_provider"_s)
        return u"is paid in "_s + errorTextsStringMember(item, "currency").value_or(u"another currency"_s)
               + u", which this provider cannot record"_s;
    return u"needs attention"_s;
}

/// A refusal's detail parsed as JSON, bounded first: a refusal text is short and its nesting shallow, so a
/// longer or deeper one is read as no JSON at all.
std::optional<Json> errorTextsParseBounded(const QString &detail)
{
    constexpr qsizetype maxDetail = 64 * 1024;
    constexpr int maxDepth = 32;
    if (detail.size() > maxDetail)
        return std::nullopt;
    bool tooDeep = false;
    // Returning false makes the parser drop the element but not stop. The flag therefore stays set
    // once the limit is passed, so a tree with parts missing is never taken for the whole answer.
    const Json::parser_callback_t bound = [&tooDeep](int level, Json::parse_event_t, Json &) {
        tooDeep = tooDeep || level > maxDepth;
        return !tooDeep;
    };
    // With exceptions off, a syntax error comes back as a discarded value, which the next test
    // turns into none.
    Json json = Json::parse(detail.toStdString(), bound, /*allow_exceptions=*/false);
    if (tooDeep || json.is_discarded())
        return std::nullopt;
    return json;
}

/// Whether a text may be read by people: not empty, not JSON, not a bare number, no class name.
bool errorTextsForPeople(const QString &text)
{
    // "Shift is locked" passes; "404", "[1]" and a blank text do not. Only the start is tested for
    // JSON, so a sentence with a bracket further in still passes.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'{') || trimmed.startsWith(u'['))
        return false;
    if (trimmed.contains(u"Exception"_s))
        return false;
    bool number = false;
    trimmed.toDouble(&number);
    return !number;
}

std::optional<QString> errorTextsPeopleText(const QString &text)
{
    if (!errorTextsForPeople(text))
        return std::nullopt;
    // The text goes back as it came; trimming served only the test.
    return text;
}

/// The non-empty text under `key`, or none.
std::optional<QString> errorTextsNonEmpty(const Json &object, const char *key)
{
    auto text = errorTextsStringMember(object, key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

/// A refusal's own message for people, as described at `knownUserText`.
std::optional<QString> errorTextsRefusalMessage(const QString &detail)
{
    // Must come before the parse: errorTextsParseBounded answers none for an oversized text too,
    // and the branch below would then take it for a plain sentence and show it. The size counts
    // UTF-16 units, so 65,536 is the longest accepted.
    if (detail.size() > 64 * 1024)
        return std::nullopt;
    const auto json = errorTextsParseBounded(detail);
    if (!json) {
        // Not JSON (or beyond what is read as JSON): the server's own sentence, unless it looks like data.
        return errorTextsPeopleText(detail);
    }
    if (!json->is_object())
        return std::nullopt;
    const Json *inner = errorTextsMember(*json, "detail");
    // `body` refers into `json`, which lives until the end of the function.
    const Json &body = inner && inner->is_object() ? *inner : *json;
    // For this code the "reason" comes before "message". If the reason is there but unfit for
    // people, the result is none and the message is not tried.
    if (errorTextsStringMember(body, "error") == u"REGULATOR_SCOPE"_s)
        if (const auto reason = errorTextsNonEmpty(body, "reason"))
            return errorTextsPeopleText(*reason);
    if (const auto message = errorTextsNonEmpty(body, "message"))
        return errorTextsPeopleText(*message);
    // Reached when there is no non-empty "message": {"detail":"Shift is locked"} gives "Shift is
    // locked".
    if (inner && inner->is_string())
        return errorTextsPeopleText(errorTextsString(*inner));
    return std::nullopt;
}

/// The "error" code of a structured refusal, or none.
std::optional<QString> errorTextsRefusalCode(const QString &detail)
{
    const auto json = errorTextsParseBounded(detail);
    if (!json || !json->is_object())
        return std::nullopt;
    return errorTextsNonEmpty(errorTextsStructured(*json), "error");
}

std::optional<QString> errorTextsSectorMessage(const std::exception &failure, const char *code, const QString &text)
{
    const auto structured = rotaapi::structuredErrorDetail(failure, 422);
    // A missing code never equals the expected one, so a 422 without it gives none, just as
    // another status does.
    if (structured && errorTextsStringMember(*structured, "error") == QString::fromLatin1(code))
        return text;
    return std::nullopt;
}

} // namespace

namespace rotaapi {

QString genericFailureText()
{
    return u"Something went wrong. Please try again."_s;
}

std::optional<QString> knownUserText(const std::exception_ptr &failure, const FailureWords &words)
{
    if (!failure)
        return std::nullopt;
    // An exception_ptr can only be examined by rethrowing it. The first matching handler decides,
    // and no handler lets the exception out again.
    try {
        std::rethrow_exception(failure);
    } catch (const RotaApiException &e) {
        // The order from here is the rule: the screen's words for the code, its words for the
        // status, then the general readers. A 409 whose code is in byCode thus never reaches the
        // byStatus entry for 409. The detail is not parsed for its code when the screen gave no
        // code words.
        if (!words.byCode.isEmpty())
            if (const auto code = errorTextsRefusalCode(e.detail()); code && words.byCode.contains(*code))
                return words.byCode.value(*code);
        if (const auto it = words.byStatus.constFind(e.statusCode()); it != words.byStatus.cend())
            return it.value();
        if (isSensitiveHrRefusal(failure))
            return sensitiveHrRefusalText();
        // Once validation lines exist they decide the result: if they are unfit for people, the
        // answer is none and the later readers are not tried.
        if (auto lines = validationErrorMessage(e))
            return errorTextsPeopleText(*lines);
        if (auto exportRefusal = accountingExportErrorMessage(e))
            return exportRefusal;
        return errorTextsRefusalMessage(e.detail());
    } catch (const RotaApiTimeoutException &) {
        if (!words.timeout.isEmpty())
            return words.timeout;
        return u"The request timed out. Please check your connection and try again."_s;
    } catch (const RotaApiNetworkUnavailableException &) {
        if (!words.noNetwork.isEmpty())
            return words.noNetwork;
        return u"No internet connection. Please try again."_s;
    } catch (const RotaApiSslException &) {
        return u"A secure connection could not be established. Please try again."_s;
    } catch (const CloudError &e) {
        // The same byCode map serves server refusals and cloud errors, so a screen using both must
        // expect one entry to match either.
        if (const auto it = words.byCode.constFind(e.code()); it != words.byCode.cend())
            return it.value();
        if (dynamic_cast<const CallableError *>(&e))
            return errorTextsPeopleText(e.message());
        if (dynamic_cast<const CloudAuthError *>(&e)) {
            // Being held back for a while, or no answer in time, is no matter of a wrong password; a service
            // that cannot answer at all (the local back end without its data) says why.
            if (e.code() == u"TOO_MANY_ATTEMPTS_TRY_LATER"_s || (e.code() == u"UNAVAILABLE"_s && e.httpStatus() == 503))
                return errorTextsPeopleText(e.message());
            // The service's message is joined to the advice: "Host unreachable" becomes "Host
            // unreachable. Please check your connection and try again." Other sign-in codes fall
            // through to none, leaving the wording to the screen.
            if (e.code() == u"NETWORK_REQUEST_FAILED"_s && !e.message().isEmpty())
                return e.message() + u". Please check your connection and try again."_s;
        }
    } catch (const UserFacingError &e) {
        return errorTextsPeopleText(e.text());
    } catch (const AuthServiceError &e) {
        return errorTextsPeopleText(QString::fromUtf8(e.what()));
    } catch (const RotaApiArgumentError &e) {
        return errorTextsPeopleText(e.message());
    } catch (const WorkbookImportError &e) {
        return errorTextsPeopleText(e.message());
    } catch (...) {
        // Anything else carries developer text only: the log has it, the user reads the screen's words.
    }
    // Reached by unknown exceptions and by cloud errors that no branch above has words for.
    return std::nullopt;
}

// Always yields a text: the known one, else the screen's fallback, else the generic sentence. A
// null failure has no known text and so takes the fallback as well.
QString userText(const std::exception_ptr &failure, const FailureWords &words)
{
    if (auto known = knownUserText(failure, words))
        return *known;
    return words.fallback.isEmpty() ? genericFailureText() : words.fallback;
}

// None means the failure was null or no server refusal, so a timeout has no status here.
std::optional<int> refusalStatus(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const RotaApiException &e) {
        return e.statusCode();
    } catch (...) {
    }
    return std::nullopt;
}

bool isSensitiveHrRefusal(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const RotaApiException &e) {
        // The code is searched for in the raw detail, so it is found at whatever depth it sits and
        // even when the detail is not JSON. The 403 is required too, so the text alone is not
        // enough.
        return e.statusCode() == 403 && e.detail().contains(u"SENSITIVE_HR_NOT_PERMITTED"_s);
    } catch (...) {
    }
    return false;
}

QString sensitiveHrRefusalText()
{
    return u"This account cannot see sponsorship and immigration records. An administrator can grant that permission "
           u"under Office staff."_s;
}

// Unlike refusalMessage this always gives a text, falling back to the raw detail, and it does not
// test whether that text suits people.
QString displayDetail(const QString &detail)
{
    const auto parsed = errorTextsParse(detail);
    if (!parsed || !parsed->is_object())
        return detail;
    const Json *inner = errorTextsMember(*parsed, "detail");
    // A null "detail" counts as absent: {"detail":null,"message":"Busy"} is read from the outer
    // object and gives "Busy". A "detail" holding a list fits neither case below, so the raw
    // detail is returned.
    const Json &taken = (inner && !inner->is_null()) ? *inner : *parsed;
    if (taken.is_string())
        return errorTextsString(taken);
    if (!taken.is_object())
        return detail;
    const auto message = errorTextsStringMember(taken, "message");
    return (message && !message->isEmpty()) ? *message : detail;
}

std::optional<QString> refusalMessage(const QString &detail)
{
    const auto parsed = errorTextsParse(detail);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    // Only a "message" counts. {"detail":"text"} gives none, because the outer object is searched
    // and has no such member.
    const auto message = errorTextsStringMember(errorTextsStructured(*parsed), "message");
    if (!message || message->isEmpty())
        return std::nullopt;
    return message;
}

std::optional<QString> validationErrorMessage(const std::exception &failure)
{
    const auto *api = dynamic_cast<const RotaApiException *>(&failure);
    if (!api || api->statusCode() != 422)
        return std::nullopt;
    const auto parsed = errorTextsParse(api->detail());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    // The per-field answer is recognised by "detail" being a list. An object or a text there gives
    // none, which lets knownUserText go on to its other readers.
    const Json *list = errorTextsMember(*parsed, "detail");
    if (!list || !list->is_array())
        return std::nullopt;
    QStringList lines;
    for (const Json &item : *list) {
        const auto msg = errorTextsStringMember(item, "msg");
        if (!msg || msg->isEmpty())
            continue;
        const Json *loc = errorTextsMember(item, "loc");
        std::optional<QString> field;
        // The last element of "loc" names the field: ["body","final_hours"] with "must be
        // positive" gives "Hours: must be positive". If the path ends in an index or in "body"
        // itself there is no field to name, and the message stands alone.
        if (loc && loc->is_array() && !loc->empty() && loc->back().is_string()) {
            const QString last = errorTextsString(loc->back());
            if (last != u"body"_s)
                field = last;
        }
        lines << (field ? errorTextsFieldLabel(*field) + u": "_s + *msg : *msg);
    }
    // A list without one usable "msg" counts as no validation answer, not as an empty text.
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u"; "_s);
}

// The caller names the status it expects, so a familiar body under another status is not mistaken
// for the same refusal. The object is returned as a copy, independent of the exception.
std::optional<Json> structuredErrorDetail(const std::exception &failure, int statusCode)
{
    const auto *api = dynamic_cast<const RotaApiException *>(&failure);
    if (!api || api->statusCode() != statusCode)
        return std::nullopt;
    const auto parsed = errorTextsParse(api->detail());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return errorTextsStructured(*parsed);
}

std::optional<HolidayUnitChangeNeedsAcknowledgement>
holidayUnitChangeNeedsAcknowledgement(const std::exception &failure)
{
    const auto structured = structuredErrorDetail(failure, 409);
    // An absent code compares as different from the expected one, so it ends here as well.
    if (!structured || errorTextsStringMember(*structured, "error") != u"HOLIDAY_UNIT_CHANGE_NEEDS_ACKNOWLEDGEMENT"_s)
        return std::nullopt;
    HolidayUnitChangeNeedsAcknowledgement record;
    // The details are read leniently, since the code alone has settled what the refusal is: a
    // missing or null unit becomes an empty text, missing counts become 0, and a missing message
    // gets a standard sentence.
    const Json *toUnit = errorTextsMember(*structured, "to_unit");
    record.toUnit = (toUnit && !toUnit->is_null()) ? errorTextsAnyText(*toUnit) : QString();
    record.affectedStaff = errorTextsWhole(errorTextsMember(*structured, "affected_staff"));
    record.affectedRequests = errorTextsWhole(errorTextsMember(*structured, "affected_requests"));
    const Json *message = errorTextsMember(*structured, "message");
    record.message = (message && !message->is_null())
                         ? errorTextsAnyText(*message)
                         : u"Switching holiday units does not convert existing balances."_s;
    return record;
}

// Recognises two codes under 409 and leaves any other to the caller's next step. For
// EXPORT_BLOCKED it lists the blockers, as in "This period can't be exported yet — Staff A (has no
// pay rate set), Staff B (needs attention)."
std::optional<QString> accountingExportErrorMessage(const RotaApiException &failure)
{
    if (failure.statusCode() != 409)
        return std::nullopt;
    const auto parsed = errorTextsParse(failure.detail());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const Json structured = errorTextsStructured(*parsed);
    const auto code = errorTextsStringMember(structured, "error");
    if (code == u"ALREADY_EXPORTED"_s)
        return u"This pay period has already been exported."_s;
    if (code != u"EXPORT_BLOCKED"_s)
        return std::nullopt;
    QStringList texts;
    if (const Json *blockers = errorTextsMember(structured, "blockers"); blockers && blockers->is_array()) {
        for (const Json &item : *blockers) {
            if (!item.is_object())
                continue;
            const QString reason = errorTextsBlockerReason(item);
            const auto name = errorTextsStringMember(item, "staff_name");
            const QString text = name ? *name + u" ("_s + reason + u")"_s : reason;
            // The finished text is compared, not the reason: two staff with one reason both
            // appear, while a repeated entry, or a reason without a name, is listed once, in the
            // order first met.
            if (!texts.contains(text))
                texts << text;
        }
    }
    // No list, an empty one or one without objects still means the export is blocked, so a general
    // sentence is given instead of none.
    if (texts.isEmpty())
        return u"This period can't be exported yet — some staff need attention first."_s;
    return u"This period can't be exported yet — "_s + texts.join(u", "_s) + u"."_s;
}

// None for any failure but a 422 with this code, so a screen can try this first and fall back to
// userText.
std::optional<QString> incidentTypeNotAllowedForSectorMessage(const std::exception &failure)
{
    return errorTextsSectorMessage(failure, "INCIDENT_TYPE_NOT_ALLOWED_FOR_SECTOR",
                                   u"This incident type isn't available for your organisation's sector."_s);
}

// The counterpart for note types; the codes differ, so the two can be tried in either order.
std::optional<QString> noteTypeNotAllowedForSectorMessage(const std::exception &failure)
{
    return errorTextsSectorMessage(failure, "NOTE_TYPE_NOT_ALLOWED_FOR_SECTOR",
                                   u"This note type isn't available for your organisation's sector."_s);
}

// `what` is placed after "a" and after "the", so it must be a singular noun phrase without an
// article: "staff report" gives "Could not generate a staff report. Please try again." No words by
// code or status are set here, so a refusal goes on to the general readers in knownUserText.
FailureWords generationFailureWords(const QString &what)
{
    return {.fallback = u"Could not generate a "_s + what + u". Please try again."_s,
            .timeout =
                u"Generating the "_s + what + u" took too long. Try a shorter period, or try again in a moment."_s,
            .noNetwork = u"No internet connection. Reconnect and try again."_s};
}

} // namespace rotaapi
