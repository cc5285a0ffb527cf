#include "import/script_aob.hpp"

#include "import/script_text.hpp"
#include "memory/aob.hpp"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pv::import {
namespace {

// Where a pattern-scan call begins; its arguments are split by hand so that calls with a module
// name or a start and stop address in front of the bytes are found too. Group 1 tells the kind.
constexpr char16_t call_head_expression[] = u"(?i)aobscan(module|region)?\\s*\\(";

// aobscanregion(name, start, stop, bytes): the index of its byte-list argument.
constexpr std::size_t region_bytes_argument = 3;

bool is_hex_digit(UChar32 c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The characters a byte list spells its wildcards with.
bool is_wildcard_char(UChar32 c) { return c == '?' || c == '*' || c == 'x' || c == 'X'; }

bool is_wildcard_token(std::string_view token) {
    return std::all_of(token.begin(), token.end(), [](char c) { return is_wildcard_char(static_cast<unsigned char>(c)); });
}

bool is_hex_token(std::string_view token) {
    return std::all_of(token.begin(), token.end(), [](char c) { return is_hex_digit(static_cast<unsigned char>(c)); });
}

// The text split at runs of Unicode white space; bad UTF-8 bytes count as U+FFFD, not as space.
std::vector<std::string_view> split_at_white_space(std::string_view text) {
    std::vector<std::string_view> tokens;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    int32_t token_start = -1;
    while (index < length) {
        const int32_t start = index;
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(bytes, index, length, c);
        if (u_isUWhiteSpace(c)) {
            if (token_start >= 0) {
                tokens.push_back(text.substr(static_cast<std::size_t>(token_start),
                                             static_cast<std::size_t>(start - token_start)));
            }
            token_start = -1;
        } else if (token_start < 0) {
            token_start = start;
        }
    }
    if (token_start >= 0) tokens.push_back(text.substr(static_cast<std::size_t>(token_start)));
    return tokens;
}

// How a token of a byte list reads in the engine's form.
enum class TokenReading { Bytes, HalfByteWildcard, Unreadable };

// Appends the engine's tokens for `token` to `out`: a wildcard token stays one "??", a byte of
// one or two digits stays as written, and any longer token is read as bytes written together,
// each character half a byte.
TokenReading append_engine_tokens(std::string_view token, std::string& out) {
    if (is_wildcard_token(token)) {
        out.append("??");
        return TokenReading::Bytes;
    }
    if (token.size() <= 2 && is_hex_token(token)) {
        out.append(token);
        return TokenReading::Bytes;
    }
    for (std::size_t pair = 0; pair + 1 < token.size(); pair += 2) {
        const std::string_view halves = token.substr(pair, 2);
        if (pair > 0) out.push_back(' ');
        if (is_hex_token(halves)) {
            out.append(halves);
        } else if (is_wildcard_token(halves)) {
            out.append("??");
        } else if (is_hex_token(halves.substr(0, 1)) || is_hex_token(halves.substr(1))) {
            return TokenReading::HalfByteWildcard;
        } else {
            return TokenReading::Unreadable;
        }
    }
    return token.size() % 2 == 0 ? TokenReading::Bytes : TokenReading::Unreadable;
}

// `found` itself when the engine reads it, else its rewritten form when the engine reads that,
// else `found` as it stands; none when it holds a half-byte wildcard.
std::optional<std::string> engine_form(std::string found) {
    if (memory::parse_aob_pattern(found)) return found;
    std::string rewritten;
    bool readable = true;
    for (std::string_view token : split_at_white_space(found)) {
        if (!rewritten.empty()) rewritten.push_back(' ');
        switch (append_engine_tokens(token, rewritten)) {
        case TokenReading::Bytes: break;
        case TokenReading::HalfByteWildcard: return std::nullopt;
        case TokenReading::Unreadable: readable = false; break;
        }
    }
    if (!readable || !memory::parse_aob_pattern(rewritten)) return found;
    return rewritten;
}

const icu::RegexPattern* call_head_pattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parse_error{};
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString(call_head_expression), parse_error, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    return pattern.get();
}

// Whether text[start, end) is a byte list: hexadecimal digits, wildcards and white space only,
// holding at least two byte tokens (a pair of digits, or a run of wildcard characters), so that
// a lone number such as a call's result index is none. White space alone stays a byte list
// without bytes: the call names its pattern empty.
bool is_byte_list(const icu::UnicodeString& text, int32_t start, int32_t end) {
    if (start >= end) return false;
    std::size_t tokens = 0;
    std::size_t digits = 0;  // of the run of digits being read
    bool in_wildcards = false;
    bool blank = true;
    for (int32_t index = start; index < end; index = text.moveIndex32(index, 1)) {
        const UChar32 c = text.char32At(index);
        if (is_hex_digit(c)) {
            in_wildcards = false;
            if (++digits % 2 == 0) ++tokens;
        } else if (is_wildcard_char(c)) {
            if (!in_wildcards) ++tokens;
            in_wildcards = true;
            digits = 0;
        } else if (u_isUWhiteSpace(c)) {
            in_wildcards = false;
            digits = 0;
            continue;
        } else {
            return false;
        }
        blank = false;
    }
    return blank || tokens >= 2;
}

icu::UnicodeString trim_white_space(const icu::UnicodeString& text) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
    while (end > start) {
        const int32_t before = text.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(text.char32At(before))) break;
        end = before;
    }
    return icu::UnicodeString(text, start, end - start);
}

