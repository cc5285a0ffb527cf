/*
 * Turns the texts gathered for one cheat-table entry into a cheat item, and a file name plus
 * finished items into a trainer manifest. Each entry's description yields its id slug, name and
 * keyword-matched category, and its value-type text picks the cheat type. Its script is scanned
 * for a byte pattern, which can also give an enable patch. ICU does the lower-casing and the
 * character classes that the slugs depend on.
 */
#include "import/cheat_item.hpp"

#include "import/script_aob.hpp"
#include "import/script_patch.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <utility>

namespace pv::import {
namespace {

struct CategoryRow {
    std::array<std::string_view, 5> keywords;
    std::string_view category;
};

// Rows are tried in order and the first keyword found wins: "infinite health and gold" lands in
// "Vigor & Defense". The first row fills only four of its five slots, so its fifth keyword is
// empty.
constexpr std::array<CategoryRow, 4> category_rows{{
    {{"health", "god", "invincible", "immortal"}, "Vigor & Defense"},
    {{"gold", "money", "currency", "coin", "rune"}, "Wealth & Commerce"},
    {{"ammo", "bullet", "item", "consumable"}, "Arsenal & Supplies"},
    {{"speed", "jump", "teleport", "fly"}, "Locomotion & Physics"},
}};
constexpr std::string_view no_category = "General Mechanics";

struct TypeWord {
    std::string_view word;
    records::CheatType type;
};

constexpr std::array<TypeWord, 4> type_words{{
    {"Float", records::CheatType::Gauge},
    {"Double", records::CheatType::Gauge},
    {"4 Bytes", records::CheatType::NixieCounter},
    {"8 Bytes", records::CheatType::NixieCounter},
}};
constexpr std::string_view auto_assembler_word = "Auto Assembler";

std::string category_of(std::string_view description) {
    const std::string lower = lower_case(description);
    for (const CategoryRow& row : category_rows) {
        for (std::string_view keyword : row.keywords) {
            // The empty check matters because an empty keyword is found in every string and would
            // put every description in the first row's category.
            if (!keyword.empty() && lower.find(keyword) != std::string::npos) return std::string(row.category);
        }
    }
    return std::string(no_category);
}

records::CheatType cheat_type_of(std::string_view value_type) {
    for (const TypeWord& entry : type_words) {
        // Plain substring match, tried in table order; any text containing none of the words,
        // including an empty one, becomes a Toggle.
        if (value_type.find(entry.word) != std::string_view::npos) return entry.type;
    }
    return records::CheatType::Toggle;
}

bool is_slug_char(UChar32 c) {
    // Letters of any script count, as do decimal, letter and other numbers, so "²" and "Ⅳ" are
    // kept while spaces and punctuation are not.
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Removes every `suffix` from the end of `text` for as long as it ends with one.
void strip_suffix_repeatedly(std::string_view& text, std::string_view suffix) {
    while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
}

} // namespace

std::string lower_case(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string map_slug_chars(std::string_view lower_text) {
    std::string out;
    out.reserve(lower_text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(lower_text.data());
    const auto length = static_cast<int32_t>(lower_text.size());
    int32_t index = 0;
    while (index < length) {
        const int32_t start = index;
        UChar32 c = 0;
        // Advances `index` past one code point; a malformed sequence yields U+FFFD, which is
        // neither alphabetic nor a number and so becomes "_".
        U8_NEXT_OR_FFFD(bytes, index, length, c);
        if (is_slug_char(c)) {
            // Kept characters are copied as their original UTF-8 bytes, not re-encoded. Runs of
            // replaced characters are not merged: "a  b" gives "a__b".
            out.append(lower_text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
        } else {
            out.push_back('_');
        }
    }
    return out;
}

std::string make_slug(std::string_view text) {
    std::string mapped = map_slug_chars(lower_case(text));
    const auto first = mapped.find_first_not_of('_');
    // A text with no slug character at all, or an empty text, gives an empty slug.
    if (first == std::string::npos) return {};
    const auto last = mapped.find_last_not_of('_');
    return mapped.substr(first, last - first + 1);
}

std::optional<std::uint64_t> parse_offset_text(std::string_view text) {
    while (text.starts_with("0x")) text.remove_prefix(2);
    while (text.starts_with("0X")) text.remove_prefix(2);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Above this value the 4-bit shift would drop high bits, so at most 16 significant hex
        // digits fit; leading zeros never trip it. "+ff" gives 255.
        if (value > (UINT64_MAX >> 4)) return std::nullopt;
        value = (value << 4) | digit;
    }
    return value;
}

records::CheatItem build_cheat_item(const EntryState& entry, std::size_t number) {
    records::CheatItem item;
    // Entry 3 described as "Infinite Health!" gets the id "ce_3_infinite_health".
    item.id = "ce_" + std::to_string(number) + "_" + make_slug(entry.description_text);
    item.name = entry.description_text;
    item.description = std::string(imported_description_prefix) + entry.description_text;
    item.category = category_of(entry.description_text);
    item.cheat_type = cheat_type_of(entry.value_type_text);
    item.is_enabled = false;
    const std::optional<PatternScan> scan = find_pattern_scan(entry.script_text);
    if (scan) item.aob = scan->aob;
    // A patch is built only when a pattern was found and the value type names Auto Assembler;
    // otherwise patch_enable keeps its default.
    if (scan && entry.value_type_text.find(auto_assembler_word) != std::string::npos) {
        item.patch_enable = enable_patch(entry.script_text, *scan);
    }
    if (!entry.offsets.empty()) {
        // The gathered offsets are stored in the reverse order of their gathering.
        item.pointer_offsets = std::vector<std::uint64_t>(entry.offsets.rbegin(), entry.offsets.rend());
    }
    item.data_type = entry.data_type_text;
    // Every imported cheat gets these fixed numbers whatever its type: value and default 100,
    // range 0 to 999999, step 1.
    item.value = 100;
    item.min_value = 0;
    item.max_value = 999999;
    item.step = 1;
    item.default_value = 100;
    return item;
}

records::TrainerManifest build_manifest(std::string_view file_name, std::vector<records::CheatItem> items) {
    std::string_view stem = file_name;
    // Only the exact ".ct" and ".CT" endings are removed, lowercase first: "my_game-v2.ct" becomes
    // the title "my game v2", the id "imported_my_game_v2" and the executable "my_game_v2.exe".
    strip_suffix_repeatedly(stem, ".ct");
    strip_suffix_repeatedly(stem, ".CT");

    records::TrainerManifest manifest;
    manifest.title = std::string(stem);
    for (char& c : manifest.title) {
        if (c == '_' || c == '-') c = ' ';
    }
    const std::string slug = make_slug(manifest.title);
    manifest.id = "imported_" + slug;
    manifest.executable = slug + ".exe";
    manifest.version = std::string(imported_version);
    manifest.author = std::string(imported_author);
    manifest.cheats = std::move(items);
    return manifest;
}

} // namespace pv::import
