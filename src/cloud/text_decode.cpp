/*
 * Turns reply bytes into UTF-8 text by the Encoding Standard's rules. decode_body_text looks for a
 * byte-order mark first; failing that, it reads the charset parameter of a Content-Type parsed as
 * a MIME type and maps it through encoding_for_label. It then hands the bytes to decode_with.
 * decode_with handles Replacement and x-user-defined inline, looks single-byte encodings up in
 * tables of their upper 128 bytes, and passes every other encoding to an ICU converter whose error
 * callback writes U+FFFD. The single-byte tables are built once, on first use, from ICU's own
 * mapping plus the standard's corrections.
 */
#include "cloud/text_decode.hpp"
#include "cloud/encoding_tables.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace pv::cloud {
namespace {

constexpr std::string_view replacement_utf8 = "\xEF\xBF\xBD";

// The ICU converter that decodes each encoding; null for the two decoders ICU lacks.
const char* icu_converter(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Ibm866: return "ibm-866_P100-1995";
    case Encoding::Iso8859_2: return "ISO-8859-2";
    case Encoding::Iso8859_3: return "ISO-8859-3";
    case Encoding::Iso8859_4: return "ISO-8859-4";
    case Encoding::Iso8859_5: return "ISO-8859-5";
    case Encoding::Iso8859_6: return "ISO-8859-6";
    case Encoding::Iso8859_7: return "ISO-8859-7";
    case Encoding::Iso8859_8:
    case Encoding::Iso8859_8I: return "ISO-8859-8";  // the two differ only in layout, not in bytes
    case Encoding::Iso8859_10: return "ISO-8859-10";
    case Encoding::Iso8859_13: return "ISO-8859-13";
    case Encoding::Iso8859_14: return "ISO-8859-14";
    case Encoding::Iso8859_15: return "ISO-8859-15";
    case Encoding::Koi8R: return "KOI8-R";
    case Encoding::Koi8U: return "KOI8-U";
    case Encoding::Macintosh: return "macintosh";
    case Encoding::Windows874: return "windows-874";
    case Encoding::Windows1250: return "windows-1250";
    case Encoding::Windows1251: return "windows-1251";
    case Encoding::Windows1252: return "windows-1252";
    case Encoding::Windows1253: return "windows-1253";
    case Encoding::Windows1254: return "windows-1254";
    case Encoding::Windows1255: return "windows-1255";
    case Encoding::Windows1256: return "windows-1256";
    case Encoding::Windows1257: return "windows-1257";
    case Encoding::Windows1258: return "windows-1258";
    case Encoding::XMacCyrillic: return "x-mac-cyrillic";
    case Encoding::Gbk:  // the standard decodes GBK with the gb18030 decoder
    case Encoding::Gb18030: return "GB18030";
    case Encoding::Big5: return "Big5-HKSCS";
    case Encoding::EucJp: return "EUC-JP";
    case Encoding::Iso2022Jp: return "ISO-2022-JP";
    case Encoding::ShiftJis: return "windows-31j";
    case Encoding::EucKr: return "windows-949";
    case Encoding::Utf16Be: return "UTF-16BE";
    case Encoding::Utf16Le: return "UTF-16LE";
    case Encoding::Iso8859_16:  // not in ICU's data: the standard's own table serves
    case Encoding::Replacement:
    case Encoding::XUserDefined: break;
    }
    // Reached for Iso8859_16, Replacement and XUserDefined, but no shown caller passes them here:
    // decode_with handles those three before reaching ICU, and single_byte_table skips Iso8859_16
    // before asking for a converter.
    return nullptr;
}

