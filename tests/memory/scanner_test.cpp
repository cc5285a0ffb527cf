/*
 * Tests the scanner's entry points: first_scan, next_scan, wizard_first_scan and wizard_next_scan.
 * They run against FakeProcess, an in-memory process whose regions, protections, unreadable bytes
 * and untouched pages each test sets up, and against a live TargetProcess child read through
 * system_process_access. Every answer passes through hits_of, which checks what any match must
 * hold and then reduces it to address and value pairs for comparison. The fake tests pin down the
 * matching rules, window and read-piece boundaries, the 10,000-match cap with full counts,
 * condition words and error texts. The target tests check the same behaviour on real memory,
 * including that scanning never-written memory does not make it resident.
 */
#include "memory/scanner.hpp"

#include "memory/fake_process.hpp"
#include "memory/forwarding_access.hpp"
#include "memory/memory_use.hpp"
#include "memory/target_process.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <oneapi/tbb/global_control.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>

namespace pv::memory {
namespace {

using records::DataType;
using records::MemoryMatch;
using records::ScanResult;
using testing::FakeProcess;
using testing::TargetOptions;
using testing::TargetProcess;

// Fake regions are placed at or relative to this address.
constexpr std::uint64_t base = 0x10000;
constexpr std::uint64_t mib = 1024 * 1024;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// A match reduced to its address and current value, the two parts the tests compare.
struct Hit {
    std::uint64_t address;
    double value;
    bool operator==(const Hit&) const = default;
};

// Prints the address in hex so that failure messages show addresses as the tests write them.
void PrintTo(const Hit& hit, std::ostream* os) { *os << std::hex << "{0x" << hit.address << ", " << hit.value << "}"; }

// The hits of an answer, after checking what every answer must hold: the type of each match
// and prev_value equal to current_value.
std::vector<Hit> hits_of(const std::vector<MemoryMatch>& matches, std::optional<DataType> type = std::nullopt) {
    std::vector<Hit> out;
    for (const MemoryMatch& m : matches) {
        if (type) {
            EXPECT_EQ(m.data_type, *type) << std::hex << m.address;
        }
        // NaN is accepted on both sides, because NaN never equals itself.
        EXPECT_TRUE(m.prev_value == m.current_value || (std::isnan(m.prev_value) && std::isnan(m.current_value)));
        out.push_back({m.address, m.current_value});
    }
    return out;
}

// One first-scan case: how to fill the fake, what to scan for, and the hits expected in ascending
// address order.
struct FirstScanCase {
    std::string name;
    std::function<void(FakeProcess&)> fill;
    DataType type;
    double target;
    std::vector<Hit> expected;
};

void PrintTo(const FirstScanCase& c, std::ostream* os) { *os << c.name; }

// One writable region at `base` of `size` bytes holding the given values.
template <typename T>
std::function<void(FakeProcess&)> region_with(std::uint64_t size, std::vector<std::pair<std::uint64_t, T>> values) {
    // The values are captured by copy because the returned function runs later, after this call's
    // arguments are gone.
    return [=](FakeProcess& fake) {
        fake.add_region(base, size);
        for (const auto& [offset, value] : values) fake.poke(base + offset, value);
    };
}

class FirstScanFinds : public ::testing::TestWithParam<FirstScanCase> {};

TEST_P(FirstScanFinds, ExactlyTheMatchingPositions) {
    const FirstScanCase& c = GetParam();
    FakeProcess fake;
    c.fill(fake);
    // Every case here must succeed. Each case expects fewer than 10,000 hits, so the kept list and
    // the count must both equal the expected hits.
    const ScanResult result = first_scan(fake, fake.pid(), c.target, c.type).value();
    EXPECT_EQ(hits_of(result.matches, c.type), c.expected);
    EXPECT_EQ(result.match_count, c.expected.size());
}

// 2^53 + 1 is the first int64 a double cannot hold, and it converts to 2^53. The scan therefore
// reports it with the value 2^53, while 2^53 + 2 stays distinct.
constexpr std::int64_t two_53 = std::int64_t{1} << 53;

INSTANTIATE_TEST_SUITE_P(
    Scanner, FirstScanFinds,
    ::testing::Values(
        FirstScanCase{"int32_only_at_multiples_of_four",
                      region_with<std::int32_t>(64, {{0, 100}, {6, 100}, {12, 100}}), DataType::Int32, 100,
                      {{base, 100}, {base + 12, 100}}},
        FirstScanCase{"int64_at_offset_4", region_with<std::int64_t>(32, {{4, 7}}), DataType::Int64, 7,
                      {{base + 4, 7}}},
        FirstScanCase{"byte_200", region_with<std::uint8_t>(16, {{3, 0xC8}}), DataType::Byte, 200,
                      {{base + 3, 200}}},
        FirstScanCase{"byte_minus_56_is_never_a_byte", region_with<std::uint8_t>(16, {{3, 0xC8}}), DataType::Byte,
                      -56, {}},
        FirstScanCase{"int32_99_5_rounds_to_100",
                      region_with<std::int32_t>(16, {{0, 99}, {4, 100}, {8, -100}, {12, 101}}), DataType::Int32,
                      99.5, {{base + 4, 100}}},
        FirstScanCase{"int32_minus_99_5_rounds_to_minus_100",
                      region_with<std::int32_t>(16, {{0, 99}, {4, 100}, {8, -100}, {12, -99}}), DataType::Int32,
                      -99.5, {{base + 8, -100}}},
        FirstScanCase{"int32_99_4_rounds_to_99", region_with<std::int32_t>(16, {{0, 99}, {4, 100}, {8, -100}}),
                      DataType::Int32, 99.4, {{base, 99}}},
        FirstScanCase{"int32_out_of_range_target", region_with<std::int32_t>(16, {{0, -1}}), DataType::Int32,
                      4294967295.0, {}},
        FirstScanCase{"int16_at_multiples_of_two", region_with<std::int16_t>(16, {{2, -2}, {7, -2}}),
                      DataType::Int16, -2, {{base + 2, -2}}},
        FirstScanCase{"float_within_32_bit_tolerance",
                      region_with<float>(32, {{0, 100.009995f}, {4, 99.990005f}, {8, 100.01f}, {12, 99.99f},
                                              {16, 1.0f}}),
                      DataType::Float, 100,
                      {{base, static_cast<double>(100.009995f)}, {base + 4, static_cast<double>(99.990005f)}}},
        FirstScanCase{"float_carried_widened", region_with<float>(8, {{4, 0.1f}}), DataType::Float, 0.1,
                      {{base + 4, 0.10000000149011612}}},
        FirstScanCase{"double_within_tolerance", region_with<double>(32, {{0, 1.00009}, {8, 1.00011}, {16, 0.99991}}),
                      DataType::Double, 1, {{base, 1.00009}, {base + 16, 0.99991}}},
        FirstScanCase{"double_at_offset_4", region_with<double>(16, {{4, 2.5}}), DataType::Double, 2.5,
                      {{base + 4, 2.5}}},
        FirstScanCase{"int64_beyond_2_53_matches_what_converts_to_the_target",
                      region_with<std::int64_t>(24, {{0, two_53}, {8, two_53 + 1}, {16, two_53 + 2}}),
                      DataType::Int64, static_cast<double>(two_53),
                      {{base, 9007199254740992.0}, {base + 8, 9007199254740992.0}}},
        FirstScanCase{"int64_largest_value_is_2_63",
                      region_with<std::int64_t>(16, {{0, std::numeric_limits<std::int64_t>::max()}}),
                      DataType::Int64, 9223372036854775808.0, {{base, 9223372036854775808.0}}},
        FirstScanCase{"float_nan_and_infinity_never_match_nan",
                      region_with<float>(12, {{0, nan_f}, {4, inf_f}, {8, -inf_f}}), DataType::Float, nan, {}},
        FirstScanCase{"float_infinity_never_matches_infinity",
                      region_with<float>(12, {{0, nan_f}, {4, inf_f}, {8, -inf_f}}), DataType::Float, inf, {}},
        FirstScanCase{"float_infinity_never_matches_the_largest_float",
                      region_with<float>(12, {{0, nan_f}, {4, inf_f}, {8, -inf_f}}), DataType::Float, 3.4e38, {}},
        FirstScanCase{"double_nan_and_infinity_never_match",
                      region_with<double>(24, {{0, nan}, {8, inf}, {16, -inf}}), DataType::Double, inf, {}},
        FirstScanCase{"int32_region_shorter_than_the_width", region_with<std::uint8_t>(3, {{0, 100}}),
                      DataType::Int32, 100, {}},
        FirstScanCase{"int32_region_of_exactly_the_width", region_with<std::int32_t>(4, {{0, 100}}),
                      DataType::Int32, 100, {{base, 100}}},
        FirstScanCase{"int64_region_of_seven_bytes", region_with<std::uint8_t>(7, {{0, 7}}), DataType::Int64, 7, {}},
        FirstScanCase{"int64_tail_shorter_than_the_width", region_with<std::int32_t>(12, {{0, 7}, {8, 7}}),
                      DataType::Int64, 7, {{base, 7}}},
        FirstScanCase{"values_straddling_1_mib_windows",
                      region_with<std::int64_t>(3 * mib, {{mib - 16, 5}, {mib - 4, 5}, {mib + 8, 5}, {2 * mib - 4, 5}}),
                      DataType::Int64, 5,
                      {{base + mib - 16, 5}, {base + mib - 4, 5}, {base + mib + 8, 5}, {base + 2 * mib - 4, 5}}},
        FirstScanCase{"double_straddling_a_window", region_with<double>(2 * mib, {{mib - 4, -3.25}}),
                      DataType::Double, -3.25, {{base + mib - 4, -3.25}}},
        FirstScanCase{"only_writable_regions_are_scanned",
                      [](FakeProcess& fake) {
                          // Only the last two of these protections are writable, so the 9s in the
                          // read-only and execute-read regions must not be reported.
                          fake.add_region(base, 16, protection::read_only);
                          fake.add_region(base + 0x1000, 16, protection::execute_read);
                          fake.add_region(base + 0x2000, 16, protection::write_copy);
                          fake.add_region(base + 0x3000, 16, protection::execute_read_write);
                          for (std::uint64_t r = 0; r < 4; ++r) fake.poke<std::int32_t>(base + r * 0x1000 + 8, 9);
                      },
                      DataType::Int32, 9, {{base + 0x2008, 9}, {base + 0x3008, 9}}},
        FirstScanCase{"a_read_stops_at_its_first_failed_piece",
                      [](FakeProcess& fake) {
                          fake.add_region(base, 3 * mib);
                          fake.add_region(base + 4 * mib, 4096);
                          // Of these six 3s, only those at 100, at 1 MiB + 100 and at 4 MiB + 8 in
                          // the separate region are expected. The one at 1 MiB + read_piece_size -
                          // 4 runs into the failing piece, and the next one lies inside it. The
                          // one at 2 MiB + 100 is not expected either, although it lies in a later
                          // window.
                          for (std::uint64_t at : {std::uint64_t{100}, mib + 100, mib + read_piece_size - 4,
                                                   mib + read_piece_size + 8, 2 * mib + 100, 4 * mib + 8})
                              fake.poke<std::int64_t>(base + at, 3);
                          // One unreadable byte inside the piece that starts read_piece_size bytes
                          // into the window at 1 MiB.
                          fake.make_unreadable(base + mib + read_piece_size + 10, 1);
                      },
                      DataType::Int64, 3, {{base + 100, 3}, {base + mib + 100, 3}, {base + 4 * mib + 8, 3}}},
        FirstScanCase{"a_value_cannot_straddle_into_a_window_that_fails",
                      [](FakeProcess& fake) {
                          fake.add_region(base, 2 * mib);
                          // This 3 ends before the window edge and is found. The next one needs
                          // four bytes from the following window, and that window fails because of
                          // the unreadable byte at 1 MiB + 10.
                          fake.poke<std::int64_t>(base + mib - 12, 3);
                          fake.poke<std::int64_t>(base + mib - 4, 3);
                          fake.make_unreadable(base + mib + 10, 1);
                      },
                      DataType::Int64, 3, {{base + mib - 12, 3}}},
        FirstScanCase{"an_unreadable_region_is_skipped",
                      [](FakeProcess& fake) {
                          fake.add_region(base, 4096);
                          fake.add_region(base + 0x2000, 4096);
                          fake.poke<std::int32_t>(base + 16, 8);
                          fake.poke<std::int32_t>(base + 0x2010, 8);
                          // With its first byte unreadable, the whole first region is skipped, so
                          // its 8 at offset 16 is missing while the second region's 8 is still
                          // found.
                          fake.make_unreadable(base, 1);
                      },
                      DataType::Int32, 8, {{base + 0x2010, 8}}}),
    [](const auto& test) { return test.param.name; });

TEST(Scanner, FirstScanCountsEveryListedRegion) {
    FakeProcess fake;
    fake.add_region(base, 0x3000, protection::read_only);
    fake.add_region(base + 0x4000, 0x1000, protection::execute_read);
    fake.add_region(base + 0x8000, 0x2000, protection::read_write);
    fake.add_region(base + 0xC000, 0x1000, protection::no_access); // not listed
    const ScanResult result = first_scan(fake, fake.pid(), 0, DataType::Int32).value();
    // Every listed region counts toward the scanned bytes, writable or not: 0x3000 + 0x1000 +
    // 0x2000 = 0x6000. Only the 0x2000 writable bytes give zero Int32 hits, which is 2,048 of
    // them.
    EXPECT_EQ(result.total_scanned_bytes, 0x6000u);
    EXPECT_EQ(result.match_count, 0x2000u / 4);
    // A Byte target of -1 can match nothing, yet the listed bytes are still counted.
    const ScanResult impossible = first_scan(fake, fake.pid(), -1, DataType::Byte).value();
    EXPECT_EQ(impossible.total_scanned_bytes, 0x6000u);
    EXPECT_EQ(impossible.match_count, 0u);
}

TEST(Scanner, AProcessThatCannotBeReadGivesZeroCounts) {
    FakeProcess fake;
    fake.add_region(base, 0x1000);
    // Reading a pid other than the fake's own, or the fake's own pid after it has exited, succeeds
    // with empty counts rather than failing.
    for (bool exited : {false, true}) {
        fake.set_exited(exited);
        const ScanResult result = first_scan(fake, exited ? fake.pid() : fake.pid() + 1, 0, DataType::Int32).value();
        EXPECT_TRUE(result.matches.empty());
        EXPECT_EQ(result.total_scanned_bytes, 0u);
        EXPECT_EQ(result.match_count, 0u);
    }
}

TEST(Scanner, AProcessThatMayNotBeReadAnswersTheSystemsReason) {
    FakeProcess fake;
    fake.add_region(base, 0x1000);
    fake.poke<std::int32_t>(base, 5);
    fake.deny_access("Operation not permitted");
    const std::string text = "Cannot read the memory of process 4242: Operation not permitted";
    // The denial is reported as an error carrying the system's reason, even for a target such as
    // Byte -1 that could match nothing.
    for (const auto& [target, type] : {std::pair{5.0, DataType::Int32}, {-1.0, DataType::Byte}}) {
        const auto result = first_scan(fake, fake.pid(), target, type);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), text);
    }
    const auto wizard = wizard_first_scan(fake, fake.pid(), 5);
    ASSERT_FALSE(wizard.ok());
    EXPECT_EQ(wizard.error(), text);
    // A process that is gone keeps the empty answer.
    fake.set_exited(true);
    const auto gone = first_scan(fake, fake.pid(), 5, DataType::Int32);
    ASSERT_TRUE(gone.ok());
    EXPECT_EQ(gone->match_count, 0u);
    EXPECT_EQ(gone->total_scanned_bytes, 0u);
    EXPECT_TRUE(wizard_first_scan(fake, fake.pid(), 5).value().empty());
}

