/*
 * Produces the texts that name a JSON value in argument errors. describe_found switches on the
 * value's type, quoting strings through append_quoted and formatting floats through format_f64.
 * format_f64 reshapes std::to_chars' shortest scientific output into plain decimal for magnitudes
 * in [1e-5, 1e16), and into mantissa-and-exponent form otherwise.
 */
#include "lib/json_found.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pv::lib {
namespace {

// Bytes at or above 0x80 are copied unchanged, so UTF-8 text passes through as it is.
void append_quoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // A NUL gets its own short escape, before the generic control-byte branch below.
        case '\0': out += "\\0"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[16];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(byte));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

std::string format_f64(double value) {
    // Zero is handled first because it would fail the magnitude test below and come out as "0e+0";
    // here it keeps its sign, so -0.0 gives "-0.0".
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    // The shortest digits that read back exactly, in scientific form: "d[.ddd]e[+-]x".
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // 64 bytes holds any finite double's shortest scientific form, so this branch only guards the
    // error code.
    if (ec != std::errc{}) return "null";
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    std::string out;
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e))
        if (c != '.') digits += c;
    // For example, "1.5e-07" gives digits "15" and exponent -7.
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-5 && magnitude < 1e16) {
        if (exponent >= 0) {
            // For 100, "1e+02" gives digits "1" and 3 integer digits, so "1", two zeros and ".0"
            // make "100.0". For 12.5, "1.25e+01" splits into "12.5".
            const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integer_digits) {
                out += digits;
                out.append(integer_digits - digits.size(), '0');
                out += ".0";
            } else {
                out += digits.substr(0, integer_digits);
                out += '.';
                out += digits.substr(integer_digits);
            }
        } else {
            // For example, 0.00125 is "1.25e-03": "0.", then two zeros, then "125" make "0.00125".
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
        return out;
    }
    out += digits.front();
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    // to_string drops to_chars' leading zero, so 1.5e-7 gives "1.5e-7" and 1e16 gives "1e+16".
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(exponent < 0 ? -exponent : exponent);
    return out;
}

std::string describe_found(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null: return "null";
    case Type::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // Signed and unsigned JSON integers are both described as "integer".
    case Type::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_float: return "floating point `" + format_f64(value.get<double>()) + "`";
    case Type::string: {
        std::string out = "string ";
        append_quoted(out, value.get_ref<const std::string&>());
        return out;
    }
    case Type::array: return "sequence";
    case Type::object: return "map";
    // Binary and discarded values leave the switch and are also described as "map".
    case Type::binary:
    case Type::discarded: break;
    }
    return "map";
}

} // namespace pv::lib
