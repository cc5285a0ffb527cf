/*
 * Reads JSON text straight into the shared records, with no tree in between, by moving one byte
 * cursor through the text. TextReaderAccess keeps no state of its own: it works on a TextReader's
 * text, index, remaining depth and error text. Its read overloads are chosen by the field's C++
 * type: strings, bools, doubles, unsigned integers, optionals, vectors, the two enums, and any
 * other type as a record described by the detail field tables. Keys a record does not know are
 * skipped with skip_value. The first failure stores one message with a line and column, and every
 * caller stops on it.
 */
#include "records/text_reader.hpp"

#include "records/fields.hpp"
#include "records/json_errors.hpp"
#include "records/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

namespace pv::records {

// Syntax texts of the text reader.
namespace {
// fail_at appends " at line L column C" to each of these texts when it stores one.
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view expected_colon = "expected `:`";
constexpr std::string_view expected_list_comma_or_end = "expected `,` or `]`";
constexpr std::string_view expected_object_comma_or_end = "expected `,` or `}`";
constexpr std::string_view expected_ident = "expected ident";
constexpr std::string_view expected_value = "expected value";
constexpr std::string_view invalid_escape = "invalid escape";
constexpr std::string_view invalid_number = "invalid number";
constexpr std::string_view number_out_of_range = "number out of range";
constexpr std::string_view invalid_code_point = "invalid unicode code point";
constexpr std::string_view control_character = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view key_must_be_a_string = "key must be a string";
constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
constexpr std::string_view trailing_comma = "trailing comma";
constexpr std::string_view trailing_characters = "trailing characters";
constexpr std::string_view unexpected_end_of_hex_escape = "unexpected end of hex escape";
constexpr std::string_view recursion_limit_exceeded = "recursion limit exceeded";
} // namespace

// The reader proper. Every method answers false after recording one error text with its
// position; the caller then gives up at once, so nothing half read is ever handed out.
struct TextReaderAccess {
    // Every read and move goes through this reference. deserialize_value and a later
    // TextReader::finish on the same reader therefore share one position and one error.
    TextReader& r;

    // A number as met in the text: an integer that fits 64 bits, or a float.
    struct Number {
        // Only the member that matches kind holds the value. For example, "5" gives
        // unsigned_integer with u = 5, "-5" gives negative_integer with i = -5, and "5.0" gives
        // floating with f = 5.0.
        enum class Kind { unsigned_integer, negative_integer, floating } kind = Kind::unsigned_integer;
        std::uint64_t u = 0;
        std::int64_t i = 0;
        double f = 0;
    };

    // A reader whose error text is set has already failed. deserialize_value and finish check this
    // first, so such a reader keeps returning its first message.
    bool failed() const { return !r.error_.empty(); }
    const std::string& message() const { return r.error_; }

    std::optional<unsigned char> peek() const {
        if (r.index_ >= r.text_.size()) return std::nullopt;
        return static_cast<unsigned char>(r.text_[r.index_]);
    }
    // The end of the text reads as 0, which none of the digit, sign or punctuation tests in the
    // callers match.
    unsigned char peek_or_null() const { return peek().value_or(0); }
    void eat() { ++r.index_; }
    std::optional<unsigned char> next() {
        auto c = peek();
        if (c) eat();
        return c;
    }

    // Line and column of the byte before `at` (the last one consumed); column 0 before the
    // first byte of a line.
    bool fail_at(std::size_t at, std::string_view message) {
        // Worked example: text "ab\ncd" with at = 4. The newline is at 2, so the line starts at 3.
        // One newline comes before that, so line = 2, and column = 4 − 3 = 1, the 'c' just
        // consumed.
        const std::string_view before = r.text_.substr(0, at);
        const std::size_t newline = before.rfind('\n');
        const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
        const auto line = 1 + std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
        r.error_ = std::string(message) + " at line " + std::to_string(line) + " column " +
                   std::to_string(at - line_start);
        return false;
    }
    // At the last byte consumed.
    bool error(std::string_view message) { return fail_at(r.index_, message); }
    // At the byte about to be read.
    bool peek_error(std::string_view message) { return fail_at(std::min(r.text_.size(), r.index_ + 1), message); }