// Demand-zero memory of which only some pages were ever written. Page numbers count 4 KiB from
// `base`; windows are 1 MiB (256 pages).
constexpr std::uint64_t page = untouched_page_size;

// One layout of demand-zero memory for the parameterized untouched-page test.
struct UntouchedLayout {
    std::string name;
    std::function<void(FakeProcess&)> fill;
    bool a_written_page_fails = false; // its window is then read whole, untouched pages too
};

void PrintTo(const UntouchedLayout& c, std::ostream* os) { *os << c.name; }

// 3 MiB + 2 pages, all untouched but for the pages that these values are written into: page 1
// holds three 7s, page 5 ends in an 8-byte 5 whose high half lies in the untouched page 6, page
// 8 starts with a 1 that makes the 8 bytes from the end of page 7 read as 2^32, page 255 (the
// last of the first window) ends in a 9 that runs into the untouched page 256, page 300 holds a
// 7, a float 3.5 and a byte 200, and the last page ends in a 7. Ten 4-byte words are not zero.
void sparse_region(FakeProcess& fake) {
    const std::uint64_t size = 3 * mib + 2 * page;
    fake.add_region(base, size);
    fake.mark_untouched(base, size);
    // size - 4 is the last word of page 769, the region's last page (3 MiB + 2 pages is 770
    // pages).
    for (std::uint64_t at : {page + 8, page + 12, page + 100, 300 * page + 64, size - 4})
        fake.poke<std::int32_t>(base + at, 7);
    fake.poke<std::int32_t>(base + 6 * page - 4, 5);
    fake.poke<std::int32_t>(base + 8 * page, 1);
    fake.poke<std::int32_t>(base + 256 * page - 4, 9);
    fake.poke<float>(base + 300 * page + 128, 3.5f);
    // The float and the byte give the Float 3.5 and Byte 200 scans one hit each. The byte sits in
    // the word at offset 4 of page 300, which is one of the ten non-zero words.
    fake.poke<std::uint8_t>(base + 300 * page + 7, 200);
}

