// Helpers shared by the record tests: reading JSON fixtures and checking which key a failure names.
#pragma once

#include "app/models/doc_value.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace recordtest {

inline nlohmann::ordered_json json(const char *text)
{
    return nlohmann::ordered_json::parse(text);
}

inline DocMap docMap(const char *jsonText)
{
    return jsonToDocMap(nlohmann::ordered_json::parse(jsonText));
}

/// `base` with `key` set to `value`.
inline nlohmann::ordered_json withKey(nlohmann::ordered_json base, const char *key, nlohmann::ordered_json value)
{
    base[key] = std::move(value);
    return base;
}

/// `base` without `key`.
inline nlohmann::ordered_json withoutKey(nlohmann::ordered_json base, const char *key)
{
    base.erase(key);
    return base;
}

/// Readable form of a document map for failure messages.
inline std::string dump(const DocMap &map)
{
    return docToJson(map).dump();
}

/// Runs `read` and expects a failure of type E whose key is `key`.
template<typename E = RecordTypeError>
void expectFailure(const std::function<void()> &read, const QString &key, const std::string &label)
{
    try {
        read();
        ADD_FAILURE() << label << ": no failure";
    } catch (const E &e) {
        EXPECT_EQ(e.key(), key) << label << ": " << e.what();
    } catch (const std::exception &e) {
        ADD_FAILURE() << label << ": wrong failure: " << e.what();
    }
}

} // namespace recordtest
