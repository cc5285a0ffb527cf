/*
 * Tests the pieces behind the table import, one at a time and without XML. build_manifest derives
 * a manifest's identity from a file name, make_slug turns text into the lower-case parts of ids,
 * and parse_offset_text reads one offset. build_cheat_item turns a filled EntryState into a
 * CheatItem under the number it is given. Each test is table-driven, with SCOPED_TRACE naming the
 * input of a failing case.
 */
#include "import/cheat_item.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pv::import {
namespace {

using records::CheatType;

// The title, id and executable expected for one file name.
struct FileNameCase {
    const char* file_name;
    const char* title;
    const char* id;
    const char* executable;
};

// Only an exact ".CT" or ".ct" ending is dropped, so "Hero.Ct" keeps its ending. In the title each
// underscore or hyphen becomes a space without trimming ("__Boss_Rush__" gives "  Boss Rush  "),
// while the id and executable use the slug, with the leading and trailing runs gone. An empty name
// still gives "imported_" and ".exe".
TEST(BuildManifest, TakesItsIdentityFromTheFileName) {
    const FileNameCase cases[] = {
        {"Hero.CT", "Hero", "imported_hero", "hero.exe"},
        {"", "", "imported_", ".exe"},
        {"Table.ct.CT", "Table.ct", "imported_table_ct", "table_ct.exe"},
        {"Table.CT.ct", "Table", "imported_table", "table.exe"},
        {"x.ct.ct", "x", "imported_x", "x.exe"},
        {"Hero.Ct", "Hero.Ct", "imported_hero_ct", "hero_ct.exe"},
        {"table.xml", "table.xml", "imported_table_xml", "table_xml.exe"},
        {"__Boss_Rush__.CT", "  Boss Rush  ", "imported_boss_rush", "boss_rush.exe"},
        {"my_game-table.CT", "my game table", "imported_my_game_table", "my_game_table.exe"},
        {"Ünïcode Quest.ct", "Ünïcode Quest", "imported_ünïcode_quest", "ünïcode_quest.exe"},
    };
    for (const FileNameCase& c : cases) {
        SCOPED_TRACE(c.file_name);
        // No items are passed; the identity does not depend on them.
        const records::TrainerManifest manifest = build_manifest(c.file_name, {});
        EXPECT_EQ(manifest.title, c.title);
        EXPECT_EQ(manifest.id, c.id);
        EXPECT_EQ(manifest.executable, c.executable);
    }
}

// The version and author are fixed texts, the optional URLs and date stay unset, and the items
// keep the order they were given in.
TEST(BuildManifest, FillsTheFixedFieldsAndKeepsTheItemsInOrder) {
    records::CheatItem first;
    first.id = "ce_1_a";
    records::CheatItem second;
    second.id = "ce_2_b";
    const records::TrainerManifest manifest = build_manifest("Hero.CT", {first, second});
    EXPECT_EQ(manifest.version, "1.0.0");
    EXPECT_EQ(manifest.author, "Imported from Cheat Engine");
    EXPECT_EQ(manifest.cover_url, std::nullopt);
    EXPECT_EQ(manifest.banner_url, std::nullopt);
    EXPECT_EQ(manifest.created_at, std::nullopt);
    ASSERT_EQ(manifest.cheats.size(), 2U);
    EXPECT_EQ(manifest.cheats[0].id, "ce_1_a");
    EXPECT_EQ(manifest.cheats[1].id, "ce_2_b");
}

// Text is lower-cased and each character that is not a Unicode letter or number becomes one
// underscore, dropping those at either end: "  Max HP (x2)!" gives "max_hp__x2", the space and "("
// making the two underscores.
TEST(MakeSlug, KeepsUnicodeLettersAndNumbersOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"Infinite Health", "infinite_health"},
        {"  Max HP (x2)!", "max_hp__x2"},
        {"100% HP", "100__hp"},
        {"Äpfel", "äpfel"},
        {"!!!", ""},
        {"", ""},
        // Full lower-casing: a final capital sigma becomes the final form, a dotted I two characters
        // of which the combining dot is no letter.
        {"ΟΔΟΣ ΣΟΦΙΑΣ", "οδος_σοφιας"},
        {"İstanbul", "i_stanbul"},
        {"e\u0301t\u00E9", "e_té"},
        {"Level ½ Ⅻ", "level_½_ⅻ"},
        {"無限 HP", "無限_hp"},
    };
    for (const auto& [text, slug] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(make_slug(text), slug);
    }
}

