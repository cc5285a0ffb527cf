#include "records/plain_json.hpp"

#include "records/value_reader.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cstdint>
#include <string>

namespace pv::records {
namespace {

std::string bits_of(const std::vector<MemoryMatch>& matches) {
    std::string out;
    for (const auto& m : matches) {
        out += std::to_string(m.address) + "/" + std::to_string(std::bit_cast<std::uint64_t>(m.prev_value)) + "/" +
               std::to_string(std::bit_cast<std::uint64_t>(m.current_value)) + "/" +
               std::to_string(static_cast<int>(m.data_type)) + " ";
    }
    return out;
}

// The candidate list read straight from its text holds the numbers, bit for bit, that the reader
// of the parsed tree gives; the ordinary forms a browser writes are read that way, not left to the
// tree (values near the largest double are, to rule out an overflow cheaply).
TEST(PlainCandidateList, ReadsNumbersBitForBitAsTheTreeReader) {
    const struct {
        const char* number;
        bool read_short_way;
    } cases[] = {
        {"0", true},
        {"-0", false},
        {"-0.0", false},
        {"100", true},
        {"-2147483648", true},
        {"0.1", true},
        {"0.30000000000000004", true},
        {"1e-7", true},
        {"-2.5e-7", true},
        {"1e+21", true},
        {"1.7976931348623157e+308", false},
        {"5e-324", true},
        {"2.2250738585072014e-308", true},
        {"2.2250738585072011e-308", false},
        {"9007199254740993", false},
        {"18446744073709551615", false},
        {"-9223372036854775808", false},
        {"1.00000000000000011102230246251565404236316680908203125", false},
        {"2.4703282292062328e-324", false},
        {"1E5", false},
        {"99999999999999999999999999999999e268", false},
        {"1e-400", false},
        {"123456789012345678901", false},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"([{"address":4096,"prev_value":)") + c.number + R"(,"current_value":)" +
                                 c.number + R"(,"data_type":"Double"}])";
        const auto tree = deserialize_memory_matches_from_value(nlohmann::json::parse(text));
        ASSERT_TRUE(tree.ok()) << c.number;
        const auto plain = read_plain_memory_matches(text);
        if (c.read_short_way) {
            EXPECT_TRUE(plain.has_value()) << c.number;
        }
        if (plain) {
            EXPECT_EQ(bits_of(*plain), bits_of(*tree)) << c.number;
        }
    }
}

} // namespace
} // namespace pv::records
