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