    std::optional<unsigned char> skip_whitespace() {
        while (auto c = peek()) {
            if (*c != ' ' && *c != '\n' && *c != '\t' && *c != '\r') return c;
            eat();
        }
        return std::nullopt;
    }

    bool enter() {
        // The depth counts down. Reaching zero fails before the bracket is consumed. Only a
        // successful read calls leave, and a failed read ends the whole parse, so the count is
        // never restored after a failure.
        if (--r.remaining_depth_ == 0) return peek_error(recursion_limit_exceeded);
        eat();
        return true;
    }
    void leave() { ++r.remaining_depth_; }

    // The caller has already consumed the first letter. A mismatch is reported at the byte that
    // was just consumed.
    bool parse_ident(std::string_view rest) {
        for (char expected : rest) {
            const auto c = next();
            if (!c) return error(eof_value);
            if (*c != static_cast<unsigned char>(expected)) return error(expected_ident);
        }
        return true;
    }

    // Numbers. The value of a float is the correctly rounded value of its whole text.
    bool parse_number(bool positive, Number& out) {
        // For a negative number the caller has already eaten the '-'. Stepping back one byte lets
        // to_double and all_zero_digits see the sign.
        const std::size_t start = positive ? r.index_ : r.index_ - 1;
        const auto first = next();
        if (!first) return error(eof_value);
        std::uint64_t significand = 0;
        bool fits = true;
        if (*first == '0') {
            if (const auto c = peek_or_null(); c >= '0' && c <= '9') return peek_error(invalid_number);
        } else if (*first >= '1' && *first <= '9') {
            significand = *first - '0';
            for (unsigned char c = peek_or_null(); c >= '0' && c <= '9'; c = peek_or_null()) {
                const unsigned digit = c - '0';
                // This is the overflow test done before multiplying. With significand
                // 1844674407370955161, digit 5 still fits (it gives UINT64_MAX), but digit 6 does
                // not. After that the significand wraps and is no longer used, because the value
                // is reparsed from the text.
                if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) fits = false;
                significand = significand * 10 + digit;
                eat();
            }
        } else {
            return error(invalid_number);
        }
        // An integer too long for 64 bits, such as 18446744073709551616, is read as a float.
        bool floating = !fits;
        bool exponent_overflow = false;
        if (peek_or_null() == '.') {
            floating = true;
            eat();
            bool digits = false;
            for (unsigned char c = peek_or_null(); c >= '0' && c <= '9'; c = peek_or_null()) {
                eat();
                digits = true;
            }
            // With bytes left after the point the error is invalid_number; at the end of the text
            // it is the EOF text.
            if (!digits) return peek_error(peek() ? invalid_number : eof_value);
        }
        if (const auto c = peek_or_null(); c == 'e' || c == 'E') {
            floating = true;
            eat();
            bool negative_exponent = false;
            if (const auto sign = peek_or_null(); sign == '+' || sign == '-') {
                negative_exponent = sign == '-';
                eat();
            }
            const auto digit = next();
            if (!digit) return error(eof_value);
            if (*digit < '0' || *digit > '9') return error(invalid_number);
            std::int64_t exponent = *digit - '0';
            for (unsigned char d = peek_or_null(); d >= '0' && d <= '9'; d = peek_or_null()) {
                eat();
                exponent = exponent * 10 + (d - '0');
                // Accumulation stops past the int32 range. The remaining exponent digits are eaten
                // without being used, so no exponent length can overflow the counter.
                if (exponent > std::numeric_limits<std::int32_t>::max()) {
                    // A zero significand or a negative exponent make zero; else the number is too large.
                    if (!negative_exponent && !all_zero_digits(start, r.index_)) return error(number_out_of_range);
                    // This point is reached only with a negative exponent or an all-zero
                    // significand. Either way the number is zero.
                    exponent_overflow = true;
                    while (peek_or_null() >= '0' && peek_or_null() <= '9') eat();
                    break;
                }
            }
        }
        if (!floating) {
            if (positive) {
                out.kind = Number::Kind::unsigned_integer;
                out.u = significand;
                return true;
            }
            // -0 and integers below the signed range are floats.
            if (significand != 0 && significand <= std::uint64_t{1} << 63) {
                out.kind = Number::Kind::negative_integer;
                // -2^63 cannot be made by negating an int64, so it maps straight to the minimum.
                // For example, "-9223372036854775808" is negative_integer, while
                // "-9223372036854775809" and "-0" fall through to floating.
                out.i = significand == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min()
                                                               : -static_cast<std::int64_t>(significand);
                return true;
            }
        }
        out.kind = Number::Kind::floating;
        // A flagged exponent here means the value underflowed to zero, so only the sign is kept.
        if (exponent_overflow) {
            out.f = positive ? 0.0 : -0.0;
            return true;
        }
        // The whole token, sign included, is parsed again to get a correctly rounded double.
        return to_double(start, r.index_, out.f);
    }

