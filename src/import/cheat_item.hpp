// Builds the cheats and the manifest of an imported table from the texts its reader gathered.
#pragma once

#include "records/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv::import {

// The texts and offsets gathered for one open "CheatEntry"; every field starts empty.
struct EntryState {
    std::string description_text;
    std::string data_type_text;
    std::string value_type_text;
    std::string script_text;
    std::vector<std::uint64_t> offsets;
};

inline constexpr std::string_view imported_author = "Imported from Cheat Engine";
inline constexpr std::string_view imported_version = "1.0.0";
inline constexpr std::string_view imported_description_prefix = "Imported from Cheat Engine: ";

// The cheat of an entry that ended as the `number`-th item (1-based). Never fails.
records::CheatItem build_cheat_item(const EntryState& entry, std::size_t number);

// The manifest of a table read from `file_name` holding `items`. Never fails.
records::TrainerManifest build_manifest(std::string_view file_name, std::vector<records::CheatItem> items);

// A pointer offset written in hexadecimal ("1A", "0x7FF", "+ff"); none when the text is no such number.
std::optional<std::uint64_t> parse_offset_text(std::string_view text);

// An id fragment: the text lower-cased, every character that is not alphanumeric made "_", and
// the "_" at both ends removed. Text that is not valid UTF-8 has its bad bytes read as U+FFFD.
std::string make_slug(std::string_view text);

// The per-character step of make_slug on text that is already lower-cased.
std::string map_slug_chars(std::string_view lower_text);

// The text lower-cased by the full Unicode mapping (final sigma included), independent of locale.
std::string lower_case(std::string_view text);

} // namespace pv::import
