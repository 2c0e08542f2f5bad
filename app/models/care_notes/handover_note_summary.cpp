/*
 * Reads a summary answer key by key through one JsonReader; the summary text and model name may be
 * absent, while the other keys are required.
 */
#include "app/models/care_notes/handover_note_summary.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

HandoverNoteSummary HandoverNoteSummary::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "HandoverNoteSummary");
    HandoverNoteSummary s;
    s.summary = r.optString("summary");
    // Both counts and the truncated flag are taken as sent; nothing here compares them.
    s.noteCount = r.requireIntCount("note_count");
    s.totalMatching = r.requireIntCount("total_matching");
    s.truncated = r.requireBool("truncated");
    s.scopeDescription = r.requireString("scope_description");
    s.generatedAt = r.requireDateTime("generated_at");
    s.aiModel = r.optString("ai_model");
    return s;
}