    // Only the mantissa is scanned, and the scan stops at the exponent letter. The '-', '.' and
    // '0' bytes are passed over.
    bool all_zero_digits(std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to; ++i) {
            const char c = r.text_[i];
            if (c == 'e' || c == 'E') break;
            if (c >= '1' && c <= '9') return false;
        }
        return true;
    }

    bool to_double(std::size_t from, std::size_t to, double& out) {
        const char* first = r.text_.data() + from;
        const char* last = r.text_.data() + to;
        const auto [end, code] = std::from_chars(first, last, out);
        // A range error, a short parse or an infinite result is sent to too_large. For example,
        // "1e400" becomes a number_out_of_range error, while "1e-400" becomes 0.0 and "-1e-400"
        // becomes -0.0.
        if (code == std::errc{} && end == last && std::isfinite(out)) return true;
        if (too_large(from, to)) return error(number_out_of_range);
        out = r.text_[from] == '-' ? -0.0 : 0.0;
        return true;
    }

    // Whether the well-formed number text from..to overflows rather than underflows; asked only
    // once the conversion reported a range error. The text's magnitude is 10 to the power of
    // (place of its first significant digit + exponent).
    bool too_large(std::size_t from, std::size_t to) const {
        std::string_view text = r.text_.substr(from, to - from);
        if (text.front() == '-') text.remove_prefix(1);
        const std::size_t e = std::min(text.find_first_of("eE"), text.size());
        const std::string_view mantissa = text.substr(0, e);
        const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
        const std::size_t first = mantissa.find_first_of("123456789");
        // A mantissa with no nonzero digit is zero, which can only underflow.
        if (first == std::string_view::npos) return false;
        // Worked example: in "12.5e308" the point is at 2 and the first digit at 0, so place = 1
        // and the sum is 309, which overflows. In "0.5e-320", place = -1 and the sum is -321,
        // which underflows.
        const std::int64_t place = first < point ? static_cast<std::int64_t>(point - first) - 1
                                                 : -static_cast<std::int64_t>(first - point);
        std::int64_t exponent = 0;
        if (e < text.size()) {
            std::string_view digits = text.substr(e + 1);
            const bool negative = digits.front() == '-';
            if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
            for (char c : digits) {
                // Digits stop counting near 10^7, far past any double's range, so the sum cannot
                // wrap and its sign still decides.
                if (exponent < 1000000) exponent = exponent * 10 + (c - '0');
            }
            if (negative) exponent = -exponent;
        }
        return place + exponent > 0;
    }

    // Strings: the opening quotation mark is already consumed.
    bool parse_escape(std::string& out) {
        const auto c = next();
        if (!c) return error(eof_string);
        switch (*c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': return parse_unicode_escape(out);
        default: return error(invalid_escape);
        }
    }

    bool hex_escape(unsigned& value) {
        // With fewer than four bytes left, the cursor moves to the end so the EOF error points at
        // the end of the text.
        if (r.text_.size() - r.index_ < 4) {
            r.index_ = r.text_.size();
            return error(eof_string);
        }
        value = 0;
        bool ok = true;
        for (int k = 0; k < 4; ++k) {
            const char c = r.text_[r.index_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                ok = false;
            }
        }
        // All four bytes are consumed before a bad digit is reported, so the error points at the
        // fourth byte.
        return ok || error(invalid_escape);
    }

    // Worked example: cp 0xE9 is below 0x800, so it becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
    // 0xA9.
    static void append_utf8(std::uint32_t cp, std::string& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool parse_unicode_escape(std::string& out) {
        unsigned first = 0;
        if (!hex_escape(first)) return false;
        if (first >= 0xDC00 && first <= 0xDFFF) return error(lone_surrogate);
        if (first < 0xD800 || first > 0xDBFF) {
            append_utf8(first, out);
            return true;
        }
        // The backslash is eaten only if present, and then the 'u' is tested. At the end of the
        // text the error is eof_string; otherwise one more byte is consumed before
        // unexpected_end_of_hex_escape.
        if (peek_or_null() != '\\' || (eat(), peek_or_null() != 'u')) {
            if (!peek()) return error(eof_string);
            eat();
            return error(unexpected_end_of_hex_escape);
        }
        eat();
        unsigned second = 0;
        if (!hex_escape(second)) return false;
        if (second < 0xDC00 || second > 0xDFFF) return error(lone_surrogate);
        // Worked example: D83D with DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
        // as four bytes.
        append_utf8(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), out);
        return true;
    }

    bool parse_string(std::string& out) {
        out.clear();
        for (;;) {
            const std::size_t start = r.index_;
            // A run of bytes that needs no handling is copied with one append. The loop stops only
            // at a quote, a backslash or a control byte.
            while (r.index_ < r.text_.size()) {
                const auto c = static_cast<unsigned char>(r.text_[r.index_]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++r.index_;
            }
            out.append(r.text_, start, r.index_ - start);
            const auto c = next();
            if (!c) return error(eof_string);
            // UTF-8 validity is checked once, on the whole decoded string at the closing quote, so
            // bytes from raw text and bytes from escapes are checked alike.
            if (*c == '"') return detail::is_utf8(out) || error(invalid_code_point);
            if (*c != '\\') return error(control_character);
            if (!parse_escape(out)) return false;
        }
    }

    bool skip_escape() {
        const auto c = next();
        if (!c) return error(eof_string);
        switch (*c) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return true;
        case 'u': {
            unsigned ignored = 0;
            return hex_escape(ignored);
        }
        default: return error(invalid_escape);
        }
    }

    // A skipped string is checked for its syntax only.
    bool skip_string() {
        for (;;) {
            const auto c = next();
            if (!c) return error(eof_string);
            if (*c == '"') return true;
            if (*c == '\\') {
                if (!skip_escape()) return false;
            } else if (*c < 0x20) {
                return error(control_character);
            }
        }
    }

    // The same grammar as parse_number, but the size is never checked, so a skipped value of any
    // magnitude is accepted.
    bool skip_number() {
        // For a negative number skip_value has already eaten the '-'.
        unsigned char c = next().value_or(0);
        if (c == '0') {
            if (const auto d = peek_or_null(); d >= '0' && d <= '9') return peek_error(invalid_number);
        } else if (c >= '1' && c <= '9') {
            while (peek_or_null() >= '0' && peek_or_null() <= '9') eat();
        } else {
            return error(invalid_number);
        }
        if (peek_or_null() == '.') {
            eat();
            bool digits = false;
            while (peek_or_null() >= '0' && peek_or_null() <= '9') {
                eat();
                digits = true;
            }
            if (!digits) return peek_error(invalid_number);
        }
        if (c = peek_or_null(); c == 'e' || c == 'E') {
            eat();
            if (const auto sign = peek_or_null(); sign == '+' || sign == '-') eat();
            const unsigned char digit = next().value_or(0);
            if (digit < '0' || digit > '9') return error(invalid_number);
            while (peek_or_null() >= '0' && peek_or_null() <= '9') eat();
        }
        return true;
    }

    // Any well-formed value, its content unread; nesting counts against the limit.
    bool skip_value() {
        const auto c = skip_whitespace();
        if (!c) return peek_error(eof_value);
        switch (*c) {
        // The first letter is eaten here and parse_ident checks the rest.
        case 'n': eat(); return parse_ident("ull");
        case 't': eat(); return parse_ident("rue");
        case 'f': eat(); return parse_ident("alse");
        case '-': eat(); return skip_number();
        case '"': eat(); return skip_string();
        // The bracket is not eaten here, because enter consumes it only after the depth check.
        case '[': return skip_array();
        case '{': return skip_object();
        default:
            if (*c >= '0' && *c <= '9') return skip_number();
            return peek_error(expected_value);
        }
    }

    bool skip_array() {
        if (!enter()) return false;
        auto c = skip_whitespace();
        if (c == ']') {
            eat();
            leave();
            return true;
        }
        if (!c) return peek_error(eof_list);
        for (;;) {
            if (!skip_value()) return false;
            c = skip_whitespace();
            if (c == ',') {
                eat();
                continue;
            }
            if (c == ']') {
                eat();
                leave();
                return true;
            }
            // After a value, only ',' or ']' may follow. The error names which one was expected,
            // or reports the end of the text.
            return peek_error(c ? expected_list_comma_or_end : eof_list);
        }
    }

    bool skip_object() {
        if (!enter()) return false;
        auto c = skip_whitespace();
        if (c == '}') {
            eat();
            leave();
            return true;
        }
        for (;;) {
            if (!c) return peek_error(eof_object);
            // Object keys must be strings. A key is checked for syntax only and never stored.
            if (c != '"') return peek_error(key_must_be_a_string);
            eat();
            if (!skip_string() || !parse_colon() || !skip_value()) return false;
            c = skip_whitespace();
            if (c == ',') {
                eat();
                c = skip_whitespace();
                continue;
            }
            if (c == '}') {
                eat();
                leave();
                return true;
            }
            return c ? peek_error(expected_object_comma_or_end) : peek_error(eof_object);
        }
    }

    bool parse_colon() {
        const auto c = skip_whitespace();
        if (c == ':') {
            eat();
            return true;
        }
        return peek_error(c ? expected_colon : eof_object);
    }

    // The value at the reader is of the wrong kind: read it to name it in the error.
    bool invalid_type_here(std::string_view expected) {
        std::string found;
        switch (peek_or_null()) {
        case 'n':
            eat();
            if (!parse_ident("ull")) return false;
            found = found_null;
            break;
        case 't':
            eat();
            if (!parse_ident("rue")) return false;
            found = found_bool(true);
            break;
        case 'f':
            eat();
            if (!parse_ident("alse")) return false;
            found = found_bool(false);
            break;
        case '"': {
            eat();
            std::string text;
            if (!parse_string(text)) return false;
            found = found_string(text);
            break;
        }
        // For arrays and objects only the opening bracket is looked at. Nothing is read or
        // consumed.
        case '[': found = found_sequence; break;
        case '{': found = found_map; break;
        default: {
            const auto c = peek_or_null();
            if (c != '-' && (c < '0' || c > '9')) return peek_error(expected_value);
            if (c == '-') eat();
            Number number;
            if (!parse_number(c != '-', number)) return false;
            found = describe(number);
        }
        }
        // For a scalar the whole value has been read first, so the message can name it. The
        // position is the last byte of that value.
        return error(invalid_type(found, expected));
    }

    static std::string describe(const Number& number) {
        switch (number.kind) {
        case Number::Kind::unsigned_integer: return found_integer(number.u);
        case Number::Kind::negative_integer: return found_integer(number.i);
        case Number::Kind::floating: break;
        }
        return found_float(number.f);
    }

    // Field kinds.
    bool read(std::string& out) {
        const auto c = skip_whitespace();
        if (!c) return peek_error(eof_value);
        // A value of another kind is read by invalid_type_here so that the error can say what was
        // found.
        if (*c != '"') return invalid_type_here(expected_string);
        eat();
        return parse_string(out);
    }

    bool read(bool& out) {
        const auto c = skip_whitespace();
        if (!c) return peek_error(eof_value);
        if (*c == 't') {
            eat();
            out = true;
            return parse_ident("rue");
        }
        if (*c == 'f') {
            eat();
            out = false;
            return parse_ident("alse");
        }
        return invalid_type_here(expected_boolean);
    }

    // The minus is eaten here, which is why parse_number steps back one byte to find its start.
    bool read_number(Number& out, std::string_view expected) {
        const auto c = skip_whitespace();
        if (!c) return peek_error(eof_value);
        if (*c == '-') {
            eat();
            return parse_number(false, out);
        }
        if (*c >= '0' && *c <= '9') return parse_number(true, out);
        return invalid_type_here(expected);
    }

    bool read(double& out) {
        Number number;
        if (!read_number(number, expected_f64)) return false;
        switch (number.kind) {
        // Converting a large 64-bit integer to double may round it. For example,
        // 18446744073709551615 becomes 18446744073709551616.0.
        case Number::Kind::unsigned_integer: out = static_cast<double>(number.u); break;
        case Number::Kind::negative_integer: out = static_cast<double>(number.i); break;
        case Number::Kind::floating: out = number.f; break;
        }
        return true;
    }

    // Worked examples with the u8 limit 0xFF: 300 and -1 give invalid_value, 1.0 gives
    // invalid_type naming a float, and 255 is stored.
    bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view word) {
        Number number;
        if (!read_number(number, word)) return false;
        switch (number.kind) {
        case Number::Kind::unsigned_integer:
            if (number.u > max) return error(invalid_value(found_integer(number.u), word));
            out = number.u;
            return true;
        case Number::Kind::negative_integer: return error(invalid_value(found_integer(number.i), word));
        case Number::Kind::floating: break;
        }
        return error(invalid_type(found_float(number.f), word));
    }

    bool read(std::uint64_t& out) { return read_unsigned(out, std::numeric_limits<std::uint64_t>::max(), expected_u64); }

    template <typename E>
    bool enum_from_name(std::string_view name, E& out) {
        // A name's position in the table becomes the enum value. An unknown name gets an error
        // that lists the accepted names.
        const auto& names = detail::Enum<E>::names;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                out = static_cast<E>(i);
                return true;
            }
        }
        return error(unknown_variant(name, names));
    }

    template <typename E>
    bool read_variant_name(E& out, std::string_view expected) {
        const auto c = skip_whitespace();
        if (!c) return peek_error(eof_value);
        if (*c != '"') return invalid_type_here(expected);
        eat();
        std::string name;
        return parse_string(name) && enum_from_name(name, out);
    }

    template <typename E>
    bool read_enum(E& out) {
        const auto c = skip_whitespace();
        if (!c) return peek_error(eof_value);
        if (*c == '"') return read_variant_name(out, expected_variant_identifier);
        if (*c != '{') return peek_error(expected_value);
        // Depth is counted for the one-member object form. leave runs after the null, before the
        // closing brace is checked.
        if (!enter()) return false;
        if (!read_variant_name(out, expected_variant_identifier) || !parse_colon()) return false;
        const auto unit = skip_whitespace();
        if (!unit) return peek_error(eof_value);
        if (*unit != 'n') return invalid_type_here(expected_unit);
        eat();
        if (!parse_ident("ull")) return false;
        leave();
        const auto close = skip_whitespace();
        if (close == '}') {
            eat();
            return true;
        }
        return error(close ? expected_value : eof_object);
    }

    // Before an element of an array or a member of an object: `more` stays unset at the closing
    // `close`; the separating comma is consumed, and a comma right before `close` is refused.
    bool next_item(char close, std::string_view eof_text, std::string_view comma_or_end, bool& first, bool& more) {
        auto c = skip_whitespace();
        more = false;
        // The closing bracket is left unconsumed, so the caller eats it.
        if (c == close) return true;
        if (!c) return peek_error(eof_text);
        if (c == ',' && !first) {
            eat();
            c = skip_whitespace();
        } else if (first) {
            first = false;
        } else {
            return peek_error(comma_or_end);
        }
        // For example, "[1,]" is refused here rather than read as a one-element array.
        if (c == close) return peek_error(trailing_comma);
        if (!c) return peek_error(eof_value);
        more = true;
        return true;
    }

    bool next_element(bool& first, bool& more) {
        return next_item(']', eof_list, expected_list_comma_or_end, first, more);
    }

    // Used once a fixed number of elements has been read. A further element is reported as
    // trailing_characters, and a comma followed directly by ']' as trailing_comma.
    bool end_array() {
        auto c = skip_whitespace();
        if (c == ']') {
            eat();
            return true;
        }
        if (c == ',') {
            eat();
            c = skip_whitespace();
            return peek_error(c == ']' ? trailing_comma : trailing_characters);
        }
        return peek_error(c ? trailing_characters : eof_list);
    }

    template <typename T>
    bool read_list(std::vector<T>& out) {
        const auto c = skip_whitespace();
        if (!c) return peek_error(eof_value);
        if (*c != '[') return invalid_type_here(expected_sequence);
        if (!enter()) return false;
        std::vector<T> items;
        bool first = true;
        for (;;) {
            bool more = false;
            if (!next_element(first, more)) return false;
            if (!more) break;
            T item{};
            if (!read(item)) return false;
            items.push_back(std::move(item));
        }
        // next_element leaves the ']' unconsumed, and end_array eats it.
        leave();
        if (!end_array()) return false;
        out = std::move(items);
        return true;
    }

    template <typename R>
    bool read_record(R& out) {
        using Table = detail::Record<R>;
        constexpr std::size_t count = detail::field_count<R>;
        constexpr auto keys = detail::field_keys<R>();
        constexpr auto required = detail::field_required<R>();
        const auto read_field = [&](std::size_t index) {
            return detail::visit_field(out, index, [&](std::string_view, auto& member) { return read(member); });
        };

        const auto c = skip_whitespace();
        if (!c) return peek_error(eof_value);
        if (*c == '[') {
            if (!enter()) return false;
            bool first = true;
            for (std::size_t i = 0; i < count; ++i) {
                bool more = false;
                if (!next_element(first, more)) return false;
                if (!more) {
                    eat();
                    // With more unset the cursor is at ']'. It is eaten, and the error reports how
                    // many elements, i, were found against the count expected.
                    return error(invalid_length(i, expected_struct_elements(Table::name, count)));
                }
                if (!read_field(i)) return false;
            }
            leave();
            // The array form needs exactly count elements. An extra one fails in end_array.
            return end_array();
        }
        if (*c != '{') return invalid_type_here(expected_struct(Table::name));
        if (!enter()) return false;
        std::array<bool, count> seen{};
        bool first = true;
        std::string key;
        for (;;) {
            bool more = false;
            if (!next_item('}', eof_object, expected_object_comma_or_end, first, more)) return false;
            if (!more) break;
            if (peek_or_null() != '"') return peek_error(key_must_be_a_string);
            eat();
            if (!parse_string(key)) return false;
            // Keys are looked up linearly in the record's field table. The match's position is the
            // field index visit_field uses.
            const auto* hit = std::find(keys.begin(), keys.end(), key);
            if (hit == keys.end()) {
                // A key this record does not know still has its value checked for syntax and is
                // then skipped.
                if (!parse_colon() || !skip_value()) return false;
                continue;
            }
            const auto index = static_cast<std::size_t>(hit - keys.begin());
            // A repeated known key fails before its value is read. An unknown key may repeat.
            if (seen[index]) return error(duplicate_field(key));
            if (!parse_colon() || !read_field(index)) return false;
            seen[index] = true;
        }
        // This eats the '}' that next_item left behind.
        eat();
        leave();
        for (std::size_t i = 0; i < count; ++i) {
            // Required fields are checked only once the whole object has been read. If several are
            // missing, the first in declaration order is named.
            if (required[i] && !seen[i]) return error(missing_field(keys[i]));
        }
        return true;
    }

    template <typename T>
    bool read(std::optional<T>& out) {
        // A null makes the optional empty. Anything else must read as the inner type.
        if (skip_whitespace() == 'n') {
            eat();
            out.reset();
            return parse_ident("ull");
        }
        T inner{};
        if (!read(inner)) return false;
        out = std::move(inner);
        return true;
    }

    bool read(std::uint8_t& out) {
        std::uint64_t wide = 0;
        if (!read_unsigned(wide, 0xFF, expected_u8)) return false;
        out = static_cast<std::uint8_t>(wide);
        return true;
    }

    bool read(CheatType& out) { return read_enum(out); }
    bool read(DataType& out) { return read_enum(out); }

    template <typename T>
    bool read(std::vector<T>& out) {
        return read_list(out);
    }

    // Any type without its own overload is read as a record, which needs detail field tables for
    // that type.
    template <typename R>
    bool read(R& out) {
        return read_record(out);
    }

    bool finish() {
        const auto c = skip_whitespace();
        // Only whitespace may follow the value. Any other byte is trailing_characters.
        return !c || peek_error(trailing_characters);
    }
};

