// What the care-note tests share: a note of one kind with the given stored details, and a fixture that
// starts each test from the default sector words and no served catalogue (both are process-wide).
#pragma once

#include "app/models/care_notes/handover_note_models.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/sector_vocabulary.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace carenotetest {

/// A note of `type` by a staff author, created and updated at one instant, with `details` (JSON text) stored.
inline HandoverNoteModel noteWithDetails(const char *type, const char *details)
{
    nlohmann::ordered_json j = {{"id", "n1"},
                                {"organisation_id", "o"},
                                {"note_type", type},
                                {"author_type", "staff"},
                                {"author_id", "s1"},
                                {"created_at", "2026-03-14T10:00:00Z"},
                                {"updated_at", "2026-03-14T10:00:00Z"}};
    j["details"] = nlohmann::ordered_json::parse(details);
    return HandoverNoteModel::fromJson(j);
}

class DefaultWordsTest : public ::testing::Test
{
protected:
    void SetUp() override { resetWords(); }
    void TearDown() override { resetWords(); }

private:
    static void resetWords()
    {
        SectorVocabulary::instance().reset();
        ProfilePackService::instance().clear();
    }
};

} // namespace carenotetest