class UntouchedPages : public ::testing::TestWithParam<UntouchedLayout> {};

// Every scan gives what a plain read of the same memory gives, without reading a page that was
// never written.
TEST_P(UntouchedPages, ScansGiveThePlainReadsAnswerWithoutReadingThem) {
    // Every scan must find at least one hit in every layout, so the two answers are never both
    // empty. Float 0.005 matches the zeros because 0 is within 0.01 of 0.005f. The Int64 targets
    // 5, 9 and 2^32 hit the values that run into or out of untouched pages.
    const struct {
        DataType type;
        double target;
    } scans[] = {
        {DataType::Int32, 7},  {DataType::Int32, 0},           {DataType::Int64, 5},
        {DataType::Int64, 9},  {DataType::Int64, 4294967296.0}, {DataType::Int64, 0},
        {DataType::Double, 0}, {DataType::Float, 0.005},       {DataType::Float, 3.5},
        {DataType::Int16, 0},  {DataType::Byte, 0},            {DataType::Byte, 200},
    };
    FakeProcess fake;
    GetParam().fill(fake);
    for (const auto& scan : scans) {
        SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(scan.type) << ", target " << scan.target);
        // With untouched pages unknown, the scanner reads them like any other page, which gives
        // the reference answer. The read counter is sampled only around the second scan.
        fake.set_untouched_known(false);
        const ScanResult plain = first_scan(fake, fake.pid(), scan.target, scan.type).value();
        fake.set_untouched_known(true);
        const std::size_t reads_before = fake.untouched_page_reads();
        const ScanResult sparse = first_scan(fake, fake.pid(), scan.target, scan.type).value();
        if (!GetParam().a_written_page_fails) {
            EXPECT_EQ(fake.untouched_page_reads(), reads_before);
        }
        EXPECT_GT(plain.match_count, 0u);
        EXPECT_EQ(sparse.match_count, plain.match_count);
        EXPECT_EQ(sparse.total_scanned_bytes, plain.total_scanned_bytes);
        EXPECT_EQ(hits_of(sparse.matches, scan.type), hits_of(plain.matches, scan.type));
    }
}

// Besides the sparse region itself, the layouts put a written region below it, write only the last
// page after two untouched windows, and make one byte of a written page in the second window
// unreadable.
INSTANTIATE_TEST_SUITE_P(
    Scanner, UntouchedPages,
    ::testing::Values(
        UntouchedLayout{"sparse_region", sparse_region},
        UntouchedLayout{"after_a_written_region",
                        [](FakeProcess& fake) {
                            fake.add_region(base - 0x4000, 0x1000);
                            fake.poke<std::int32_t>(base - 0x4000, 7);
                            sparse_region(fake);
                        }},
        UntouchedLayout{"written_only_at_the_end",
                        [](FakeProcess& fake) {
                            fake.add_region(base, 2 * mib + page);
                            fake.mark_untouched(base, 2 * mib + page);
                            fake.poke<std::int32_t>(base + 2 * mib, 5); // and 5 * 2^32 at 2 MiB - 4
                            fake.poke<std::int32_t>(base + 2 * mib + 8, 7);
                            fake.poke<std::int32_t>(base + 2 * mib + 16, 9);
                            // The Int64 at 2 MiB + 60 has a zero low half and a high half of 1,
                            // which gives the 2^32 hit.
                            fake.poke<std::int32_t>(base + 2 * mib + 64, 1);
                            fake.poke<float>(base + 2 * mib + 96, 3.5f);
                            fake.poke<std::uint8_t>(base + 2 * mib + 300, 200);
                        }},
        UntouchedLayout{"a_written_page_that_cannot_be_read",
                        [](FakeProcess& fake) {
                            sparse_region(fake);
                            // The 7 at offset 32 and the unreadable byte at offset 16 lie in the
                            // same page, so that written page cannot be read.
                            fake.poke<std::int32_t>(base + 400 * page + 32, 7);
                            fake.make_unreadable(base + 400 * page + 16, 1);
                        },
                        true}),
    [](const auto& test) { return test.param.name; });

