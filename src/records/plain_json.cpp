#include "records/plain_json.hpp"

#include "records/fields.hpp"

#include <charconv>
#include <cstdint>

namespace pv::records {
namespace {

// Deeper texts are left to the full reader.
constexpr int max_depth = 32;
// Longer digit runs are left to the full reader, which may read them as floating point.
constexpr std::size_t max_digits = 32;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_blanks(std::string_view text, std::size_t at) {
    while (at < text.size() && is_blank(text[at])) ++at;
    return at;
}

// A number token: its end, whether it has a fraction or exponent, and whether it is negative.
struct NumberToken {
    std::size_t end = 0;
    bool is_float = false;
    bool negative = false;
};

std::size_t digits_from(std::string_view text, std::size_t at) {
    while (at < text.size() && is_digit(text[at])) ++at;
    return at;
}

// A JSON number whose value is surely finite and, for an integer, surely fits 64 bits the way
// the full reader stores it (unsigned when not negative, signed otherwise).
std::optional<NumberToken> number_token(std::string_view text, std::size_t at) {
    NumberToken token;
    const std::size_t start = at;
    if (at < text.size() && text[at] == '-') {
        token.negative = true;
        ++at;
    }
    const std::size_t int_start = at;
    if (at >= text.size() || !is_digit(text[at])) return std::nullopt;
    if (text[at] == '0') ++at;
    else at = digits_from(text, at);
    const std::size_t int_digits = at - int_start;
    if (int_digits > max_digits) return std::nullopt;
    if (at < text.size() && text[at] == '.') {
        token.is_float = true;
        const std::size_t frac_start = ++at;
        at = digits_from(text, at);
        if (at == frac_start || at - frac_start > max_digits) return std::nullopt;
    }
    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        token.is_float = true;
        ++at;
        bool negative_exponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative_exponent = text[at++] == '-';
        const std::size_t exp_start = at;
        at = digits_from(text, at);
        if (at == exp_start || at - exp_start > 3) return std::nullopt;
        std::from_chars(text.data() + exp_start, text.data() + at, exponent);
        if (negative_exponent) exponent = -exponent;
    }
    if (token.is_float) {
        // Below 10^300 it cannot overflow; an underflow to zero is a valid number too.
        if (static_cast<long>(int_digits) + exponent > 300) return std::nullopt;
    } else if (int_digits > 18) {
        if (token.negative) {
            std::int64_t n = 0;
            if (std::from_chars(text.data() + start, text.data() + at, n).ec != std::errc{}) return std::nullopt;
        } else {
            std::uint64_t n = 0;
            if (std::from_chars(text.data() + start, text.data() + at, n).ec != std::errc{}) return std::nullopt;
        }
    }
    token.end = at;
    return token;
}

// A string of printable ASCII without escapes: the index after its closing quote.
std::optional<std::size_t> string_end(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    for (++at; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"') return at + 1;
        if (c == '\\' || c < 0x20 || c >= 0x7F) return std::nullopt;
    }
    return std::nullopt;
}

// An object member's key and the colon after it: the key's text, with `at` moved to the value.
std::optional<std::string_view> member_key(std::string_view text, std::size_t& at) {
    auto key_end = string_end(text, at);
    if (!key_end) return std::nullopt;
    const std::string_view key = text.substr(at + 1, *key_end - at - 2);
    at = skip_blanks(text, *key_end);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    at = skip_blanks(text, at + 1);
    return key;
}

// What follows an item of an array or object.
enum class Next { item, closed, invalid };

// The step from the end of an item at `at`: past the comma to the next item, or past `close`.
Next next_item(std::string_view text, std::size_t& at, char close) {
    at = skip_blanks(text, at);
    if (at >= text.size()) return Next::invalid;
    if (text[at] == close) {
        ++at;
        return Next::closed;
    }
    if (text[at] != ',') return Next::invalid;
    at = skip_blanks(text, at + 1);
    return Next::item;
}

// Reads the items of the array or object whose opening bracket is at `at`, through its `close`,
// leaving `at` past it: `read_item(at)` reads one item starting at `at` and leaves `at` at its end.
// False as soon as an item fails or what follows one is neither a comma nor `close`.
template <typename ReadItem>
bool read_items(std::string_view text, std::size_t& at, char close, ReadItem read_item) {
    at = skip_blanks(text, at + 1);
    if (at < text.size() && text[at] == close) {
        ++at;
        return true;
    }
    while (true) {
        if (!read_item(at)) return false;
        const Next next = next_item(text, at, close);
        if (next == Next::invalid) return false;
        if (next == Next::closed) return true;
    }
}

std::optional<std::size_t> value_end(std::string_view text, std::size_t at, int depth) {
    if (at >= text.size()) return std::nullopt;
    const char c = text[at];
    if (c == '"') return string_end(text, at);
    if (c == '-' || is_digit(c)) {
        auto token = number_token(text, at);
        if (!token) return std::nullopt;
        return token->end;
    }
    for (std::string_view word : {std::string_view("true"), std::string_view("false"), std::string_view("null")})
        if (text.substr(at, word.size()) == word) return at + word.size();
    if (c != '[' && c != '{') return std::nullopt;
    if (depth >= max_depth) return std::nullopt;
    const char close = c == '[' ? ']' : '}';
    const bool read = read_items(text, at, close, [&](std::size_t& item) {
        if (close == '}' && !member_key(text, item)) return false;
        auto end = value_end(text, item, depth + 1);
        if (!end) return false;
        item = *end;
        return true;
    });
    if (!read) return std::nullopt;
    return at;
}

// The number at `at` as the full reader gives it as a 64-bit float.
std::optional<double> number_value(std::string_view text, std::size_t& at) {
    auto token = number_token(text, at);
    if (!token) return std::nullopt;
    const char* first = text.data() + at;
    const char* last = text.data() + token->end;
    double value = 0;
    if (token->is_float) {
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc{} || end != last) return std::nullopt;
    } else if (token->negative) {
        std::int64_t n = 0;
        if (std::from_chars(first, last, n).ec != std::errc{}) return std::nullopt;
        value = static_cast<double>(n);
    } else {
        std::uint64_t n = 0;
        if (std::from_chars(first, last, n).ec != std::errc{}) return std::nullopt;
        value = static_cast<double>(n);
    }
    at = token->end;
    return value;
}

