// Reads every built-in trainer that the front end carries (its JSON copy in tests/fixtures/catalogue/)
// with the parsed-value manifest reader, as the submission command would, and checks that nothing is lost.
#include "records/json_write.hpp"
#include "records/value_reader.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pv::records {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path catalogue_file = fs::path(PV_SOURCE_DIR) / "tests/fixtures/catalogue/built_in_catalogue.json";

constexpr std::array<const char*, 18> cheat_keys = {
    "id",         "name",         "description",   "category",      "cheat_type",   "hotkey",
    "is_enabled", "aob",          "patch_enable",  "patch_disable", "pointer_base", "pointer_offsets",
    "data_type",  "value",        "min_value",     "max_value",     "step",         "default_value",
};

// What the manifest writer gives for a built-in record: `cheats_count` is no manifest field and is
// dropped, every absent optional field comes out as null.
json as_written(json record) {
    record.erase("cheats_count");
    for (const char* key : {"cover_url", "banner_url", "created_at"}) {
        if (!record.contains(key)) record[key] = nullptr;
    }
    for (json& cheat : record.at("cheats")) {
        for (const char* key : cheat_keys) {
            if (!cheat.contains(key)) cheat[key] = nullptr;
        }
    }
    return record;
}

TEST(BuiltInCatalogue, EveryRecordReadsAsATrainerManifest) {
    std::ifstream in(catalogue_file, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << catalogue_file;
    std::stringstream text;
    text << in.rdbuf();
    const json catalogue = json::parse(text.str());
    ASSERT_TRUE(catalogue.is_array());
    ASSERT_EQ(catalogue.size(), 26U);

    std::size_t cheats = 0;
    for (const json& record : catalogue) {
        SCOPED_TRACE(record.value("id", std::string("(no id)")));
        const auto manifest = deserialize_trainer_manifest_from_value(record);
        ASSERT_TRUE(manifest) << manifest.error();
        EXPECT_EQ(manifest->id, record.at("id").get<std::string>());
        ASSERT_EQ(manifest->cheats.size(), record.at("cheats").size());
        cheats += manifest->cheats.size();

        std::string written;
        serialize_trainer_manifest(*manifest, written);
        EXPECT_EQ(json::parse(written), as_written(record));
    }
    EXPECT_EQ(cheats, 668U);
}

} // namespace
} // namespace pv::records