// Offsets are unsigned hexadecimal with at most one leading plus and "0x" prefixes in the forms
// shown. Leading zeros do not count towards the limit: 16 F digits give UINT64_MAX, while 1
// followed by 16 zeros overflows to nullopt.
TEST(ParseOffsetText, ReadsUnsignedHexadecimal) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"1A", 26},
        {"0x7FF", 2047},
        {"0x0X10", 16},
        {"0x0x0xC", 12},
        {"+ff", 255},
        {"0000000000000000000001", 1},
        {"FFFFFFFFFFFFFFFF", UINT64_MAX},
        {"10000000000000000", std::nullopt},
        {"0X0x10", std::nullopt},
        {"-4", std::nullopt},
        {"0x", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"1A 2B", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, offset] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_offset_text(text), offset);
    }
}

// The category comes from whichever row of keywords matches first, not from the first word in the
// text, so "Gold Speed" gives Wealth & Commerce. ASCII case is ignored, and text with no keyword
// gives General Mechanics.
TEST(BuildCheatItem, CategoryComesFromTheFirstRowWithAKeyword) {
    const std::pair<const char*, const char*> cases[] = {
        {"Infinite Ammo & Health", "Vigor & Defense"},
        {"Gold Speed", "Wealth & Commerce"},
        {"Godspeed", "Vigor & Defense"},
        {"Butterfly Net", "Locomotion & Physics"},
        {"HEALTH", "Vigor & Defense"},
        {"Stamina", "General Mechanics"},
        {"Max Items", "Arsenal & Supplies"},
        {"RUNES", "Wealth & Commerce"},
        {"ΣΟΦΙΑ", "General Mechanics"},
    };
    for (const auto& [description, category] : cases) {
        SCOPED_TRACE(description);
        EntryState entry;
        entry.description_text = description;
        EXPECT_EQ(build_cheat_item(entry, 1).category, category);
    }
}

// The control and enable patch expected for one value type.
struct ValueTypeCase {
    const char* value_type;
    CheatType type;
    std::optional<std::string> patch_enable;
};

// The value type is matched with its case: "Float" gives a Gauge but "float" a Toggle, and "Float
// 4 Bytes" is a Gauge, so the float check comes first. Only the exact "Auto Assembler Script" gets
// a patch, "nop 5" at the label giving five 90 bytes; the aob is taken whatever the type.
TEST(BuildCheatItem, ControlAndPatchComeFromTheValueType) {
    const ValueTypeCase cases[] = {
        {"Float", CheatType::Gauge, std::nullopt},
        {"float", CheatType::Toggle, std::nullopt},
        {"Double", CheatType::Gauge, std::nullopt},
        {"4 Bytes", CheatType::NixieCounter, std::nullopt},
        {"8 Bytes", CheatType::NixieCounter, std::nullopt},
        {"Float 4 Bytes", CheatType::Gauge, std::nullopt},
        {"Byte", CheatType::Toggle, std::nullopt},
        {"Auto Assembler Script", CheatType::Toggle, "90 90 90 90 90"},
        {"auto assembler script", CheatType::Toggle, std::nullopt},
    };
    for (const ValueTypeCase& c : cases) {
        SCOPED_TRACE(c.value_type);
        EntryState entry;
        entry.description_text = "Cheat";
        entry.value_type_text = c.value_type;
        entry.data_type_text = c.value_type;
        // The same script for every case, so only the value type changes the result.
        entry.script_text = "[ENABLE]\naobscanmodule(hit, game.exe, 55 8B EC 56 83 EC 04)\nhit:\n  nop 5\n[DISABLE]";
        const records::CheatItem item = build_cheat_item(entry, 1);
        EXPECT_EQ(item.cheat_type, c.type);
        EXPECT_EQ(item.patch_enable, c.patch_enable);
        EXPECT_EQ(item.data_type, c.value_type);
        EXPECT_EQ(item.aob, "55 8B EC 56 83 EC 04");
    }
}