TEST(Scanner, UntouchedPagesCountAsZerosInAddressOrder) {
    FakeProcess fake;
    sparse_region(fake);
    const ScanResult zero = first_scan(fake, fake.pid(), 0, DataType::Int32).value();
    // Of the (3 MiB + 8 KiB) / 4 words, only the ten non-zero ones are missing from the count.
    EXPECT_EQ(zero.match_count, (3 * mib + 2 * page) / 4 - 10);
    ASSERT_EQ(zero.matches.size(), 10'000u);
    // The first 10,000 zero words, plus the five non-zero words skipped among them, cover 40,020
    // bytes, which is less than ten pages. Only the non-zero words in pages 1, 5 and 8 therefore
    // fall inside.
    const std::uint64_t not_zero[] = {base + page + 8, base + page + 12, base + page + 100, base + 6 * page - 4,
                                      base + 8 * page};
    std::vector<std::uint64_t> expected;
    for (std::uint64_t at = base; expected.size() < 10'000; at += 4)
        if (std::find(std::begin(not_zero), std::end(not_zero), at) == std::end(not_zero)) expected.push_back(at);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(zero.matches[i].address, expected[i]) << i;
        ASSERT_EQ(zero.matches[i].current_value, 0.0) << i;
    }
    // The Int64 scans find the values that cross page edges. The 5 has its high half in the
    // untouched page 6, 2^32 comes from a zero low half at the end of page 7, and the 9 has its
    // high half in the first page of the second window.
    const ScanResult fives = first_scan(fake, fake.pid(), 5, DataType::Int64).value();
    EXPECT_EQ(hits_of(fives.matches), (std::vector<Hit>{{base + 6 * page - 4, 5}}));
    const ScanResult high = first_scan(fake, fake.pid(), 4294967296.0, DataType::Int64).value();
    EXPECT_EQ(hits_of(high.matches), (std::vector<Hit>{{base + 8 * page - 4, 4294967296.0}}));
    const ScanResult nines = first_scan(fake, fake.pid(), 9, DataType::Int64).value();
    EXPECT_EQ(hits_of(nines.matches), (std::vector<Hit>{{base + 256 * page - 4, 9}}));
    // None of these scans may have read an untouched page.
    EXPECT_EQ(fake.untouched_page_reads(), 0u);
}

// Hits spread over several regions and windows: 10,001 of them, the last in the last region.
void plant_10001(FakeProcess& fake) {
    fake.add_region(base, 3 * mib);
    fake.add_region(base + 4 * mib, 0x1000, protection::read_only);
    fake.add_region(base + 5 * mib, 2 * mib + 0x1000);
    std::vector<std::uint64_t> spots;
    // A spacing of 520 bytes keeps every 77 aligned to four while moving it across window edges at
    // changing offsets. The 6,000 spots end at 3,120,000 bytes, inside the 3 MiB region.
    for (std::uint64_t i = 0; i < 6000; ++i) spots.push_back(base + i * 520);
    fake.poke<std::int32_t>(base + 4 * mib + 64, 77); // read-only: not scanned
    // The 4,001 spots end at 2,080,000 bytes, inside the 2 MiB + 4 KiB region. The last of them is
    // the 10,001st hit.
    for (std::uint64_t i = 0; i < 4001; ++i) spots.push_back(base + 5 * mib + i * 520);
    for (std::uint64_t at : spots) fake.poke<std::int32_t>(at, 77);
}

TEST(Scanner, FirstScanKeepsTheLowestTenThousandAndCountsAll) {
    FakeProcess fake;
    plant_10001(fake);
    const ScanResult result = first_scan(fake, fake.pid(), 77, DataType::Int32).value();
    EXPECT_EQ(result.match_count, 10'001u);
    ASSERT_EQ(result.matches.size(), 10'000u);
    EXPECT_EQ(result.matches.front().address, base);
    // Index 5999 is the last hit of the first region and index 6000 the first of the third. The
    // 10,001st hit, at 5 MiB + 4000 * 520, is counted but not kept.
    EXPECT_EQ(result.matches[5999].address, base + 5999 * 520);
    EXPECT_EQ(result.matches[6000].address, base + 5 * mib);
    EXPECT_EQ(result.matches.back().address, base + 5 * mib + 3999 * 520);
    EXPECT_TRUE(std::is_sorted(result.matches.begin(), result.matches.end(),
                               [](const auto& a, const auto& b) { return a.address < b.address; }));
}

TEST(Scanner, DenseHitsAreCountedWhileOnlyTheFirstAreKept) {
    FakeProcess fake;
    fake.add_region(base, 8 * mib);
    fake.add_region(base + 9 * mib, mib + 4);
    const ScanResult result = first_scan(fake, fake.pid(), 0, DataType::Int32).value();
    // Both regions are all zeros, so every word is a hit: 8 MiB plus 1 MiB + 4 bytes gives (9 MiB
    // + 4) / 4 words. The kept hits are the first 10,000 words of the first region.
    EXPECT_EQ(result.match_count, (9 * mib + 4) / 4);
    ASSERT_EQ(result.matches.size(), 10'000u);
    for (std::size_t i = 0; i < result.matches.size(); ++i) ASSERT_EQ(result.matches[i].address, base + 4 * i);
}

TEST(Scanner, AnswersDoNotDependOnTheNumberOfWorkers) {
    FakeProcess fake;
    plant_10001(fake);
    std::vector<MemoryMatch> candidates;
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i)
        candidates.push_back({base + 4 * (random() % (3 * mib / 4)), 0, 0, DataType::Int32});
    auto run = [&] {
        return std::make_pair(first_scan(fake, fake.pid(), 77, DataType::Int32).value(),
                              next_scan(fake, fake.pid(), candidates, "unchanged", std::nullopt, std::nullopt));
    };
    const auto parallel = run();
    // global_control limits TBB to one thread until it goes out of scope, so the second run is
    // serial.
    tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
    const auto serial = run();
    EXPECT_EQ(hits_of(parallel.first.matches), hits_of(serial.first.matches));
    EXPECT_EQ(parallel.first.match_count, serial.first.match_count);
    EXPECT_EQ(hits_of(parallel.second.matches), hits_of(serial.second.matches));
    EXPECT_EQ(parallel.second.match_count, serial.second.match_count);
}

// val1 and val2 stay optional so the cases can check the defaults the scanner applies when they
// are absent.
struct NextScanCase {
    std::string name;
    std::string condition;
    std::optional<double> val1;
    std::optional<double> val2;
    std::vector<Hit> expected; // survivors, in candidate order
};

void PrintTo(const NextScanCase& c, std::ostream* os) { *os << c.name; }

// The candidates the next-scan cases recheck: each value now in memory, with the value an
// earlier scan saw.
struct Candidate {
    std::uint64_t address;
    DataType type;
    double before;
};
// A difference of 0.00005 stays within the change threshold and one of 0.0002 goes beyond it, so
// the Double and Byte pairs separate changed from unchanged. The NaN float meets no condition at
// all.
const std::vector<Candidate> candidates = {
    {base + 0x00, DataType::Int32, 12},   // now 10
    {base + 0x04, DataType::Int32, 15},   // now 15
    {base + 0x08, DataType::Int32, 18},   // now 20
    {base + 0x0C, DataType::Int32, 25},   // now 21
    {base + 0x10, DataType::Int32, 0},    // now 0
    {base + 0x14, DataType::Int32, 100},  // now 100
    {base + 0x18, DataType::Double, 1},   // now 1.00005: moved by 0.00005
    {base + 0x20, DataType::Double, 1},   // now 1.0002: moved by 0.0002
    {base + 0x28, DataType::Byte, 5.00005}, // now 5
    {base + 0x29, DataType::Byte, 5.0002},  // now 5
    {base + 0x2C, DataType::Float, 1},    // now NaN
    {base + 0x30, DataType::Float, 2},    // now 100.009995
    {base + 0x90000, DataType::Int32, 1}, // unreadable
};

// Every candidate but the last lies in this 4 KiB region. The last, at base + 0x90000, lies
// outside every region, so it cannot be read.
void fill_candidates(FakeProcess& fake) {
    fake.add_region(base, 0x1000);
    const std::int32_t ints[] = {10, 15, 20, 21, 0, 100};
    for (std::size_t i = 0; i < 6; ++i) fake.poke(base + 4 * i, ints[i]);
    fake.poke(base + 0x18, 1.00005);
    fake.poke(base + 0x20, 1.0002);
    fake.poke<std::uint8_t>(base + 0x28, 5);
    fake.poke<std::uint8_t>(base + 0x29, 5);
    fake.poke(base + 0x2C, nan_f);
    fake.poke(base + 0x30, 100.009995f);
}

// Each candidate becomes a match whose previous and current values are both its earlier value.
std::vector<MemoryMatch> candidate_matches() {
    std::vector<MemoryMatch> out;
    for (const Candidate& c : candidates) out.push_back({c.address, c.before, c.before, c.type});
    return out;
}

// The float 100.009995f as a double, which is how a kept Float reports its value.
constexpr double float_100 = static_cast<double>(100.009995f);

class NextScanKeeps : public ::testing::TestWithParam<NextScanCase> {};

TEST_P(NextScanKeeps, TheCandidatesThatMeetTheCondition) {
    const NextScanCase& c = GetParam();
    FakeProcess fake;
    fill_candidates(fake);
    const auto current = candidate_matches();
    const ScanResult result = next_scan(fake, fake.pid(), current, c.condition, c.val1, c.val2);
    EXPECT_EQ(hits_of(result.matches), c.expected);
    EXPECT_EQ(result.match_count, c.expected.size());
    // A next scan rereads only the candidates, so it counts no scanned bytes.
    EXPECT_EQ(result.total_scanned_bytes, 0u);
    for (const MemoryMatch& kept : result.matches) {
        const auto from = std::find_if(current.begin(), current.end(),
                                       [&](const MemoryMatch& m) { return m.address == kept.address; });
        ASSERT_NE(from, current.end());
        EXPECT_EQ(kept.data_type, from->data_type);
    }
}

// Condition words match without regard to ASCII case, and any other text falls back to exact.
// Between keeps both bounds and defaults val1 to 0 and val2 to 100. Increased and decreased
// compare strictly with no threshold (1 to 1.00005 counts as increased) and ignore both values.
// Exact defaults to 0, ignores val2, rounds its target for integer types (4.5 finds the bytes
// holding 5), and uses the Float tolerance for the float at 0x30. The non-ASCII first letter keeps
// the last word from being a condition, so it acts as exact 15.
INSTANTIATE_TEST_SUITE_P(
    Scanner, NextScanKeeps,
    ::testing::Values(
        NextScanCase{"between_is_inclusive", "between", 10, 20, {{base, 10}, {base + 4, 15}, {base + 8, 20}}},
        NextScanCase{"between_defaults_its_upper_bound_to_100", "Between", 20, std::nullopt,
                     {{base + 8, 20}, {base + 0xC, 21}, {base + 0x14, 100}}},
        NextScanCase{"between_with_its_bounds_reversed_keeps_nothing", "BETWEEN", 30, 20, {}},
        NextScanCase{"between_defaults_to_0_and_100", "between", std::nullopt, std::nullopt,
                     {{base, 10}, {base + 4, 15}, {base + 8, 20}, {base + 0xC, 21}, {base + 0x10, 0},
                      {base + 0x14, 100}, {base + 0x18, 1.00005}, {base + 0x20, 1.0002}, {base + 0x28, 5},
                      {base + 0x29, 5}}},
        NextScanCase{"changed_needs_more_than_the_threshold", "changed", std::nullopt, std::nullopt,
                     {{base, 10}, {base + 8, 20}, {base + 0xC, 21}, {base + 0x20, 1.0002}, {base + 0x29, 5},
                      {base + 0x30, float_100}}},
        NextScanCase{"unchanged_allows_the_threshold", "UNCHANGED", std::nullopt, std::nullopt,
                     {{base + 4, 15}, {base + 0x10, 0}, {base + 0x14, 100}, {base + 0x18, 1.00005},
                      {base + 0x28, 5}}},
        NextScanCase{"increased", "Increased", 999, 999,
                     {{base + 8, 20}, {base + 0x18, 1.00005}, {base + 0x20, 1.0002}, {base + 0x30, float_100}}},
        NextScanCase{"decreased", "decreased", std::nullopt, std::nullopt,
                     {{base, 10}, {base + 0xC, 21}, {base + 0x28, 5}, {base + 0x29, 5}}},
        NextScanCase{"exact_in_capitals_defaults_to_0", "EXACT", std::nullopt, std::nullopt, {{base + 0x10, 0}}},
        NextScanCase{"an_unknown_word_is_exact", "equal", std::nullopt, std::nullopt, {{base + 0x10, 0}}},
        NextScanCase{"the_empty_text_is_exact", "", std::nullopt, std::nullopt, {{base + 0x10, 0}}},
        NextScanCase{"exact_uses_each_type_s_test", "exact", 100, 7, {{base + 0x14, 100}, {base + 0x30, float_100}}},
        NextScanCase{"exact_rounds_integer_targets", "exact", 4.5, std::nullopt, {{base + 0x28, 5}, {base + 0x29, 5}}},
        NextScanCase{"a_dotted_capital_i_is_no_condition_word", "\xC4\xB0NCREASED", 15, std::nullopt,
                     {{base + 4, 15}}}),
    [](const auto& test) { return test.param.name; });

TEST(Scanner, NextScanRereadsEachCandidateWithItsOwnType) {
    FakeProcess fake;
    fake.add_region(base, 0x100);
    fake.poke<std::int64_t>(base, (std::int64_t{1} << 32) + 100); // low half 100
    fake.poke<float>(base + 8, 100.0f);
    fake.poke<std::int64_t>(base + 16, 100);
    const std::vector<MemoryMatch> mixed = {{base, 0, 0, DataType::Int32},      {base, 0, 0, DataType::Int64},
                                            {base + 8, 0, 0, DataType::Float},  {base + 8, 0, 0, DataType::Int32},
                                            {base + 16, 0, 0, DataType::Int64}, {base + 16, 0, 0, DataType::Int32}};
    // The Int32 candidate at base reads only the low half, 100, and is kept, while the Int64 there
    // is 2^32 + 100 and is not. The float 100.0f matches as a Float, but its bits read as an Int32
    // are not 100. The Int64 100 matches both as Int64 and as Int32, because its high half is
    // zero.
    const ScanResult result = next_scan(fake, fake.pid(), mixed, "exact", 100, std::nullopt);
    std::vector<std::pair<std::uint64_t, DataType>> kept;
    for (const MemoryMatch& m : result.matches) kept.emplace_back(m.address, m.data_type);
    EXPECT_EQ(kept, (std::vector<std::pair<std::uint64_t, DataType>>{
                        {base, DataType::Int32}, {base + 8, DataType::Float}, {base + 16, DataType::Int64},
                        {base + 16, DataType::Int32}}));
}

TEST(Scanner, NextScanKeepsTheFirstTenThousandInInputOrder) {
    FakeProcess fake;
    fake.add_region(base, 0x10000);
    std::vector<MemoryMatch> current;
    for (std::uint64_t i = 0; i < 0x10000 / 4; ++i) current.push_back({base + 4 * i, 0, 0, DataType::Int32});
    // 16,384 zero-word candidates are shuffled with a fixed seed and cut to 10,003. An address
    // outside the region is then put at index 500.
    std::shuffle(current.begin(), current.end(), std::mt19937(3));
    current.resize(10'003);
    current.insert(current.begin() + 500, {base + 0x20000, 0, 0, DataType::Int32}); // unreadable
    const ScanResult result = next_scan(fake, fake.pid(), current, "unchanged", std::nullopt, std::nullopt);
    // The unreadable candidate is dropped and the 10,003 others all survive and are counted. The
    // first 10,000 of them, in input order, are kept.
    EXPECT_EQ(result.match_count, 10'003u);
    ASSERT_EQ(result.matches.size(), 10'000u);
    current.erase(current.begin() + 500);
    for (std::size_t i = 0; i < result.matches.size(); ++i)
        ASSERT_EQ(result.matches[i].address, current[i].address) << i;
}

TEST(Scanner, NextScanOfNothingOrOfAGoneProcessAnswersNothing) {
    FakeProcess fake;
    fill_candidates(fake);
    // An empty candidate list gives an empty answer.
    const ScanResult empty = next_scan(fake, fake.pid(), {}, "exact", 0, std::nullopt);
    EXPECT_TRUE(empty.matches.empty());
    EXPECT_EQ(empty.match_count, 0u);
    // Once the process has exited, neither next scan keeps any candidate.
    fake.set_exited(true);
    const auto current = candidate_matches();
    const ScanResult gone = next_scan(fake, fake.pid(), current, "between", std::nullopt, std::nullopt);
    EXPECT_TRUE(gone.matches.empty());
    EXPECT_EQ(gone.match_count, 0u);
    EXPECT_TRUE(wizard_next_scan(fake, fake.pid(), current, "unchanged", std::nullopt).empty());
}

TEST(Scanner, WizardFirstScanJoinsInt32FloatAndInt64EachCut) {
    FakeProcess fake;
    fake.add_region(base, 40'008); // zero: 10,002 Int32 and Float hits, 10,001 Int64 hits
    fake.add_region(base + 0x20000, 16);
    fake.poke<std::int32_t>(base + 0x20000, 1);
    // Each type's hits are cut to 10,000 before joining, Int32 first, then Float, then Int64, and
    // each run starts again at base. Int64 has one fewer hit, because the last 8-byte value must
    // start at 40,000.
    const auto zero = wizard_first_scan(fake, fake.pid(), 0).value();
    ASSERT_EQ(zero.size(), 30'000u);
    for (std::size_t i = 0; i < zero.size(); ++i) {
        const DataType expected = i < 10'000 ? DataType::Int32 : i < 20'000 ? DataType::Float : DataType::Int64;
        ASSERT_EQ(zero[i].data_type, expected) << i;
        ASSERT_EQ(zero[i].address, base + 4 * (i % 10'000)) << i;
    }
    // 1 as an Int32, and as the Int64 whose high half is the following zero; not as a float.
    EXPECT_EQ(hits_of(wizard_first_scan(fake, fake.pid(), 1).value()),
              (std::vector<Hit>{{base + 0x20000, 1}, {base + 0x20000, 1}}));
}

// The wizard's next scan takes a single optional value instead of two.
struct WizardNextCase {
    std::string condition;
    std::optional<double> exact_val;
    std::vector<Hit> expected;
};

TEST(Scanner, WizardNextScanHasNoBetween) {
    // Between is not a wizard condition, so it acts as exact: with 15 it keeps the 15, and with no
    // value it keeps the 0. An unknown word with 21 keeps the 21.
    const WizardNextCase cases[] = {
        {"between", 15, {{base + 4, 15}}},
        {"Between", std::nullopt, {{base + 0x10, 0}}},
        {"increased", 0, {{base + 8, 20}, {base + 0x18, 1.00005}, {base + 0x20, 1.0002}, {base + 0x30, float_100}}},
        {"Unchanged", 0, {{base + 4, 15}, {base + 0x10, 0}, {base + 0x14, 100}, {base + 0x18, 1.00005}, {base + 0x28, 5}}},
        {"anything", 21, {{base + 0xC, 21}}},
    };
    FakeProcess fake;
    fill_candidates(fake);
    const auto current = candidate_matches();
    for (const WizardNextCase& c : cases)
        EXPECT_EQ(hits_of(wizard_next_scan(fake, fake.pid(), current, c.condition, c.exact_val)), c.expected)
            << c.condition;
}

// True when some match has this address and type and reports value as both its previous and its
// current value. Equality is exact, so callers pass values in the form the scanner reports them.
bool holds(const std::vector<MemoryMatch>& matches, std::uint64_t address, DataType type, double value) {
    return std::any_of(matches.begin(), matches.end(), [&](const MemoryMatch& m) {
        return m.address == address && m.data_type == type && m.current_value == value && m.prev_value == value;
    });
}

TEST(ScannerOnATarget, FirstScansFindEachPlantedValueAndNextScansFollowIt) {
    const auto& access = system_process_access();
    TargetProcess target;
    // next is the text the target is told to store, a larger value, so a next scan with Increased
    // must keep the slot. The Float value is the float widened to double because holds compares
    // exactly.
    const struct {
        const char* slot;
        DataType type;
        double value;
        const char* next;
        double next_value;
    } cases[] = {
        {"int32", DataType::Int32, 786431921, "786431922", 786431922},
        {"float", DataType::Float, static_cast<double>(3141.5927f), "3142.5", 3142.5},
        {"double", DataType::Double, 2718.281828459045, "2719.5", 2719.5},
        {"int64", DataType::Int64, 1234605616436508552.0, "1234605616436509552", 1234605616436509552.0},
    };
    for (const auto& c : cases) {
        const std::uint64_t slot = target.slot(c.slot);
        const ScanResult first = first_scan(access, target.pid(), c.value, c.type).value();
        EXPECT_TRUE(holds(first.matches, slot, c.type, c.value)) << c.slot;
        // The scanned bytes include the read-only region, which is listed even though it is not
        // searched.
        EXPECT_GE(first.total_scanned_bytes, target.region("rw").size + target.region("ro").size);

        target.set(c.slot, c.next);
        const ScanResult next = next_scan(access, target.pid(), first.matches, "Increased", std::nullopt, std::nullopt);
        EXPECT_TRUE(holds(next.matches, slot, c.type, c.next_value)) << c.slot;
        EXPECT_EQ(next.total_scanned_bytes, 0u);
        // An unchanged scan right afterwards keeps the slot with its new value.
        const ScanResult same = next_scan(access, target.pid(), next.matches, "unchanged", std::nullopt, std::nullopt);
        EXPECT_TRUE(holds(same.matches, slot, c.type, c.next_value)) << c.slot;
    }
    // Read-only memory is listed but not scanned.
    const ScanResult read_only = first_scan(access, target.pid(), 195948557, DataType::Int32).value();
    EXPECT_FALSE(holds(read_only.matches, target.slot("ro_int32"), DataType::Int32, 195948557));
    // The wizard's Int32 part finds the int32 slot at its new value.
    const auto wizard = wizard_first_scan(access, target.pid(), 786431922).value();
    EXPECT_TRUE(holds(wizard, target.slot("int32"), DataType::Int32, 786431922));
}

TEST(ScannerOnATarget, FindsAValueAcrossAWindowOfALargeRegion) {
    const auto& access = system_process_access();
    TargetOptions options;
    options.args = {"--resident-mb", "8"};
    TargetProcess target(options);
    const testing::TargetRegion resident = target.region("resident");
    // Three MiB minus four into the region puts the eight bytes across a 1 MiB window edge counted
    // from the region's base.
    const std::uint64_t address = resident.base + 3 * mib - 4;
    // These bytes are the little-endian form of the value on the next line.
    target.expect_ok("write " + std::to_string(address) + " 0d f0 ad 8b 0d f0 ad 0b");
    // The value is converted to double, as the scanner reports Int64 values, so that holds can
    // compare exactly.
    const double value = static_cast<double>(0x0badf00d8badf00dll);
    const ScanResult result = first_scan(access, target.pid(), value, DataType::Int64).value();
    EXPECT_TRUE(holds(result.matches, address, DataType::Int64, value));
}

// The system's process access as it reads without telling untouched pages, and without one
// region: a plain read of everything else.
class PlainReadWithout final : public testing::ForwardingAccess {
public:
    // Keeps the base address of the region to hide from every listing.
    PlainReadWithout(const ProcessAccess& system, std::uint64_t left_out)
        : ForwardingAccess(system), left_out_(left_out) {}
    std::vector<MemoryRegion> list_memory_regions(std::uint32_t pid) const override {
        auto regions = ForwardingAccess::list_memory_regions(pid);
        // Only the region starting exactly at left_out_ is hidden, so the rest can be scanned on
        // its own and compared with a full scan.
        std::erase_if(regions, [&](const MemoryRegion& r) { return r.base == left_out_; });
        return regions;
    }
    // A plain read: every page read, none told untouched.
    std::size_t read_touched(std::uint32_t pid, const MemoryRegion& region, std::uint64_t at,
                             std::span<std::uint8_t> out, std::span<std::uint8_t> untouched) const override {
        // Calling the ProcessAccess version by its qualified name bypasses the forwarding to the
        // system's own read_touched.
        return ProcessAccess::read_touched(pid, region, at, out, untouched);
    }

private:
    std::uint64_t left_out_;
};

// Two ascending hit lists joined in address order, cut to the first 10,000.
std::vector<Hit> joined_hits(const std::vector<Hit>& a, const std::vector<Hit>& b) {
    std::vector<Hit> out;
    // On equal addresses std::merge takes from a before b. The cut matches the scanner's 10,000
    // kept matches.
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out),
               [](const Hit& x, const Hit& y) { return x.address < y.address; });
    if (out.size() > 10'000) out.resize(10'000);
    return out;
}

// A sparse file of `size` bytes in `folder` whose only data is `value` at `offset`, removed at
// the end of the test.
class SparseFile {
public:
    // mkstemp replaces the XXXXXX in path_ itself, so path_ then names the created file. ftruncate
    // sets the size without writing, leaving holes, and pwrite places the one value at offset.
    SparseFile(const std::string& folder, std::uint64_t size, std::uint64_t offset, std::int32_t value)
        : path_(folder + "/pv-sparse-XXXXXX") {
        const int fd = mkstemp(path_.data());
        if (fd < 0) throw std::runtime_error("mkstemp in " + folder + " failed");
        const bool written = ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                             pwrite(fd, &value, sizeof value, static_cast<off_t>(offset)) == sizeof value;
        close(fd);
        if (!written) throw std::runtime_error("cannot write " + path_);
    }
    // Copies are deleted so that the file is unlinked only once.
    SparseFile(const SparseFile&) = delete;
    SparseFile& operator=(const SparseFile&) = delete;
    ~SparseFile() { unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// How the target's untouched region is backed: --untouched-backing, and for a file, the folder
// it lies in (a memory file system or a disk).
struct Backing {
    const char* name;
    const char* backing;
    std::uint64_t gib;
    // nullptr means no file, and "temp" stands for the system's temporary folder.
    const char* folder = nullptr;
};

void PrintTo(const Backing& b, std::ostream* os) { *os << b.name; }

class UntouchedBacking : public ::testing::TestWithParam<Backing> {};

// The value that a file-backed region's file holds where the target never looked.
constexpr std::int32_t file_value = 2071503407;
// The test looks for file_value at this offset from the untouched region's base.
constexpr std::uint64_t file_value_offset = 3 * mib + 0x20;

// A scan gives the answers of a plain read over memory whose pages the target never wrote (or
// that lie over holes of the file behind it), while neither the target nor that file grows.
TEST_P(UntouchedBacking, AFirstScanLeavesItUntouched) {
    const Backing& backing = GetParam();
    const auto& access = system_process_access();
    std::optional<SparseFile> file;
    TargetOptions options;
    options.args = {"--untouched-gib", std::to_string(backing.gib), "--untouched-backing", backing.backing};
    if (backing.folder != nullptr) {
        // temp is resolved to the system's temporary directory; any other folder is used as given.
        const std::string folder = std::string(backing.folder) == "temp" ? std::filesystem::temp_directory_path().string()
                                                                         : backing.folder;
        // The file is as large as the region, gib << 30 bytes, with only file_value written into
        // it.
        file.emplace(folder, backing.gib << 30, file_value_offset, file_value);
        options.args.push_back(file->path());
    }
    TargetProcess target(options);
    const testing::TargetRegion untouched = target.region("untouched");
    const std::uint64_t int32_at = target.slot("untouched_int32");
    const std::uint64_t tail_at = target.slot("untouched_tail");
    // The file behind the region, where there is one.
    const std::string behind =
        std::string(backing.backing) == "anonymous" ? "" : testing::mapped_file_path(target.pid(), untouched.base, untouched.end());
    // file_kib gives 0 when there is no file and no value when the file cannot be opened, which
    // skips the test.
    const auto file_kib = [&] { return behind.empty() ? std::optional<std::uint64_t>(0) : testing::file_kib_in_memory(behind); };
    if (!file_kib()) GTEST_SKIP() << "the file behind a mapping cannot be opened without CAP_SYS_ADMIN";

    // The pages that hold anything but zeros, as the target itself reads them (before the scans,
    // since answering changes the target's own heap).
    std::vector<std::uint64_t> written_pages = {int32_at / 4096 * 4096, tail_at / 4096 * 4096};
    // For memfd, one more page, 2 MiB plus two pages into the region, is counted as written.
    if (std::string(backing.backing) == "memfd") written_pages.push_back(untouched.base + 2 * mib + 2 * 4096);
    // The file's own value, in a page that the target never touched: it must be read all the same.
    std::vector<Hit> in_file_hits;
    if (file) in_file_hits.push_back({untouched.base + file_value_offset, file_value});
    std::uint64_t nonzero_words = in_file_hits.size();
    // Counts the non-zero 4-byte words of each written page as the target reads them, on top of
    // the file's own value. The zero scan must find exactly the region's other words.
    for (const std::uint64_t written : written_pages) {
        const auto bytes = target.read(written, 4096);
        for (std::size_t i = 0; i < bytes.size(); i += 4)
            nonzero_words += bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 0 || bytes[i + 3] != 0;
    }

    const std::uint64_t resident_before = testing::resident_kib(target.pid());
    const std::uint64_t file_before = file_kib().value();
    const ScanResult int32 = first_scan(access, target.pid(), 1592660532, DataType::Int32).value();
    const ScanResult int64 = first_scan(access, target.pid(), 1863207457, DataType::Int64).value();
    const ScanResult zero = first_scan(access, target.pid(), 0, DataType::Int32).value();
    const ScanResult in_file = first_scan(access, target.pid(), file_value, DataType::Int32).value();
    EXPECT_GT(resident_before, 0u);
    // Scanning gigabytes of never-written memory may add at most 4 MiB to the target's resident
    // set and to the file's pages in memory.
    EXPECT_LE(testing::resident_kib(target.pid()), resident_before + 4096) << "KiB resident before and after the scans";
    EXPECT_LE(file_kib().value(), file_before + 4096) << "KiB of the file in memory before and after the scans";

    // What a plain read gives: the other regions as read, the untouched region as it is known to
    // be (zeros but for the values written; the written pages are read by the target itself).
    const PlainReadWithout plain(access, untouched.base);
    // Each full answer must equal the rest's hits joined with the hits expected inside the region,
    // and its count must be the rest's count plus those hits.
    const ScanResult int32_rest = first_scan(plain, target.pid(), 1592660532, DataType::Int32).value();
    EXPECT_EQ(hits_of(int32.matches), joined_hits(hits_of(int32_rest.matches), {{int32_at, 1592660532}}));
    EXPECT_EQ(int32.match_count, int32_rest.match_count + 1);
    // The untouched region counts toward the scanned bytes in full.
    EXPECT_EQ(int32.total_scanned_bytes, int32_rest.total_scanned_bytes + untouched.size);

    const ScanResult int64_rest = first_scan(plain, target.pid(), 1863207457, DataType::Int64).value();
    EXPECT_EQ(hits_of(int64.matches), joined_hits(hits_of(int64_rest.matches), {{tail_at, 1863207457}}));
    EXPECT_EQ(int64.match_count, int64_rest.match_count + 1);

    const ScanResult in_file_rest = first_scan(plain, target.pid(), file_value, DataType::Int32).value();
    EXPECT_EQ(hits_of(in_file.matches), joined_hits(hits_of(in_file_rest.matches), in_file_hits));

    const ScanResult zero_rest = first_scan(plain, target.pid(), 0, DataType::Int32).value();
    std::vector<Hit> zeros_inside;
    // The first 10,000 words of the region are expected to be zero, so they are the region's kept
    // zero hits.
    for (std::uint64_t at = untouched.base; zeros_inside.size() < 10'000; at += 4) zeros_inside.push_back({at, 0});
    EXPECT_EQ(hits_of(zero.matches), joined_hits(hits_of(zero_rest.matches), zeros_inside));
    // Every word of the region that is not one of the non-zero words counts as a zero hit.
    EXPECT_EQ(zero.match_count, zero_rest.match_count + untouched.size / 4 - nonzero_words);
}

// Private anonymous memory is tried at 8 GiB and the other backings at 1 GiB. The file backings
// lie in /dev/shm or in the temporary folder.
INSTANTIATE_TEST_SUITE_P(ScannerOnATarget, UntouchedBacking,
                         ::testing::Values(Backing{"private_anonymous", "anonymous", 8},
                                           Backing{"shared_anonymous", "shared", 1},
                                           Backing{"memfd", "memfd", 1},
                                           Backing{"shared_file_in_memory", "file", 1, "/dev/shm"},
                                           Backing{"shared_file_on_disk", "file", 1, "temp"},
                                           Backing{"private_file_on_disk", "private", 1, "temp"}),
                         [](const auto& test) { return std::string(test.param.name); });

// The answer of a first scan run by a child process that has given up root: the error text, or
// "no error" when the scan answered matches.
std::string first_scan_without_rights(std::uint32_t pid, double target) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // The child drops group ID 65534 before user ID 65534, because after dropping the user it
        // could no longer change its group. A failure exits with 100 and writes nothing.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        const auto result = first_scan(system_process_access(), pid, target, DataType::Int32);
        const std::string text = result.ok() ? "no error" : result.error();
        // _exit skips the child's copies of the parent's exit handlers and stdio buffers. A short
        // write exits with 101.
        _exit(write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 101);
    }
    // Closing the parent's write end lets read see end of file once the child exits.
    close(fds[1]);
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    // Reaps the child. Its exit status is not checked, so a failed setup shows up as an empty
    // text.
    waitpid(child, nullptr, 0);
    return text;
}

TEST(ScannerOnATarget, AScanWithoutTheRightsSaysWhy) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give up its rights";
    TargetProcess target;
    const std::string prefix = "Cannot read the memory of process " + std::to_string(target.pid()) + ": ";
    const std::string text = first_scan_without_rights(target.pid(), 786431921);
    // Either system reason is accepted, because the denial may come as permission denied or as
    // operation not permitted.
    EXPECT_TRUE(text == prefix + "Permission denied" || text == prefix + "Operation not permitted") << text;
    const std::uint32_t gone = target.pid();
    // Once the target has ended and been collected, the same unprivileged scan succeeds with
    // nothing instead of failing.
    ASSERT_EQ(target.finish(), 0);
    EXPECT_EQ(first_scan_without_rights(gone, 786431921), "no error") << "a process that is gone is no error";
}

// How a target ends while it is being scanned: killed and not yet collected by its parent (still
// there, with its identity, as a zombie), or ended and collected (gone).
struct Ending {
    const char* name;
    std::function<void(TargetProcess&)> end;
};

const Ending endings[] = {
    {"killed", [](TargetProcess& target) { target.end_uncollected(); }},
    {"ended_and_collected", [](TargetProcess& target) { target.finish(); }},
};

TEST(ScannerOnATarget, AFirstScanOfATargetThatEndsMeanwhileSaysSo) {
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        TargetProcess target;
        const std::string text =
            "Cannot read the memory of process " + std::to_string(target.pid()) + ": the process ended during the scan";
        // The ending is handed to EndingAfterFirstRead, which wraps the system access. For both a
        // zombie and a collected target, the expected text says the process ended during the scan.
        const testing::EndingAfterFirstRead ending_access(system_process_access(), [&] { ending.end(target); });
        const auto result = first_scan(ending_access, target.pid(), 786431921, DataType::Int32);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), text);
    }
}

TEST(ScannerOnATarget, AFirstScanOfATargetThatHasExitedSaysSo) {
    TargetProcess target;
    // A zombie keeps its pid, so scanning it is an error, unlike a collected process, which gives
    // an empty success.
    target.end_uncollected();
    const std::string text =
        "Cannot read the memory of process " + std::to_string(target.pid()) + ": the process has exited";
    const auto result = first_scan(system_process_access(), target.pid(), 0, DataType::Int32);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), text);
    const auto wizard = wizard_first_scan(system_process_access(), target.pid(), 0);
    ASSERT_FALSE(wizard.ok());
    EXPECT_EQ(wizard.error(), text);
}

TEST(ScannerOnATarget, ATargetThatEndsBetweenScansLeavesNothing) {
    const auto& access = system_process_access();
    TargetProcess target;
    const ScanResult first = first_scan(access, target.pid(), 786431921, DataType::Int32).value();
    ASSERT_TRUE(holds(first.matches, target.slot("int32"), DataType::Int32, 786431921));
    EXPECT_EQ(target.finish(), 0);

    // After the target has been collected, next scans keep nothing, and a new first scan succeeds
    // with zero counts instead of an error.
    const ScanResult next = next_scan(access, target.pid(), first.matches, "unchanged", std::nullopt, std::nullopt);
    EXPECT_TRUE(next.matches.empty());
    EXPECT_EQ(next.match_count, 0u);
    EXPECT_TRUE(wizard_next_scan(access, target.pid(), first.matches, "exact", 786431921).empty());
    const ScanResult again = first_scan(access, target.pid(), 786431921, DataType::Int32).value();
    EXPECT_EQ(again.match_count, 0u);
    EXPECT_EQ(again.total_scanned_bytes, 0u);
}

} // namespace
} // namespace pv::memory
