// Turning a reply body into text by the WHATWG Encoding Standard's decode algorithm.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pv::cloud {

// The encodings of the Encoding Standard, by their names there.
enum class Encoding : std::uint8_t {
    Utf8,
    Ibm866, Iso8859_2, Iso8859_3, Iso8859_4, Iso8859_5, Iso8859_6, Iso8859_7, Iso8859_8,
    Iso8859_8I, Iso8859_10, Iso8859_13, Iso8859_14, Iso8859_15, Iso8859_16, Koi8R, Koi8U,
    Macintosh, Windows874, Windows1250, Windows1251, Windows1252, Windows1253, Windows1254,
    Windows1255, Windows1256, Windows1257, Windows1258, XMacCyrillic,
    Gbk, Gb18030, Big5, EucJp, Iso2022Jp, ShiftJis, EucKr,
    Replacement, Utf16Be, Utf16Le, XUserDefined,
};

// The encoding a label names, after trimming ASCII whitespace and ignoring ASCII case; nullopt
// for a label the standard does not list.
std::optional<Encoding> encoding_for_label(std::string_view label);

// The "charset" parameter of a Content-Type value parsed as a MIME type; nullopt when the value
// holds anything but visible ASCII and tabs, is no valid MIME type, or has no such parameter.
std::optional<std::string> content_type_charset(std::string_view content_type);

// The body as UTF-8 text: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) chooses the encoding and
// is dropped; otherwise the Content-Type's charset does, and UTF-8 when it names none. Malformed
// sequences become U+FFFD. Never fails.
std::string decode_body_text(std::string_view bytes, std::optional<std::string_view> content_type);

// The text decoded from `bytes` by `encoding`'s decoder alone (no byte-order mark sniffing).
std::string decode_with(Encoding encoding, std::string_view bytes);

} // namespace pv::cloud
