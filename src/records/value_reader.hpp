// Reading records and plain values from already parsed JSON (the command arguments).
//
// Object keys are met in the parsed object's ascending byte order, so of two faulty fields the
// one whose key sorts first is reported. Every reader gives the whole value or one error text
// (no position), never a partial record or list.
#pragma once

#include "records/records.hpp"
#include "records/result.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pv::records {

// The {found} rendering of a parsed value: null, boolean `true`, integer `-1`,
// floating point `1.5`, string "12", sequence, map.
std::string found_value(const nlohmann::json& value);

// Plain values; a value of the wrong kind fails with "invalid type: {found}, expected {word}",
// an integer out of range with "invalid value: integer `{n}`, expected {word}".
Result<std::string> string_from_value(const nlohmann::json& value);  // "a string"
Result<bool> bool_from_value(const nlohmann::json& value);           // "a boolean"
Result<double> f64_from_value(const nlohmann::json& value);          // any number; "f64"
// Any number, rounded to the nearest 32-bit float; beyond its range an infinity. "f32"
Result<float> f32_from_value(const nlohmann::json& value);
// An integer written without fraction or exponent, from 0 to max; a floating-point number is an
// invalid type, a negative or larger integer an invalid value.
Result<std::uint64_t> unsigned_from_value(const nlohmann::json& value, std::uint64_t max, std::string_view word);
// An integer written without fraction or exponent, from min to max.
Result<std::int64_t> signed_from_value(const nlohmann::json& value, std::int64_t min, std::int64_t max,
                                       std::string_view word);
Result<std::uint32_t> u32_from_value(const nlohmann::json& value);   // "u32"
Result<std::uint64_t> u64_from_value(const nlohmann::json& value);   // "u64"
Result<std::uint64_t> usize_from_value(const nlohmann::json& value); // "usize"
Result<std::int32_t> i32_from_value(const nlohmann::json& value);    // "i32"

// Variant by exact, case-sensitive name, or "unknown variant `{name}`, expected one of ...".
Result<DataType> data_type_from_name(std::string_view name);
Result<CheatType> cheat_type_from_name(std::string_view name);

// An enumeration from a string naming the variant or from a one-key object {"Float":null}.
Result<DataType> deserialize_data_type_from_value(const nlohmann::json& value);
Result<CheatType> deserialize_cheat_type_from_value(const nlohmann::json& value);

// A record from an object (unknown keys skipped, null for an absent optional field) or from an
// array of its fields in declared order; any other value fails with
// "invalid type: {found}, expected struct {Record}".
Result<MemoryMatch> deserialize_memory_match_from_value(const nlohmann::json& value);
Result<PatchRecord> deserialize_patch_record_from_value(const nlohmann::json& value);
Result<CheatItem> deserialize_cheat_item_from_value(const nlohmann::json& value);
Result<TrainerManifest> deserialize_trainer_manifest_from_value(const nlohmann::json& value);

// Lists: the elements of a JSON array in order (anything else fails with
// "invalid type: {found}, expected a sequence"); the first failing element ends the read.
Result<std::vector<MemoryMatch>> deserialize_memory_matches_from_value(const nlohmann::json& values);
Result<std::vector<CheatItem>> deserialize_cheat_items_from_value(const nlohmann::json& values);

} // namespace pv::records