// The aob and enable patch expected from one script.
struct ScriptCase {
    const char* script;
    std::optional<std::string> aob;
    std::optional<std::string> patch_enable;
};

// A script that writes at a fixed address has no pattern; a jmp at the label gives a pattern but
// no patch. "db 31 C0" at hit+1 lays two bytes over the pattern "55 8B EC 56" from byte 1, giving
// "55 31 C0". A wildcard "8?" leaves no pattern at all, and so no patch.
TEST(BuildCheatItem, PatchIsWhatTheScriptWritesAtItsPattern) {
    const ScriptCase cases[] = {
        {"[ENABLE]\ngame.exe+1234:\n  nop 5\n[DISABLE]", std::nullopt, std::nullopt},
        {"[ENABLE]\naobscan(hit, 55 8B EC 56)\nhit+1:\n  db 31 C0\n[DISABLE]", "55 8B EC 56", "55 31 C0"},
        {"[ENABLE]\naobscan(hit, 55 8B EC 56)\nhit:\n  jmp newmem\n[DISABLE]", "55 8B EC 56", std::nullopt},
        {"[ENABLE]\naobscan(hit, 55 8? EC 56)\nhit+1:\n  db 31 C0\n[DISABLE]", std::nullopt, std::nullopt},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script);
        EntryState entry;
        entry.description_text = "Cheat";
        entry.value_type_text = "Auto Assembler Script";
        entry.script_text = c.script;
        const records::CheatItem item = build_cheat_item(entry, 1);
        EXPECT_EQ(item.aob, c.aob);
        EXPECT_EQ(item.patch_enable, c.patch_enable);
    }
}

// The number 12 and the slug make the id, the offsets come back reversed, and the value fields
// hold fixed defaults.
TEST(BuildCheatItem, FillsTheFixedFields) {
    EntryState entry;
    entry.description_text = "Max HP (x2)!";
    entry.offsets = {0x10, 0x2C, 0x8};
    const records::CheatItem item = build_cheat_item(entry, 12);
    EXPECT_EQ(item.id, "ce_12_max_hp__x2");
    EXPECT_EQ(item.name, "Max HP (x2)!");
    EXPECT_EQ(item.description, "Imported from Cheat Engine: Max HP (x2)!");
    EXPECT_EQ(item.hotkey, std::nullopt);
    EXPECT_FALSE(item.is_enabled);
    EXPECT_EQ(item.aob, std::nullopt);
    EXPECT_EQ(item.patch_disable, std::nullopt);
    EXPECT_EQ(item.pointer_base, std::nullopt);
    EXPECT_EQ(item.pointer_offsets, (std::vector<std::uint64_t>{0x8, 0x2C, 0x10}));
    EXPECT_EQ(item.data_type, "");
    EXPECT_EQ(item.value, 100.0);
    EXPECT_EQ(item.min_value, 0.0);
    EXPECT_EQ(item.max_value, 999999.0);
    EXPECT_EQ(item.step, 1.0);
    EXPECT_EQ(item.default_value, 100.0);

    // An empty offset list gives nullopt, not an empty vector.
    entry.offsets.clear();
    EXPECT_EQ(build_cheat_item(entry, 1).pointer_offsets, std::nullopt);
}

} // namespace
} // namespace pv::import
