// UTF-8 sequence checks and repair, shared by the writers, the text reader and the modules that
// turn outside bytes into text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pv::records {
namespace detail {

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence starting at text[at] (1 to 4), or 0 when the bytes
// there are no well-formed sequence. In that case `bad` gets the length of the maximal ill-formed
// part to replace by one U+FFFD (at least 1). Overlong forms, surrogates and code points above
// U+10FFFF are ill-formed.
constexpr std::size_t utf8_sequence(std::string_view text, std::size_t at, std::size_t& bad) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    bad = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size()) return 0;
        const unsigned char next = byte(at + i);
        if (next < low || next > high) return 0;
        low = 0x80;
        high = 0xBF;
        bad = i + 1;
    }
    return length;
}

// Whether the whole text is well-formed UTF-8.
constexpr bool is_utf8(std::string_view text) {
    std::size_t bad = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = utf8_sequence(text, i, bad);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Walks the text in order: ascii(c) for each byte below 0x80, sequence(bytes) for each
// well-formed multi-byte sequence, and sequence(replacement_character) for each maximal
// ill-formed part.
template <typename Ascii, typename Sequence>
constexpr void for_each_utf8(std::string_view text, Ascii&& ascii, Sequence&& sequence) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            ascii(c);
            ++i;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t length = utf8_sequence(text, i, bad);
        if (length == 0) {
            sequence(replacement_character);
            i += bad;
        } else {
            sequence(text.substr(i, length));
            i += length;
        }
    }
}

} // namespace detail

// `bytes` with every ill-formed UTF-8 part replaced by U+FFFD (one per maximal subpart).
inline std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    detail::for_each_utf8(bytes, [&](char c) { out += c; }, [&](std::string_view sequence) { out += sequence; });
    return out;
}

} // namespace pv::records
