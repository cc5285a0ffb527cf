// The Encoding Standard's data that ICU does not carry: its label table, and its single-byte
// indexes where they differ from ICU's tables.
#pragma once

#include "cloud/text_decode.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pv::cloud {

struct EncodingLabel {
    std::string_view label;  // lower case, as the standard lists it
    Encoding encoding;
};

// Every label of the standard with the encoding it names.
std::span<const EncodingLabel> encoding_labels();

// A byte of a single-byte encoding that the standard maps otherwise than ICU 72 does;
// U+FFFD where the standard leaves the byte unmapped.
struct ByteCorrection {
    Encoding encoding;
    std::uint8_t byte;
    char32_t code_point;
};

std::span<const ByteCorrection> single_byte_corrections();

// ISO-8859-16, which ICU's data lacks: the code points of the bytes 0x80 to 0xFF.
const std::array<char32_t, 128>& iso_8859_16_high_half();

} // namespace pv::cloud
