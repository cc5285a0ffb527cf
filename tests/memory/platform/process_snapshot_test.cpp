/*
 * Checks two helpers of the process snapshot on literal input: process_list, which filters and
 * orders snapshot entries, and utf8_from_utf16, which turns UTF-16 names into UTF-8. Each test
 * walks a table of named rows and tags every failed expectation with the row's name, so one run
 * reports every failing row.
 */
#include "memory/platform/process_snapshot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pv::memory::snapshot {
namespace {

// One table row: entries in the order a snapshot yields them, each built as pid, name, working set
// in MiB.
struct ListCase {
    const char* name;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> pids; // the listed pids, in order
};

TEST(ProcessSnapshot, ListsOrdinaryProcessesLargestFirst) {
    // The order is by working set, largest first, and stable: in the fourth row the three
    // processes at 12 MiB keep input order 300, 100, 400 behind 200 at 99 MiB. In the first row
    // only pid 8 is listed, since pids 0, 4 and 3 are all dropped.
    const ListCase cases[] = {
        {"the idle and system processes are left out",
         {{0, "[System Process]", 0}, {4, "System", 9}, {8, "smss.exe", 1}, {3, "odd.exe", 2}},
         {8}},
        {"an empty name is left out, even with the largest working set",
         {{100, "", 900}, {104, "game.exe", 300}},
         {104}},
        {"largest working set first",
         {{100, "a.exe", 5}, {104, "b.exe", 700}, {108, "c.exe", 40}},
         {104, 108, 100}},
        {"equal working sets keep the snapshot's order",
         {{300, "x.exe", 12}, {200, "y.exe", 99}, {100, "z.exe", 12}, {400, "w.exe", 12}},
         {200, 300, 100, 400}},
        {"processes that could not be opened (0 MiB) sort last in snapshot order",
         {{52, "denied1.exe", 0}, {56, "small.exe", 1}, {48, "denied2.exe", 0}},
         {56, 52, 48}},
        {"an empty snapshot", {}, {}},
    };
    for (const auto& c : cases) {
        const auto listed = process_list(c.entries);
        std::vector<std::uint32_t> pids;
        for (const auto& process : listed) {
            pids.push_back(process.pid);
            // Every listed process must trace back to an input entry by pid, with name, title and
            // size copied from that entry.
            const auto entry = std::find_if(c.entries.begin(), c.entries.end(),
                                            [&](const Entry& e) { return e.pid == process.pid; });
            ASSERT_NE(entry, c.entries.end()) << c.name;
            EXPECT_EQ(process.name, entry->name) << c.name;
            EXPECT_EQ(process.title, entry->name) << c.name;
            EXPECT_EQ(process.memory_mb, entry->memory_mb) << c.name;
        }
        EXPECT_EQ(pids, c.pids) << c.name;
    }
}

TEST(ProcessSnapshot, DecodesUtf16NamesReplacingUnpairedSurrogates) {
    const struct {
        const char* name;
        std::u16string units;
        std::string text;
    } cases[] = {
        {"ascii", u"game.exe", "game.exe"},
        {"two- and three-byte forms", u"J\u00e9u\u4e2d.exe", "J\xC3\xA9u\xE4\xB8\xAD.exe"},
        {"a surrogate pair", u"\U0001F3AE.exe", "\xF0\x9F\x8E\xAE.exe"},
        {"a high surrogate at the end", std::u16string(u"a") + char16_t{0xD83C}, "a\xEF\xBF\xBD"},
        {"a high surrogate before a plain unit", std::u16string{char16_t{0xD83C}, u'b'}, "\xEF\xBF\xBD" "b"},
        {"a lone low surrogate", std::u16string{u'a', char16_t{0xDF8E}, u'b'}, "a\xEF\xBF\xBD" "b"},
        {"two highs, then a low: the second pairs",
         std::u16string{char16_t{0xD83C}, char16_t{0xD83C}, char16_t{0xDFAE}}, "\xEF\xBF\xBD\xF0\x9F\x8E\xAE"},
        {"the highest code point", std::u16string{char16_t{0xDBFF}, char16_t{0xDFFF}}, "\xF4\x8F\xBF\xBF"},
        {"empty", u"", ""},
    };
    // Each unpaired surrogate becomes one replacement and decoding resumes at the next unit, so in
    // the two-highs row the first high is replaced and the second still pairs with the low after
    // it.
    for (const auto& c : cases) EXPECT_EQ(utf8_from_utf16(c.units), c.text) << c.name;
}

} // namespace
} // namespace pv::memory::snapshot