// Every malformed or unmapped sequence becomes one U+FFFD (ICU's own substitute would be U+001A
// for some legacy converters).
void substitute_replacement_character(const void*, UConverterToUnicodeArgs* args, const char*,
                                      int32_t, UConverterCallbackReason reason, UErrorCode* error) {
    if (reason > UCNV_IRREGULAR) return;  // reset, close and clone need nothing
    static constexpr UChar replacement = 0xFFFD;
    *error = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

// Writes one to four bytes with no validity check on the value; the callers pass ASCII bytes, the
// x-user-defined range or single-byte table entries.
void append_utf8(std::string& out, char32_t code_point) {
    std::uint8_t units[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(units, length, code_point);
    out.append(reinterpret_cast<const char*>(units), static_cast<std::size_t>(length));
}

// Converts the bytes to UTF-16 in a single flushing call, growing the buffer as needed, then turns
// the UTF-16 into UTF-8 in two passes: one measures, one writes.
std::string decode_with_icu(const char* name, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(name, &status),
                                                                  ucnv_close);
    if (U_FAILURE(status)) {
        // Every name above is in ICU's data; should a trimmed data set lack one, UTF-8 is the
        // standard's own fallback.
        status = U_ZERO_ERROR;
        converter.reset(ucnv_open("UTF-8", &status));
        if (U_FAILURE(status)) return std::string(replacement_utf8);
    }
    ucnv_setToUCallBack(converter.get(), substitute_replacement_character, nullptr, nullptr,
                        nullptr, &status);

    // The starting size follows the input, e.g. 10 bytes give room for 26 units; on overflow the
    // loop doubles it and resumes where ICU stopped, because both `source` and `target` have
    // advanced.
    std::vector<UChar> units(bytes.size() + 16);
    std::size_t used = 0;
    const char* source = bytes.data();
    const char* const source_end = bytes.data() + bytes.size();
    for (;;) {
        UChar* target = units.data() + used;
        status = U_ZERO_ERROR;
        // Passing true for flush makes ICU treat the input as complete, so a truncated sequence at
        // the end also reaches the callback as U+FFFD.
        ucnv_toUnicode(converter.get(), &target, units.data() + units.size(), &source, source_end,
                       nullptr, true, &status);
        used = static_cast<std::size_t>(target - units.data());
        // Any status other than overflow, success included, ends the loop; `used` then counts the
        // units actually written.
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        units.resize(units.size() * 2);
    }

    std::string out;
    int32_t length = 0;
    status = U_ZERO_ERROR;
    // The measuring pass with no destination returns the needed byte count in `length` and sets an
    // overflow status, which the next line clears; 0xFFFD replaces any unpaired surrogate.
    u_strToUTF8WithSub(nullptr, 0, &length, units.data(), static_cast<int32_t>(used), 0xFFFD,
                       nullptr, &status);
    out.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    // The buffer holds exactly `length` bytes with no room for a terminator; ICU then gives only a
    // warning, and std::string keeps its own terminator.
    u_strToUTF8WithSub(out.data(), length, &length, units.data(), static_cast<int32_t>(used),
                       0xFFFD, nullptr, &status);
    return out;
}

// Depends on the enum's order: Ibm866 through XMacCyrillic must stay contiguous, or the table
// indexing below goes wrong.
constexpr bool is_single_byte(Encoding encoding) {
    return encoding >= Encoding::Ibm866 && encoding <= Encoding::XMacCyrillic;
}

// 28 encodings in that range, so 28 tables.
constexpr std::size_t single_byte_count =
    static_cast<std::size_t>(Encoding::XMacCyrillic) - static_cast<std::size_t>(Encoding::Ibm866) + 1;

using HighHalf = std::array<char32_t, 128>;

// The first code point of UTF-8 text, or U+FFFD unless the text is exactly one code point.
char32_t only_code_point(std::string_view utf8) {
    UChar32 code_point = 0;
    int32_t offset = 0;
    const auto* units = reinterpret_cast<const std::uint8_t*>(utf8.data());
    U8_NEXT(units, offset, static_cast<int32_t>(utf8.size()), code_point);
    // A malformed sequence gives a negative code point; an offset short of the end means more than
    // one code point, e.g. ICU yielding two characters for one byte.
    if (code_point < 0 || static_cast<std::size_t>(offset) != utf8.size()) return 0xFFFD;
    return static_cast<char32_t>(code_point);
}

// The bytes 0x80 to 0xFF of every single-byte encoding: ICU's mapping with the standard's
// corrections. The bytes below 0x80 are ASCII in all of them (ICU's IBM866 swaps three controls).
const HighHalf& single_byte_table(Encoding encoding) {
    // A function-local static, so the tables are built once and thread-safely on the first call
    // for any single-byte encoding; that call decodes each of 128 bytes through ICU for all 27
    // encodings other than ISO-8859-16.
    static const std::array<HighHalf, single_byte_count> tables = [] {
        std::array<HighHalf, single_byte_count> built{};
        for (std::size_t i = 0; i < single_byte_count; ++i) {
            const auto each = static_cast<Encoding>(static_cast<std::size_t>(Encoding::Ibm866) + i);
            if (each == Encoding::Iso8859_16) {
                built[i] = iso_8859_16_high_half();
                continue;
            }
            for (std::size_t byte = 0x80; byte <= 0xFF; ++byte) {
                const char one = static_cast<char>(byte);
                // The table index drops the high bit, e.g. byte 0xA0 goes to slot 0x20.
                built[i][byte - 0x80] =
                    only_code_point(decode_with_icu(icu_converter(each), std::string_view(&one, 1)));
            }
        }
        // Corrections are applied after the ICU pass, so they override whatever ICU produced for
        // that byte.
        for (const ByteCorrection& correction : single_byte_corrections()) {
            const std::size_t i = static_cast<std::size_t>(correction.encoding) -
                                  static_cast<std::size_t>(Encoding::Ibm866);
            built[i][correction.byte - 0x80u] = correction.code_point;
        }
        return built;
    }();
    // The caller must pass a single-byte encoding; decode_with checks is_single_byte first.
    return tables[static_cast<std::size_t>(encoding) - static_cast<std::size_t>(Encoding::Ibm866)];
}

// Includes form feed, used for encoding labels; HTTP whitespace below does not.
bool is_ascii_whitespace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_http_whitespace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The characters an HTTP token allows.
bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!is_token_char(c)) return false;
    return true;
}

