/*
 * Tests parse_ce_table, which turns table XML and a file name into a TrainerManifest, by feeding
 * it small tables and reading back the names, ids and fields of the items. table() supplies the
 * surrounding document and import_ok the call, so each case only spells out its entries. Error
 * cases check the message text, telling reader errors from unescape errors by reader_prefix. The
 * tests on real tables run only through the RealTable and RealTables fixtures, whose SetUp calls
 * require_real_tables, so a missing fixture directory skips them locally and fails them under CI.
 */
#include "import/ce_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv::import {
namespace {

using records::CheatItem;
using records::TrainerManifest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Every reader error must start with this text, and no unescape error may contain "Error parsing"
// at all; ReaderAndUnescapeErrorsEndTheImport tells the two kinds apart this way.
constexpr const char* reader_prefix = "Error parsing CE XML: ";

// Wraps the given entries in a whole table with an XML declaration and CRLF line ends, so each
// case writes only its CheatEntry elements; an empty string gives a table with no entries.
std::string table(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<CheatTable CheatEngineTableVersion=\"45\">\r\n"
           "<CheatEntries>\r\n" +
           entries + "\r\n</CheatEntries>\r\n</CheatTable>\r\n";
}

// Always imports under "Game.CT". On failure the error text goes into the expectation and an empty
// manifest is returned, so the caller's own checks fail instead of reading the value of a failed
// result.
TrainerManifest import_ok(const std::string& xml) {
    Result<TrainerManifest> result = parse_ce_table(xml, "Game.CT");
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? std::move(result.value()) : TrainerManifest{};
}

// Names in manifest order, so comparing with a vector checks order as well as content.
std::vector<std::string> names_of(const TrainerManifest& manifest) {
    std::vector<std::string> names;
    for (const CheatItem& item : manifest.cheats) names.push_back(item.name);
    return names;
}

// Ids in manifest order; each id carries the item's number, so the order shows the numbering.
std::vector<std::string> ids_of(const TrainerManifest& manifest) {
    std::vector<std::string> ids;
    for (const CheatItem& item : manifest.cheats) ids.push_back(item.id);
    return ids;
}

// A name of nullopt means the entry must yield no item at all.
struct NameCase {
    const char* description_xml;
    std::optional<std::string> name;
};

// From the cases: surrounding table white space is trimmed and then exactly one outer pair of
// quotes is dropped; a lone or unmatched quote stays, entity and character references are
// resolved, CDATA and comments vanish, and the element name's case is ignored. An empty, blank or
// missing description gives no item.
TEST(ParseCeTable, DescriptionLosesOnePairOfQuotesAndNothingElse) {
    const NameCase cases[] = {
        {"<Description>\"Infinite Health\"</Description>", "Infinite Health"},
        {"<Description>\r\n  \"Infinite Health\"\t</Description>", "Infinite Health"},
        {"<Description>\"\"Nested\"\"</Description>", "\"Nested\""},
        {"<Description>\" padded \"</Description>", " padded "},
        {"<Description>\"</Description>", "\""},
        {"<Description>\"Open</Description>", "\"Open"},
        {"<Description>Plain</Description>", "Plain"},
        {"<description>\"Any case\"</description>", "Any case"},
        {"<Description>&quot;Tom &amp; Jerry&quot;</Description>", "Tom & Jerry"},
        {"<Description>&lt;&#65;&#x42;&gt;</Description>", "<AB>"},
        // What a reference stands for is no white space of the table's, so it is kept.
        {"<Description>&#32;x&#x9;</Description>", " x\t"},
        {"<Description>a<![CDATA[ dropped ]]>b</Description>", "ab"},
        {"<Description>a<!-- note -->b</Description>", "ab"},
        {"<Description>\"\"</Description>", std::nullopt},
        {"<Description>  </Description>", std::nullopt},
        {"<Description/>", std::nullopt},
        {"", std::nullopt},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.description_xml);
        // The ID element is 1 in every case; it plays no part in the name.
        const TrainerManifest manifest =
            import_ok(table(std::string("<CheatEntry><ID>1</ID>") + c.description_xml + "</CheatEntry>"));
        if (c.name) {
            EXPECT_EQ(names_of(manifest), std::vector<std::string>{*c.name});
        } else {
            EXPECT_TRUE(manifest.cheats.empty());
        }
    }
}

