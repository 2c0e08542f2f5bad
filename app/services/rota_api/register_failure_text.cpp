#include "app/services/rota_api/register_failure_text.h"

#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

const QString &genericFailure()
{
    static const QString text = u"Something went wrong. Please try again."_s;
    return text;
}

/// The non-empty text under `key`, or none.
std::optional<QString> textAt(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string &>().empty())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString refusalText(const QString &detail)
{
    // A detail is bounded before it is parsed: a refusal text is short, and nesting is capped.
    constexpr qsizetype maxDetail = 64 * 1024;
    constexpr int maxDepth = 32;
    if (detail.size() <= maxDetail) {
        int depth = 0;
        bool tooDeep = false;
        const nlohmann::ordered_json::parser_callback_t bound =
            [&depth, &tooDeep](int level, nlohmann::ordered_json::parse_event_t, nlohmann::ordered_json &) {
                depth = std::max(depth, level);
                tooDeep = tooDeep || depth > maxDepth;
                return !tooDeep;
            };
        const nlohmann::ordered_json json =
            nlohmann::ordered_json::parse(detail.toStdString(), bound, /*allow_exceptions=*/false);
        if (!tooDeep && json.is_object()) {
            const auto inner = json.find("detail");
            const nlohmann::ordered_json &body = inner != json.end() && inner->is_object() ? *inner : json;
            const auto error = body.find("error");
            if (error != body.end() && error->is_string() && error->get_ref<const std::string &>() == "REGULATOR_SCOPE")
                if (const auto reason = textAt(body, "reason"))
                    return *reason;
            if (const auto message = textAt(body, "message"))
                return *message;
            if (inner != json.end() && inner->is_string())
                return QString::fromStdString(inner->get<std::string>());
        }
    }
    return detail.isEmpty() ? genericFailure() : detail;
}

} // namespace

namespace rotaapi {

std::optional<QString> refusalDetail(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const RotaApiException &e) {
        return e.detail();
    } catch (...) {
        // Not a refusal: the caller words it.
    }
    return std::nullopt;
}

QString notificationFailureText(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const RotaApiException &e) {
        return refusalText(e.detail());
    } catch (...) {
        // Time-outs, lost connections and unreadable answers carry no message meant for people.
    }
    return genericFailure();
}

QString registerFailureText(const std::exception_ptr &failure)
{
    if (std::optional<QString> detail = refusalDetail(failure))
        return *detail;
    return LoggerService::describeForUser(failure);
}

QString workerCheckFailureText(const std::exception_ptr &failure)
{
    if (std::optional<QString> detail = refusalDetail(failure))
        return *detail;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Not an exception type at all: nothing to quote, so the plain sentence below.
    }
    return u"Something went wrong."_s;
}

QString handoverNoteSaveFailureText(const std::exception_ptr &failure, bool builtInKind)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const RotaApiException &e) {
        if (const auto refusal = noteTypeNotAllowedForSectorMessage(e))
            return *refusal;
        if (const auto refusal = incidentTypeNotAllowedForSectorMessage(e); builtInKind && refusal)
            return *refusal;
        return e.displayDetail();
    } catch (...) {
        // Worded below by the failure's own text.
    }
    return u"Failed to save note: "_s + LoggerService::describeForUser(failure);
}

QString summaryErrorMessage(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return describeApiFailure(e, u"summary"_s);
    } catch (...) {
        // Worded below by the failure's own text.
    }
    return u"Could not generate a summary: "_s + LoggerService::describeForUser(failure);
}

} // namespace rotaapi