// The header value is visible ASCII here, so every character but the controls qualifies.
bool is_quoted_string_token(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab is allowed; bytes from 0x80 up pass as well.
        if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) return false;
    }
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim(std::string_view text, bool (*is_space)(char)) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trim_end(std::string_view text, bool (*is_space)(char)) {
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// "Collect an HTTP quoted string" with the value extracted; `position` starts at the quote.
std::string collect_quoted(std::string_view input, std::size_t& position) {
    std::string value;
    // Skips the opening quote.
    ++position;
    for (;;) {
        while (position < input.size() && input[position] != '"' && input[position] != '\\')
            value += input[position++];
        if (position >= input.size()) break;
        const char quote_or_backslash = input[position++];
        // A backslash takes the next character literally, e.g. `"a\"b";x` yields a"b with
        // `position` left on the ';'. A backslash at the very end is kept as is, and a missing
        // closing quote ends at the input's end.
        if (quote_or_backslash == '\\') {
            if (position >= input.size()) {
                value += '\\';
                break;
            }
            value += input[position++];
        } else {
            break;
        }
    }
    return value;
}

} // namespace

std::optional<Encoding> encoding_for_label(std::string_view label) {
    // Only ASCII letters are lowered; the search is a linear pass over the label list, with the
    // first exact match winning.
    const std::string wanted = ascii_lower(trim(label, is_ascii_whitespace));
    for (const EncodingLabel& entry : encoding_labels())
        if (entry.label == wanted) return entry.encoding;
    return std::nullopt;
}

