/*
 * Builds the JSON readers' error texts from two pieces: a rendering of the value that was found,
 * and a sentence form that places it before an expected-kind word. Integers and booleans are shown
 * in backticks, floats in the writer's number form, and strings in double quotes with control
 * characters escaped. for_each_utf8 hands single bytes and multi-byte sequences to separate
 * callbacks, so controls in the C0 and C1 ranges both come out as escapes.
 */
#include "records/json_errors.hpp"

#include "records/json_write.hpp"
#include "records/utf8.hpp"

#include <charconv>

namespace pv::records {
namespace {

// 24 characters hold any 64-bit integer (up to 20 digits plus a sign), so to_chars has room. For
// example, -1 gives "integer `-1`".
template <typename Integer>
std::string integer_text(Integer value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    std::string text = "integer `";
    text.append(digits, end);
    text += '`';
    return text;
}

void append_hex_escape(std::uint32_t code_point, std::string& out) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, code_point, 16).ptr;
    out += "\\u{";
    out.append(digits, end);
    out += '}';
}

// "{head}{found}, expected {expected}"
std::string found_but_expected(std::string_view head, std::string_view found, std::string_view expected) {
    std::string text(head);
    text += found;
    text += ", expected ";
    text += expected;
    return text;
}

} // namespace

std::string found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string found_integer(std::uint64_t value) { return integer_text(value); }

std::string found_integer(std::int64_t value) { return integer_text(value); }

// Uses format_f64 rather than write_f64, so a NaN or an infinity reads "floating point `NaN`" or
// "`inf`" rather than null.
std::string found_float(double value) { return "floating point `" + format_f64(value) + "`"; }

std::string found_string(std::string_view text) {
    std::string out = "string \"";
    detail::for_each_utf8(
        text,
        [&](char ch) {
            const auto c = static_cast<unsigned char>(ch);
            switch (c) {
            case '\0': out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    append_hex_escape(c, out);
                } else {
                    out += ch;
                }
            }
        },
        [&](std::string_view sequence) {
            // C1 controls (U+0080 to U+009F) are shown as escapes like the C0 ones.
            const auto second = static_cast<unsigned char>(sequence[1]);
            if (sequence[0] == '\xC2' && second < 0xA0) {
                append_hex_escape(second, out);
            } else {
                out += sequence;
            }
        });
    out += '"';
    return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
    return found_but_expected("invalid type: ", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return found_but_expected("invalid value: ", found, expected);
}

// For example, invalid_length(2, expected_struct_elements("MemoryMatch", 4)) gives "invalid length
// 2, expected struct MemoryMatch with 4 elements".
std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string expected_struct(std::string_view record) { return "struct " + std::string(record); }

std::string expected_struct_elements(std::string_view record, std::size_t fields) {
    return expected_struct(record) + " with " + std::to_string(fields) + " elements";
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

// Zero names gives "there are no variants", one gives "expected `a`", two give "expected `a` or
// `b`", and three or more give "expected one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
    std::string text = "unknown variant `" + std::string(name) + "`, ";
    if (names.empty()) return text + "there are no variants";
    text += "expected ";
    if (names.size() == 2) return text + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    if (names.size() > 2) text += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) text += ", ";
        text += '`';
        text += names[i];
        text += '`';
    }
    return text;
}

} // namespace pv::records