std::optional<std::uint64_t> unsigned_value(std::string_view text, std::size_t& at) {
    auto token = number_token(text, at);
    if (!token || token->is_float || token->negative) return std::nullopt;
    std::uint64_t n = 0;
    if (std::from_chars(text.data() + at, text.data() + token->end, n).ec != std::errc{}) return std::nullopt;
    at = token->end;
    return n;
}

std::optional<MemoryMatch> plain_match(std::string_view text, std::size_t& at) {
    if (at >= text.size() || text[at] != '{') return std::nullopt;
    MemoryMatch match;
    unsigned seen = 0;
    const bool read = read_items(text, at, '}', [&](std::size_t& item) {
        auto key = member_key(text, item);
        if (!key) return false;
        unsigned bit = 0;
        if (*key == "address") {
            bit = 1;
            auto address = unsigned_value(text, item);
            if (!address) return false;
            match.address = *address;
        } else if (*key == "prev_value" || *key == "current_value") {
            bit = *key == "prev_value" ? 2 : 4;
            auto value = number_value(text, item);
            if (!value) return false;
            (bit == 2 ? match.prev_value : match.current_value) = *value;
        } else if (*key == "data_type") {
            bit = 8;
            auto end = string_end(text, item);
            if (!end) return false;
            const std::string_view name = text.substr(item + 1, *end - item - 2);
            const auto& names = detail::Enum<DataType>::names;
            std::size_t i = 0;
            while (i < names.size() && names[i] != name) ++i;
            if (i == names.size()) return false;
            match.data_type = static_cast<DataType>(i);
            item = *end;
        } else {
            return false;
        }
        if ((seen & bit) != 0) return false;
        seen |= bit;
        return true;
    });
    if (!read || seen != 15) return std::nullopt;
    return match;
}

} // namespace

std::optional<std::size_t> plain_value_end(std::string_view text, std::size_t at) { return value_end(text, at, 0); }

std::optional<std::vector<std::pair<std::string_view, std::string_view>>> plain_object_members(std::string_view text) {
    std::size_t at = skip_blanks(text, 0);
    if (at >= text.size() || text[at] != '{') return std::nullopt;
    std::vector<std::pair<std::string_view, std::string_view>> members;
    const bool read = read_items(text, at, '}', [&](std::size_t& item) {
        auto key = member_key(text, item);
        if (!key) return false;
        auto end = value_end(text, item, 1);
        if (!end) return false;
        members.emplace_back(*key, text.substr(item, *end - item));
        item = *end;
        return true;
    });
    if (!read || skip_blanks(text, at) != text.size()) return std::nullopt;
    return members;
}

std::optional<std::string_view> plain_string(std::string_view text) {
    const std::size_t at = skip_blanks(text, 0);
    auto end = string_end(text, at);
    if (!end || skip_blanks(text, *end) != text.size()) return std::nullopt;
    return text.substr(at + 1, *end - at - 2);
}

std::optional<std::vector<MemoryMatch>> read_plain_memory_matches(std::string_view text) {
    std::size_t at = skip_blanks(text, 0);
    if (at >= text.size() || text[at] != '[') return std::nullopt;
    std::vector<MemoryMatch> matches;
    // One match is written in about 80 bytes; the list is never longer than the text allows.
    matches.reserve(text.size() / 64);
    const bool read = read_items(text, at, ']', [&](std::size_t& item) {
        auto match = plain_match(text, item);
        if (!match) return false;
        matches.push_back(*match);
        return true;
    });
    if (!read || skip_blanks(text, at) != text.size()) return std::nullopt;
    return matches;
}

} // namespace pv::records
