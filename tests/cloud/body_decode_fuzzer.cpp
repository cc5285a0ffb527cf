// libFuzzer target for reply decoding: the first line is the Content-Type value, the rest the body.
#include "cloud/text_decode.hpp"

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool is_utf8(std::string_view text) {
    const auto* units = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t offset = 0; offset < length;) {
        UChar32 code_point = 0;
        U8_NEXT(units, offset, length, code_point);
        if (code_point < 0) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.find('\n');
    const std::string_view content_type =
        line_end == std::string_view::npos ? std::string_view{} : input.substr(0, line_end);
    const std::string_view body = line_end == std::string_view::npos ? input : input.substr(line_end + 1);

    // Whatever the bytes, the answer is valid UTF-8 text (the reply writer relies on it).
    if (!is_utf8(pv::cloud::decode_body_text(body, content_type))) __builtin_trap();
    const auto encoding = static_cast<pv::cloud::Encoding>(
        size == 0 ? 0 : data[0] % (static_cast<unsigned>(pv::cloud::Encoding::XUserDefined) + 1));
    if (!is_utf8(pv::cloud::decode_with(encoding, body))) __builtin_trap();
    (void)pv::cloud::content_type_charset(content_type);
    return 0;
}
