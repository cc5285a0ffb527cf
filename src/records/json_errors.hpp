// The JSON readers' error texts and the rendering of a found value inside them, shared by the
// record readers and the command arguments' decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pv::records {

// Expected-kind words of "invalid type: {found}, expected {word}".
inline constexpr std::string_view expected_string = "a string";
inline constexpr std::string_view expected_boolean = "a boolean";
inline constexpr std::string_view expected_sequence = "a sequence";
inline constexpr std::string_view expected_f64 = "f64";
inline constexpr std::string_view expected_f32 = "f32";
inline constexpr std::string_view expected_u8 = "u8";
inline constexpr std::string_view expected_u32 = "u32";
inline constexpr std::string_view expected_u64 = "u64";
inline constexpr std::string_view expected_usize = "usize";
inline constexpr std::string_view expected_i32 = "i32";
inline constexpr std::string_view expected_unit = "unit";
inline constexpr std::string_view expected_string_or_map = "string or map";
inline constexpr std::string_view expected_single_key_map = "map with a single key";
inline constexpr std::string_view expected_variant_identifier = "variant identifier";
inline constexpr std::string_view expected_fewer_elements = "fewer elements in array";

// Renderings of the value met, the {found} of the texts below.
inline constexpr std::string_view found_null = "null";
inline constexpr std::string_view found_sequence = "sequence";
inline constexpr std::string_view found_map = "map";
std::string found_bool(bool value);          // boolean `true`
std::string found_integer(std::uint64_t value); // integer `12`
std::string found_integer(std::int64_t value);  // integer `-1`
std::string found_float(double value);       // floating point `1.5`, the writer's number form
std::string found_string(std::string_view text); // string "12", with \" \\ \n \t \r \0 \u{1b} escapes

// "invalid type: {found}, expected {expected}"
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);
// "struct {record}", and "struct {record} with {fields} elements" for a short array.
std::string expected_struct(std::string_view record);
std::string expected_struct_elements(std::string_view record, std::size_t fields);
// "missing field `{key}`" and "duplicate field `{key}`"
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `{name}`, expected one of `a`, `b`, ..."
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

} // namespace pv::records