// The Hotkey's own Description lies inside the entry, yet the item must take only the entry's
// direct Description, and the script yields both the pattern and the bytes written at its label.
TEST(ParseCeTable, EntryTextsComeFromItsOwnChildren) {
    const TrainerManifest manifest = import_ok(table(R"(
<CheatEntry>
  <ID>3</ID>
  <Description>"Infinite Health"</Description>
  <VariableType>Auto Assembler Script</VariableType>
  <AssemblerScript>[ENABLE]
aobscanmodule(INJECT,game.exe,55 8B EC 56 83 EC 04) // unique
INJECT:
  db 90 90
[DISABLE]
</AssemblerScript>
  <Hotkeys>
    <Hotkey>
      <Action>Toggle Activation</Action>
      <Keys><Key>17</Key></Keys>
      <Description>Hotkey text</Description>
    </Hotkey>
  </Hotkeys>
</CheatEntry>)"));
    ASSERT_EQ(manifest.cheats.size(), 1U);
    const CheatItem& item = manifest.cheats[0];
    // The number is the item's position 1, not the entry's ID 3; the rest is the slug of the name.
    EXPECT_EQ(item.id, "ce_1_infinite_health");
    EXPECT_EQ(item.name, "Infinite Health");
    EXPECT_EQ(item.description, "Imported from Cheat Engine: Infinite Health");
    // The word "Health" in the name chooses the category.
    EXPECT_EQ(item.category, "Vigor & Defense");
    EXPECT_EQ(item.data_type, "Auto Assembler Script");
    // The aob is the pattern argument of aobscanmodule, without the module name and the trailing
    // comment.
    EXPECT_EQ(item.aob, "55 8B EC 56 83 EC 04");
    // The "db 90 90" written at INJECT becomes the enable patch.
    EXPECT_EQ(item.patch_enable, "90 90");
    EXPECT_EQ(item.pointer_offsets, std::nullopt);
}

// The CRLF written inside the pattern must come back unchanged in the aob, not as LF.
TEST(ParseCeTable, ScriptKeepsTheLineEndsOfTheTable) {
    const TrainerManifest manifest = import_ok(table(
        "<CheatEntry><Description>\"S\"</Description><VariableType>Auto Assembler Script</VariableType>"
        "<AssemblerScript>aobscan(x,\r\n48 8B\r\n05)</AssemblerScript></CheatEntry>"));
    ASSERT_EQ(manifest.cheats.size(), 1U);
    EXPECT_EQ(manifest.cheats[0].aob, "48 8B\r\n05");
}

// A nested entry ends before its parent, so the children are numbered first: Health 1, Money 2,
// Player 3. None of them may take the parent's VariableType or Offsets, nor the parent a child's.
TEST(ParseCeTable, NestedEntriesEndFirstAndKeepTheirOwnTexts) {
    const TrainerManifest manifest = import_ok(table(R"(
<CheatEntry>
  <Description>"Player"</Description>
  <VariableType>4 Bytes</VariableType>
  <Offsets><Offset>10</Offset></Offsets>
  <CheatEntries>
    <CheatEntry>
      <Description>"Health"</Description>
      <VariableType>Float</VariableType>
      <Offsets><Offset>2C</Offset><Offset>8</Offset></Offsets>
    </CheatEntry>
    <CheatEntry>
      <Description>"Money"</Description>
    </CheatEntry>
  </CheatEntries>
</CheatEntry>)"));
    EXPECT_EQ(ids_of(manifest), (std::vector<std::string>{"ce_1_health", "ce_2_money", "ce_3_player"}));
    ASSERT_EQ(manifest.cheats.size(), 3U);
    EXPECT_EQ(manifest.cheats[0].cheat_type, records::CheatType::Gauge);
    // The listed offsets 2C then 8 come back reversed as 0x8, 0x2C.
    EXPECT_EQ(manifest.cheats[0].pointer_offsets, (std::vector<std::uint64_t>{0x8, 0x2C}));
    // Money has no VariableType, so its data type is empty even though its parent has one.
    EXPECT_EQ(manifest.cheats[1].data_type, "");
    EXPECT_EQ(manifest.cheats[1].pointer_offsets, std::nullopt);
    // "4 Bytes" gives a NixieCounter while Health's Float gives a Gauge.
    EXPECT_EQ(manifest.cheats[2].cheat_type, records::CheatType::NixieCounter);
    EXPECT_EQ(manifest.cheats[2].pointer_offsets, (std::vector<std::uint64_t>{0x10}));
}

// Offsets of nullopt means the item must have no pointer offsets, not an empty list.
struct OffsetsCase {
    const char* offsets_xml;
    std::optional<std::vector<std::uint64_t>> offsets;
};

// Each offset is read as hexadecimal and the list is reversed: 10, 2C, 8 are 16, 44, 8, which
// become {8, 44, 16}. An offset that does not parse ("zz", "1 2") is dropped alone, and a list
// left empty becomes nullopt.
TEST(ParseCeTable, OffsetsComeLastReadFirst) {
    const OffsetsCase cases[] = {
        {"<Offsets><Offset>10</Offset><Offset>2C</Offset><Offset>8</Offset></Offsets>",
         std::vector<std::uint64_t>{8, 44, 16}},
        {"<Offsets><Offset>10</Offset><Offset>zz</Offset><Offset>0x8</Offset></Offsets>",
         std::vector<std::uint64_t>{8, 16}},
        {"<OFFSETS><Offset>10</Offset></OFFSETS>", std::vector<std::uint64_t>{16}},
        {"<Offsets><Offset>1 2</Offset></Offsets>", std::nullopt},
        {"<Offsets/>", std::nullopt},
        {"<Offsets></Offsets>", std::nullopt},
        {"", std::nullopt},
    };
    for (const OffsetsCase& c : cases) {
        SCOPED_TRACE(c.offsets_xml);
        const TrainerManifest manifest = import_ok(
            table(std::string("<CheatEntry><Description>\"P\"</Description>") + c.offsets_xml + "</CheatEntry>"));
        ASSERT_EQ(manifest.cheats.size(), 1U);
        EXPECT_EQ(manifest.cheats[0].pointer_offsets, c.offsets);
    }
}

// The Description inside Offsets must not name the entry; the item takes "Shown".
TEST(ParseCeTable, OffsetTextIsNothingButAnOffset) {
    const TrainerManifest manifest = import_ok(table(
        "<CheatEntry><Offsets><Offset>10</Offset><Description>\"Hidden\"</Description></Offsets>"
        "<Description>\"Shown\"</Description></CheatEntry>"));
    EXPECT_EQ(names_of(manifest), std::vector<std::string>{"Shown"});
}

// The empty description and the entry with only an ID give no item and use no number, so Money is
// 2. "!!!" has an empty slug, which leaves the id ending in "ce_3_".
TEST(ParseCeTable, NumbersOnlyTheEntriesThatBecomeItems) {
    const TrainerManifest manifest = import_ok(table(
        "<CheatEntry><Description>\"Health\"</Description></CheatEntry>"
        "<CheatEntry><Description>\"\"</Description></CheatEntry>"
        "<CheatEntry><ID>7</ID></CheatEntry>"
        "<CheatEntry><Description>\"Money\"</Description></CheatEntry>"
        "<CheatEntry><Description>\"!!!\"</Description></CheatEntry>"));
    EXPECT_EQ(ids_of(manifest), (std::vector<std::string>{"ce_1_health", "ce_2_money", "ce_3_"}));
}

struct ElementNameCase {
    const char* xml;
    std::vector<std::string> names;
};

// CheatEntry matches in any ASCII case, a prefixed name like ce:CheatEntry does not count, and an
// empty entry, alone or nested, adds nothing while its parent still becomes an item.
TEST(ParseCeTable, EntryNamesIgnoreTheCaseOfAsciiLettersOnly) {
    const ElementNameCase cases[] = {
        {"<CHEATENTRY><Description>A</Description></CHEATENTRY>", {"A"}},
        {"<cheatentry><Description>A</Description></cheatentry>", {"A"}},
        {"<ce:CheatEntry><Description>A</Description></ce:CheatEntry>", {}},
        {"<CheatEntry/>", {}},
        {"<CheatEntry><Description>A</Description><CheatEntry/></CheatEntry>", {"A"}},
    };
    for (const ElementNameCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(names_of(import_ok(table(c.xml))), c.names);
    }
}

// One import that must fail, and the texts its error must contain.
struct ErrorCase {
    const char* xml;
    bool reader_error;                   // prefixed with the reader's text, else an unescape error
    std::vector<std::string> mentions;   // what the description must name
};

// Every case must fail. Unescape positions count bytes of the element's text from 0 with an
// exclusive end: in "Tom & Jerry" the & is byte 4, and in "a &nbsp;" the reference spans bytes
// 2..8. Its column is counted from 1 in the document: 12 bytes of <CheatTable>, 13 of
// <Description>, then "a " put the & at column 28.
TEST(ParseCeTable, ReaderAndUnescapeErrorsEndTheImport) {
    const ErrorCase cases[] = {
        {"<CheatTable><CheatEntry><Description>A</Description></cheatentry>", true,
         {"</CheatEntry>", "</cheatentry>", "line 1"}},
        {"<CheatTable>\n<CheatEntry></CheatEntry >\n</CheatEntries>", true, {"</CheatTable>", "</CheatEntries>", "line 3"}},
        {"<CheatTable><CheatEntry><Description>A</Des", true, {"unclosed token"}},
        {"<CheatTable><!-- note", true, {"unclosed token"}},
        {"<CheatTable><![CDATA[ text", true, {"unclosed CDATA"}},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE t [", true, {"document type", "line 2, column 1"}},
        {"<CheatTable></CheatTable></CheatTable>", true, {}},
        {"</CheatTable>", true, {}},
        // Stricter than the tables need: a double hyphen inside a comment.
        {"<CheatTable><!-- a -- b -->", true, {}},
        {"<CheatTable><CheatEntry><Description>Tom & Jerry</Description></CheatEntry></CheatTable>", false,
         {"`&`", "byte 4 of the text"}},
        {"<CheatTable>\n  <Description>x &amp y</Description></CheatTable>", false, {"`&`", "byte 2 of the text"}},
        {"<CheatTable><Description>a &nbsp;</Description></CheatTable>", false,
         {"`nbsp`", "bytes 2..8 of the text", "line 1, column 28"}},
        {"<CheatTable><Description>&#0;</Description></CheatTable>", false, {"`&#0;`"}},
        {"<CheatTable><Description>&#xD800;</Description></CheatTable>", false, {"`&#xD800;`"}},
        // References whose names are no names at all are unescape errors too.
        {"<CheatTable><Description>ab &#; cd</Description></CheatTable>", false, {"`&#;`", "bytes 3..6 of the text"}},
        {"<CheatTable><Description>&#x;</Description></CheatTable>", false, {"`&#x;`"}},
        {"<CheatTable><Description>&#65a;</Description></CheatTable>", false, {"`&#65a;`"}},
        {"<CheatTable><Description>&#X41;</Description></CheatTable>", false, {"`&#X41;`"}},
        {"<CheatTable><Description>&#-1;</Description></CheatTable>", false, {"`&#-1;`"}},
        {"<CheatTable><Description>&1a;</Description></CheatTable>", false, {"unknown entity `1a`"}},
        {"<CheatTable><Description>&.a;</Description></CheatTable>", false, {"unknown entity `.a`"}},
        // A broken token after a sound reference is the reader's fault, not the reference's.
        {"<CheatTable><Description>&amp; \x01</Description></CheatTable>", true, {}},
        {"<!DOCTYPE t [<!ENTITY name \"Hero\">]><CheatTable><Description>&name;</Description></CheatTable>", false,
         {"`name`"}},
        {"<!DOCTYPE t SYSTEM \"t.dtd\"><CheatTable><Description>&name;</Description></CheatTable>", false,
         {"`name`"}},
        {"<!DOCTYPE t [<!ENTITY file SYSTEM \"file:///etc/hostname\">]><CheatTable>&file;</CheatTable>", false,
         {"`file`"}},
        {"<CheatTable>text &amp", false, {"`&`"}},
        {"Tom & Jerry", false, {"`&`", "byte 4 of the text"}},
        {"Tom &copy; Jerry <CheatTable/>", false, {"`copy`"}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.xml);
        // The file name plays no part in any of these errors.
        const Result<TrainerManifest> result = parse_ce_table(c.xml, "Game.CT");
        ASSERT_FALSE(result.ok());
        // Reader errors carry the reader's prefix; unescape errors must carry nothing of the
        // reader's text.
        if (c.reader_error) {
            EXPECT_THAT(result.error(), StartsWith(reader_prefix));
        } else {
            EXPECT_THAT(result.error(), ::testing::Not(HasSubstr("Error parsing")));
        }
        // The mentions are substrings only, so one message may satisfy several.
        for (const std::string& mention : c.mentions) EXPECT_THAT(result.error(), HasSubstr(mention));
    }
}

// The names expected from one text, in order.
struct TextCase {
    const char* xml;
    std::vector<std::string> names;
};

// Text without markup, or a document that stops before its end, is no error: entries that closed
// before the stop are kept and an unfinished one is dropped. The declared ISO-8859-1 encoding
// leaves the description bytes as written.
TEST(ParseCeTable, TextThatEndsEarlyKeepsTheEntriesThatEnded) {
    const TextCase cases[] = {
        {"", {}},
        {"   \r\n", {}},
        {"no markup at all", {}},
        {"Tom &amp; Jerry", {}},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", {}},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CheatTable><CheatEntry><Description>Épée</Description>"
         "</CheatEntry>",
         {"Épée"}},
        {"<CheatTable><CheatEntry><Description>Health</Description></CheatEntry><CheatEntry>"
         "<Description>Money</Description>",
         {"Health"}},
        {"<CheatTable><CheatEntry><Description>Health</Description></CheatEntry><CheatEntry>"
         "<Description>Mon",
         {"Health"}},
        {"<CheatTable><CheatEntry><Description>Health</Description></CheatEntry>]", {"Health"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(names_of(import_ok(c.xml)), c.names);
    }
}

// The identity depends only on the file name: empty input and a full table imported as "Hero.CT"
// give the same id. Empty input imports with no items instead of failing.
TEST(ParseCeTable, SameFileNameGivesTheSameIdentity) {
    const Result<TrainerManifest> first = parse_ce_table("", "Hero.CT");
    const Result<TrainerManifest> second = parse_ce_table(table("<CheatEntry><Description>A</Description></CheatEntry>"), "Hero.CT");
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first->id, "imported_hero");
    EXPECT_EQ(first->title, "Hero");
    EXPECT_EQ(first->executable, "hero.exe");
    EXPECT_TRUE(first->cheats.empty());
    EXPECT_EQ(second->id, first->id);
}

// The real tables lie beside the checkout (../shared/fixtures/ct), never in it.
std::filesystem::path real_tables_dir() { return std::filesystem::path(PV_SHARED_DIR) / "fixtures" / "ct"; }

// A continuous-integration run: CI set to anything but "", "0" or "false".
bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) != "" && std::string_view(ci) != "0" && std::string_view(ci) != "false";
}

// Called from SetUp: a clone without the real tables skips the test that reads them; CI always
// has them, so there their absence fails the test.
void require_real_tables() {
    if (std::filesystem::is_directory(real_tables_dir())) return;
    // FAIL and GTEST_SKIP return only from this helper, but since they are raised inside SetUp the
    // test body is not run after either.
    if (in_ci()) FAIL() << "real-table tests need ../shared/fixtures/ct, which is missing: " << real_tables_dir();
    GTEST_SKIP() << "real-table tests skipped: ../shared/fixtures/ct not found";
}

// Read in binary mode so the table's CRLF line ends reach the parser unchanged. A missing file
// adds a non-fatal failure and returns an empty string, which imports with no items, so find_item
// then finds nothing and the caller's assertion stops the test.
std::string read_fixture(const std::string& name) {
    const std::filesystem::path path = real_tables_dir() / name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "missing fixture table " << path;
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The first item whose name matches exactly, or nullptr if there is none.
const CheatItem* find_item(const TrainerManifest& manifest, const std::string& name) {
    for (const CheatItem& item : manifest.cheats) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

// Runs once for each fixture file name in INSTANTIATE_TEST_SUITE_P, skipping or failing in SetUp
// like RealTables.
class RealTable : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { require_real_tables(); }
};

class RealTables : public ::testing::Test {
protected:
    void SetUp() override { require_real_tables(); }
};

// For each real table: the import succeeds with at least one item, no name is empty or still
// wrapped in quotes, and an item with a patch also has a pattern.
TEST_P(RealTable, ImportsWithUnquotedNames) {
    const std::string xml = read_fixture(GetParam());
    ASSERT_FALSE(xml.empty());
    // The fixture name is passed as the file name, so the manifest's identity comes from it.
    const Result<TrainerManifest> result = parse_ce_table(xml, GetParam());
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_FALSE(result->cheats.empty());
    for (const CheatItem& item : result->cheats) {
        SCOPED_TRACE(item.id);
        EXPECT_FALSE(item.name.empty());
        EXPECT_FALSE(item.name.front() == '"' && item.name.back() == '"');
        // A patch is only ever sized from a pattern.
        if (item.patch_enable) {
            EXPECT_TRUE(item.aob);
        }
    }
}

// Every name here must be present in the fixture directory; one that is not fails through
// read_fixture and the empty-text assertion.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealTable,
                         ::testing::Values("06_sonic2app.CT", "16_zombies_retreat_beta_0_14_4_en.CT", "20_valfaris.ct",
                                           "21_weapon_shop_fantasy.ct", "27_qfg1.CT", "30_far_cry_3.ct"));

// An aob_start of nullopt means the item must have no pattern; otherwise only the start of the aob
// is compared, since the whole pattern can be long.
struct SpotCheck {
    const char* file;
    const char* item;
    std::optional<std::string> aob_start;
    std::optional<std::string> patch_enable;
};

// Every Auto Assembler entry of the real tables that scans for a pattern: none of them writes
// plain bytes within its pattern, so none may patch.
TEST_F(RealTables, ScriptPatchesAreWhatTheTablesWriteAtTheirPatterns) {
    const SpotCheck cases[] = {
        // Jumps from the pattern's symbol (or from an offset into it) to injected code.
        {"16_zombies_retreat_beta_0_14_4_en.CT",
         "All kinds of ammo x99 & medicinal herb x99 (fire your guns or use herbs to activate)", "03 D1 FF 3B",
         std::nullopt},
        {"16_zombies_retreat_beta_0_14_4_en.CT", "All items x90 (it is not recommended to use)", "8B 44 B8 07 8B 4D DC",
         std::nullopt},
        {"16_zombies_retreat_beta_0_14_4_en.CT", "Held items x90", "8B 44 B8 07 8B 4D DC", std::nullopt},
        {"20_valfaris.ct", "#1 无限生命值", "55 8B EC 56 83 EC 04 8B 75 08 8B 86 C8", std::nullopt},
        {"20_valfaris.ct", "#2 无限能量值", "55 8B EC 56 83 EC 04 8B 75 08 8B 86 18", std::nullopt},
        {"20_valfaris.ct", "#3 敌人不能移动 (有问题，不要用)", "55 8B EC 53 57 56 81 EC EC 01", std::nullopt},
        {"20_valfaris.ct", "#4 无限复活点数", "55 8B EC 56 83 EC 04 8B 75 08 8B 86 80", std::nullopt},
        {"20_valfaris.ct", "#6 通过能量值寄存器注入找人物指针，多项功能", "55 8B EC 53 57 8B 5D 08", std::nullopt},
        {"21_weapon_shop_fantasy.ct", "#1 获得金钱地址", "55 8B EC 57 83 EC 14", std::nullopt},
        {"21_weapon_shop_fantasy.ct", "#2 员工miss，敌方秒杀", "55 8B EC 57 83 EC 24", std::nullopt},
        {"21_weapon_shop_fantasy.ct", "#3 员工miss，敌方秒杀", "55 8B EC 57 56 83 EC 60", std::nullopt},
        {"21_weapon_shop_fantasy.ct", "#4 获得素材地址", "55 8B EC 57 81 EC 34 01", std::nullopt},
        // "nop 5" at +D0, beyond the pattern's 173 bytes (and past its wildcards).
        {"20_valfaris.ct", "#5 无限升级材料", "55 8B EC 53 57 56 81 EC 9C", std::nullopt},
        // Scripts that write at fixed addresses, or run Lua, have no pattern and patch nothing.
        {"30_far_cry_3.ct", "传送人物到标记点（Ctrl+F12）", std::nullopt, std::nullopt},
        {"27_qfg1.CT", "Find and set symbols", std::nullopt, std::nullopt},
    };
    for (const SpotCheck& c : cases) {
        SCOPED_TRACE(c.item);
        // Each case reads and imports its table again.
        const Result<TrainerManifest> result = parse_ce_table(read_fixture(c.file), c.file);
        ASSERT_TRUE(result.ok()) << result.error();
        const CheatItem* item = find_item(*result, c.item);
        ASSERT_NE(item, nullptr);
        // The presence of a pattern must match before its start is compared.
        EXPECT_EQ(item->aob.has_value(), c.aob_start.has_value());
        if (item->aob && c.aob_start) {
            EXPECT_THAT(*item->aob, StartsWith(*c.aob_start));
        }
        // Every case expects no enable patch.
        EXPECT_EQ(item->patch_enable, c.patch_enable);
    }
}

// Texts that appear only as Hotkey descriptions must not become items, while "Action", expected as
// an item name in the first table, shows that its entries are still read.
TEST_F(RealTables, HotkeyDescriptionsAreNoNames) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"06_sonic2app.CT", {"Enable noclip", "Ouch!"}},
        {"30_far_cry_3.ct", {"传送"}},
    };
    for (const auto& [file, hotkey_texts] : cases) {
        SCOPED_TRACE(file);
        const Result<TrainerManifest> result = parse_ce_table(read_fixture(file), file);
        ASSERT_TRUE(result.ok()) << result.error();
        for (const std::string& text : hotkey_texts) EXPECT_EQ(find_item(*result, text), nullptr) << text;
    }
    const Result<TrainerManifest> sonic = parse_ce_table(read_fixture("06_sonic2app.CT"), "06_sonic2app.CT");
    ASSERT_TRUE(sonic.ok());
    EXPECT_NE(find_item(*sonic, "Action"), nullptr);
    // The leading digits of the file name stay in the id, and the underscore becomes a space in
    // the title.
    EXPECT_EQ(sonic->id, "imported_06_sonic2app");
    EXPECT_EQ(sonic->title, "06 sonic2app");
}

} // namespace
} // namespace pv::import
