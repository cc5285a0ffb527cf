// Searching one buffer for a byte pattern: a filter on its rarest fixed bytes, then a check of the rest.
#pragma once

#include "memory/aob.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pv::memory {

class PatternMatcher {
public:
    explicit PatternMatcher(const BytePattern& pattern);

    std::size_t size() const { return size_; }

    // Appends `base` + p for every p below `start_limit` at which the whole pattern lies inside
    // `data` and matches, ascending, until `out` holds `cap` addresses.
    void find(std::span<const std::uint8_t> data, std::size_t start_limit, std::uint64_t base,
              std::size_t cap, std::vector<std::uint64_t>& out) const;

private:
    using Fixed = std::pair<std::size_t, std::uint8_t>; // position in the pattern, byte

    bool rest_matches(const std::uint8_t* at) const;

    std::size_t size_ = 0;
    std::size_t anchor_count_ = 0; // 0, 1 or 2 anchors, the rarest fixed positions
    Fixed anchors_[2]{};
    std::vector<Fixed> rest_; // the other fixed positions, rarest first
};

} // namespace pv::memory