std::optional<std::string> content_type_charset(std::string_view content_type) {
    for (char c : content_type) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return std::nullopt;
    }

    // The MIME Sniffing Standard's "parse a MIME type", keeping only the parameters.
    const std::string_view input = trim(content_type, is_http_whitespace);
    // The type must end at the '/' with no trailing space, since a space is no token character.
    std::size_t position = input.find('/');
    if (position == std::string_view::npos || !is_token(input.substr(0, position)))
        return std::nullopt;
    ++position;
    // The subtype runs to the first ';' and loses trailing HTTP whitespace, e.g. "text/html ;
    // charset=x" gives "html".
    const std::size_t subtype_end = std::min(input.find(';', position), input.size());
    if (!is_token(trim_end(input.substr(position, subtype_end - position), is_http_whitespace)))
        return std::nullopt;
    position = subtype_end;

    std::map<std::string, std::string> parameters;
    while (position < input.size()) {
        ++position;  // the ';'
        while (position < input.size() && is_http_whitespace(input[position])) ++position;
        const std::size_t name_start = position;
        while (position < input.size() && input[position] != ';' && input[position] != '=')
            ++position;
        // A name runs to the next ';' or '='; a name followed by ';' has no value and is dropped.
        const std::string name = ascii_lower(input.substr(name_start, position - name_start));
        if (position < input.size()) {
            if (input[position] == ';') continue;
            ++position;  // the '='
        }
        // A trailing "name=" with nothing after it ends the parsing.
        if (position >= input.size()) break;

        std::string value;
        if (input[position] == '"') {
            value = collect_quoted(input, position);
            while (position < input.size() && input[position] != ';') ++position;
        } else {
            const std::size_t value_start = position;
            while (position < input.size() && input[position] != ';') ++position;
            value = std::string(trim_end(input.substr(value_start, position - value_start),
                                         is_http_whitespace));
            // An empty unquoted value is dropped, while an empty quoted one is kept.
            if (value.empty()) continue;
        }
        // The first valid occurrence of a name wins, e.g. `charset="utf-8"; charset=latin1` gives
        // utf-8.
        if (is_token(name) && is_quoted_string_token(value) && !parameters.contains(name))
            parameters.emplace(name, std::move(value));
    }

    const auto charset = parameters.find("charset");
    if (charset == parameters.end()) return std::nullopt;
    return charset->second;
}

std::string decode_with(Encoding encoding, std::string_view bytes) {
    if (encoding == Encoding::Replacement) {
        // The decoder for encodings that are unsafe to read: one error for the whole input.
        return bytes.empty() ? std::string() : std::string(replacement_utf8);
    }
    // Bytes below 0x80 map to themselves and the rest to U+F780 onwards, e.g. 0x80 to U+F780 and
    // 0xFF to U+F7FF, each taking three UTF-8 bytes, hence the reserve.
    if (encoding == Encoding::XUserDefined) {
        std::string out;
        out.reserve(bytes.size() * 3);
        for (char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            append_utf8(out, byte < 0x80 ? byte : 0xF780 + (byte - 0x80u));
        }
        return out;
    }
    if (is_single_byte(encoding)) {
        const HighHalf& table = single_byte_table(encoding);
        std::string out;
        // Twice the input is only a starting reserve; entries such as U+FFFD take three bytes and
        // the string grows as needed.
        out.reserve(bytes.size() * 2);
        for (char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            append_utf8(out, byte < 0x80 ? byte : table[byte - 0x80u]);
        }
        return out;
    }
    return decode_with_icu(icu_converter(encoding), bytes);
}

std::string decode_body_text(std::string_view bytes, std::optional<std::string_view> content_type) {
    // A byte-order mark overrides any Content-Type charset, and it is stripped from the bytes
    // before decoding.
    if (bytes.starts_with("\xEF\xBB\xBF")) return decode_with(Encoding::Utf8, bytes.substr(3));
    if (bytes.starts_with("\xFE\xFF")) return decode_with(Encoding::Utf16Be, bytes.substr(2));
    if (bytes.starts_with("\xFF\xFE")) return decode_with(Encoding::Utf16Le, bytes.substr(2));

    // UTF-8 also serves when the charset names no known label, e.g. "text/html; charset=bogus".
    Encoding encoding = Encoding::Utf8;
    if (content_type) {
        if (const auto charset = content_type_charset(*content_type)) {
            if (const auto named = encoding_for_label(*charset)) encoding = *named;
        }
    }
    return decode_with(encoding, bytes);
}

} // namespace pv::cloud