namespace {

template <typename T>
Result<T> deserialize_value(TextReader& reader) {
    TextReaderAccess access{reader};
    T out{};
    // If the reader has already failed, its stored message is returned and nothing more is read.
    if (access.failed() || !access.read(out)) return Error{access.message()};
    return out;
}

template <typename T>
Result<T> deserialize_body(std::string_view text) {
    TextReader reader(text);
    auto result = deserialize_value<T>(reader);
    if (!result) return result;
    // A whole body must be one value with nothing but whitespace after it.
    if (auto end = reader.finish(); !end) return Error{end.error()};
    return result;
}

} // namespace

Result<bool> TextReader::finish() {
    TextReaderAccess access{*this};
    if (access.failed() || !access.finish()) return Error{error_};
    return true;
}

Result<CloudIndexResponse> deserialize_cloud_index_response(std::string_view text) {
    return deserialize_body<CloudIndexResponse>(text);
}
Result<TrainerManifest> deserialize_trainer_manifest(std::string_view text) {
    return deserialize_body<TrainerManifest>(text);
}
// These forms read one value and leave the cursor after it, so the caller can go on reading or
// call finish.
Result<CheatType> deserialize_cheat_type(TextReader& reader) { return deserialize_value<CheatType>(reader); }
Result<CheatItem> deserialize_cheat_item(TextReader& reader) { return deserialize_value<CheatItem>(reader); }
Result<std::vector<CheatItem>> deserialize_cheat_items(TextReader& reader) {
    return deserialize_value<std::vector<CheatItem>>(reader);
}
Result<TrainerSummary> deserialize_trainer_summary(TextReader& reader) {
    return deserialize_value<TrainerSummary>(reader);
}
Result<std::vector<TrainerSummary>> deserialize_trainer_summaries(TextReader& reader) {
    return deserialize_value<std::vector<TrainerSummary>>(reader);
}
Result<TrainerManifest> deserialize_trainer_manifest(TextReader& reader) {
    return deserialize_value<TrainerManifest>(reader);
}
Result<CloudIndexResponse> deserialize_cloud_index_response(TextReader& reader) {
    return deserialize_value<CloudIndexResponse>(reader);
}

} // namespace pv::records
