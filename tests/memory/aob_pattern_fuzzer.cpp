// libFuzzer target for the pattern grammar and the pattern search: the first line is the
// pattern text, the rest the bytes searched. The search must agree with a plain byte-by-byte
// comparison at every start, and a patch text must read as the same bytes as a pattern.
#include "memory/aob.hpp"
#include "memory/pattern_match.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace {

using pv::memory::BytePattern;

bool matches_at(const BytePattern& pattern, std::span<const std::uint8_t> data, std::size_t p) {
    for (std::size_t j = 0; j < pattern.size(); ++j)
        if (pattern.mask[j] && data[p + j] != pattern.bytes[j]) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.find('\n');
    const std::string_view text = input.substr(0, line_end);
    const std::span<const std::uint8_t> haystack =
        line_end == std::string_view::npos ? std::span<const std::uint8_t>{} : std::span(data + line_end + 1, size - line_end - 1);

    const auto pattern = pv::memory::parse_aob_pattern(text);
    const auto patch = pv::memory::parse_patch_hex(text);
    if (pattern && (pattern->bytes.size() != pattern->mask.size() || pattern->size() == 0)) __builtin_trap();
    // A text reads as a non-empty patch exactly when it reads as a pattern without wildcards.
    bool without_wildcards = pattern.has_value();
    if (pattern)
        for (bool fixed : pattern->mask) without_wildcards = without_wildcards && fixed;
    if ((patch && !patch->empty()) != without_wildcards) __builtin_trap();
    if (without_wildcards && pattern->bytes != *patch) __builtin_trap();
    if (!pattern) return 0;

    std::vector<std::uint64_t> expected;
    for (std::size_t p = 0; p + pattern->size() <= haystack.size(); ++p)
        if (matches_at(*pattern, haystack, p)) expected.push_back(0x1000 + p);

    const pv::memory::PatternMatcher matcher(*pattern);
    std::vector<std::uint64_t> found;
    matcher.find(haystack, haystack.size(), 0x1000, expected.size() + 1, found);
    if (found != expected) __builtin_trap();

    // A start limit and a cap cut the same list.
    const std::size_t limit = haystack.size() / 2;
    const std::size_t cap = expected.size() / 2 + 1;
    std::vector<std::uint64_t> cut;
    matcher.find(haystack, limit, 0x1000, cap, cut);
    std::vector<std::uint64_t> want;
    for (std::uint64_t address : expected)
        if (address - 0x1000 < limit && want.size() < cap) want.push_back(address);
    if (cut != want) __builtin_trap();
    return 0;
}