std::string trimmed_utf8(const icu::UnicodeString& text, int32_t start, int32_t end) {
    std::string out;
    trim_white_space(icu::UnicodeString(text, start, end - start)).toUTF8String(out);
    return out;
}

// Every "(" of a script matched with its ")" and the commas directly inside it, in one pass:
// a script of many nested or unclosed calls is then read once, not once for every call.
class Parentheses {
public:
    explicit Parentheses(const icu::UnicodeString& script) : close_(static_cast<std::size_t>(script.length()), -1) {
        std::vector<int32_t> open;
        for (int32_t index = 0; index < script.length(); ++index) {
            const char16_t unit = script.charAt(index);
            if (unit == u'(') {
                open.push_back(index);
            } else if (open.empty()) {
                continue;
            } else if (unit == u')') {
                close_[static_cast<std::size_t>(open.back())] = index;
                open.pop_back();
            } else if (unit == u',') {
                commas_[open.back()].push_back(index);
            }
        }
    }

    // The index of the ")" that closes the "(" at `open`; -1 when none does.
    int32_t close(int32_t open) const { return close_[static_cast<std::size_t>(open)]; }

    // The commas directly inside the "(" at `open`, in text order.
    const std::vector<int32_t>& commas(int32_t open) const {
        static const std::vector<int32_t> none;
        const auto found = commas_.find(open);
        return found == commas_.end() ? none : found->second;
    }

private:
    std::vector<int32_t> close_;
    std::unordered_map<int32_t, std::vector<int32_t>> commas_;
};

// One pattern-scan call whose "(" stands at `open`, its arguments split at the commas directly
// inside it.
struct Call {
    const icu::UnicodeString& text;
    int32_t open;
    int32_t close;
    const std::vector<int32_t>& commas;

    std::size_t argument_count() const { return commas.size() + 1; }
    int32_t argument_start(std::size_t index) const { return index == 0 ? open + 1 : commas[index - 1] + 1; }
    int32_t argument_end(std::size_t index) const { return index < commas.size() ? commas[index] : close; }
    bool is_byte_list_argument(std::size_t index) const {
        return is_byte_list(text, argument_start(index), argument_end(index));
    }
};

// The index of the call's byte-list argument: for aobscanregion its fourth, else its last from
// the second on that is one. None when the call has none.
std::optional<std::size_t> byte_list_argument(const Call& call, bool is_region) {
    if (is_region) {
        if (call.argument_count() <= region_bytes_argument || !call.is_byte_list_argument(region_bytes_argument)) {
            return std::nullopt;
        }
        return region_bytes_argument;
    }
    for (std::size_t index = call.argument_count() - 1; index >= 1; --index) {
        if (call.is_byte_list_argument(index)) return index;
    }
    return std::nullopt;
}

// Whether the call head just matched names aobscanregion.
bool names_region(const icu::RegexMatcher& matcher, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t kind = matcher.start(1, status);
    return U_SUCCESS(status) && kind >= 0 && u_foldCase(text.char32At(kind), U_FOLD_CASE_DEFAULT) == 'r';
}

} // namespace

std::optional<PatternScan> find_pattern_scan(std::string_view script) {
    const icu::RegexPattern* pattern = call_head_pattern();
    if (pattern == nullptr || script.empty()) return std::nullopt;
    const std::string code = without_comments(script);
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(code.data(), static_cast<int32_t>(code.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return std::nullopt;
    const Parentheses parentheses(text);
    while (matcher->find(status) && U_SUCCESS(status)) {
        // The match ends with the call's "(".
        const int32_t open = matcher->end(status) - 1;
        if (U_FAILURE(status)) return std::nullopt;
        const int32_t close = parentheses.close(open);
        if (close < 0) continue;
        const Call call{text, open, close, parentheses.commas(open)};
        const std::optional<std::size_t> bytes = byte_list_argument(call, names_region(*matcher, text));
        if (!bytes) continue;
        std::optional<std::string> aob =
            engine_form(trimmed_utf8(text, call.argument_start(*bytes), call.argument_end(*bytes)));
        if (!aob) return std::nullopt;
        return PatternScan{trimmed_utf8(text, call.argument_start(0), call.argument_end(0)), std::move(*aob)};
    }
    return std::nullopt;
}

} // namespace pv::import
