#include "memory/pattern_match.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pv::memory {
namespace {

// Bytes that are common in x86-64 machine code, commonest first. An anchor is best taken
// from a byte that is not on this list; among listed bytes, the later the rarer.
constexpr std::uint8_t common_code_bytes[] = {
    0x00, 0xFF, 0x48, 0x8B, 0x89, 0x24, 0x0F, 0x44, 0x4C, 0x8D, 0xE8, 0x85, 0x01, 0x83,
    0xC0, 0x45, 0x74, 0x49, 0x08, 0x10, 0x41, 0x20, 0x40, 0x18, 0x84, 0x75, 0x28, 0x30,
    0x38, 0xC3, 0xCC, 0x90, 0x4D, 0x33, 0x80, 0x05, 0x50, 0xE9, 0xEB, 0x63, 0x04, 0x02,
    0x03, 0x66, 0xC7, 0x0D, 0x1F, 0xF0, 0x58, 0x60, 0x70, 0x78, 0xF8, 0x0C, 0xC1, 0xC8,
};

constexpr std::array<int, 256> make_commonness() {
    std::array<int, 256> score{};
    int rank = static_cast<int>(std::size(common_code_bytes));
    for (std::uint8_t b : common_code_bytes) score[b] = rank--;
    return score;
}
constexpr std::array<int, 256> commonness = make_commonness();

} // namespace

PatternMatcher::PatternMatcher(const BytePattern& pattern) : size_(pattern.size()) {
    std::vector<Fixed> fixed;
    for (std::size_t j = 0; j < pattern.size(); ++j)
        if (pattern.mask[j]) fixed.emplace_back(j, pattern.bytes[j]);
    std::stable_sort(fixed.begin(), fixed.end(),
                     [](const Fixed& a, const Fixed& b) { return commonness[a.second] < commonness[b.second]; });
    anchor_count_ = std::min<std::size_t>(fixed.size(), 2);
    for (std::size_t i = 0; i < anchor_count_; ++i) anchors_[i] = fixed[i];
    rest_.assign(fixed.begin() + static_cast<std::ptrdiff_t>(anchor_count_), fixed.end());
}

bool PatternMatcher::rest_matches(const std::uint8_t* at) const {
    for (const auto& [j, b] : rest_)
        if (at[j] != b) return false;
    return true;
}

void PatternMatcher::find(std::span<const std::uint8_t> data, std::size_t start_limit, std::uint64_t base,
                          std::size_t cap, std::vector<std::uint64_t>& out) const {
    if (data.size() < size_ || out.size() >= cap) return;
    // Candidate starts are [0, end).
    const std::size_t end = std::min(start_limit, data.size() - size_ + 1);
    const std::uint8_t* const bytes = data.data();

    if (anchor_count_ == 0) {
        const std::size_t n = std::min(end, cap - out.size());
        for (std::size_t p = 0; p < n; ++p) out.push_back(base + p);
        return;
    }

    // Plain copies rather than structured bindings: the check below captures them, which not
    // every supported compiler accepts for bindings.
    const std::size_t j1 = anchors_[0].first;
    const std::uint8_t b1 = anchors_[0].second;
    if (anchor_count_ == 1) {
        // Every start's anchor lies in [j1, j1 + end).
        const std::uint8_t* at = bytes + j1;
        const std::uint8_t* const stop = bytes + j1 + end;
        while (at < stop) {
            const void* found = std::memchr(at, b1, static_cast<std::size_t>(stop - at));
            if (found == nullptr) return;
            const auto* hit = static_cast<const std::uint8_t*>(found);
            out.push_back(base + static_cast<std::uint64_t>(hit - bytes) - j1);
            if (out.size() >= cap) return;
            at = hit + 1;
        }
        return;
    }

    const std::size_t j2 = anchors_[1].first;
    const std::uint8_t b2 = anchors_[1].second;
    const auto check = [&](std::size_t p) {
        const std::uint8_t* at = bytes + p;
        if (at[j1] == b1 && at[j2] == b2 && rest_matches(at)) out.push_back(base + p);
        return out.size() < cap;
    };
    std::size_t p = 0;
#if defined(__SSE2__)
    // Sixteen starts at a time: both anchors compared at once, the rest only where both match.
    // Loads reach at most p + 15 + max(j1, j2) < end + size_ - 1 <= data.size().
    const __m128i want1 = _mm_set1_epi8(static_cast<char>(b1));
    const __m128i want2 = _mm_set1_epi8(static_cast<char>(b2));
    for (; p + 16 <= end; p += 16) {
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p + j1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p + j2));
        auto bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v1, want1), _mm_cmpeq_epi8(v2, want2))));
        while (bits != 0) {
            const auto k = static_cast<std::size_t>(__builtin_ctz(bits));
            if (rest_matches(bytes + p + k)) {
                out.push_back(base + p + k);
                if (out.size() >= cap) return;
            }
            bits &= bits - 1;
        }
    }
#else
    // The rarer anchor by memchr, then the rest.
    while (p < end) {
        const void* found = std::memchr(bytes + p + j1, b1, end - p);
        if (found == nullptr) return;
        p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes) - j1;
        if (!check(p)) return;
        ++p;
    }
#endif
    for (; p < end; ++p)
        if (!check(p)) return;
}

} // namespace pv::memory
