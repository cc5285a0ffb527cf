#include "import/script_aob.hpp"

#include "memory/aob.hpp"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pv::import {
namespace {

// Where a pattern-scan call begins; its arguments are split by hand so that calls with a module
// name or a start and stop address in front of the bytes are found too.
constexpr char16_t call_head_expression[] = u"(?i)aobscan(?:module|region)?\\s*\\(";

bool is_hex_digit(UChar32 c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_wildcard_char(UChar32 c) { return c == '?' || c == '*'; }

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

// The byte pairs and "??" wildcards that a run-together or star-wildcard token stands for; none
// when the token holds an odd run of digits beside other characters or an unknown wildcard run.
std::optional<std::string> engine_tokens(std::string_view token) {
    std::string out;
    std::size_t index = 0;
    while (index < token.size()) {
        const bool hex = is_hex_digit(static_cast<unsigned char>(token[index]));
        if (!hex && !is_wildcard_char(static_cast<unsigned char>(token[index]))) return std::nullopt;
        std::size_t end = index;
        while (end < token.size() && (hex ? is_hex_digit(static_cast<unsigned char>(token[end]))
                                          : is_wildcard_char(static_cast<unsigned char>(token[end])))) {
            ++end;
        }
        const std::string_view run = token.substr(index, end - index);
        if (!out.empty()) out.push_back(' ');
        if (!hex) {
            if (run != "?" && run != "??" && run != "*" && run != "**") return std::nullopt;
            out.append("??");
        } else if (run.size() % 2 == 0) {
            for (std::size_t pair = 0; pair < run.size(); pair += 2) {
                if (pair > 0) out.push_back(' ');
                out.append(run.substr(pair, 2));
            }
        } else if (run.size() == token.size()) {
            out.append(run);
        } else {
            return std::nullopt;
        }
        index = end;
    }
    return out;
}

// `found` itself when the engine reads it, else its rewritten form when the engine reads that.
std::string engine_form(std::string found) {
    if (memory::parse_aob_pattern(found)) return found;
    std::string rewritten;
    for (std::string_view token : split_at_white_space(found)) {
        const std::optional<std::string> pieces = engine_tokens(token);
        if (!pieces) return found;
        if (!rewritten.empty()) rewritten.push_back(' ');
        rewritten.append(*pieces);
    }
    if (!memory::parse_aob_pattern(rewritten)) return found;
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
// holding at least two byte tokens (a pair of digits, or a "?", "??", "*" or "**" wildcard), so
// that a lone number such as a call's result index is none. White space alone stays a byte list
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

// The script with its comments taken out, each replaced by one blank: the rest of a line from
// "//", and "{ ... }" and "(* ... *)" blocks (an unclosed block runs to the end). Calls inside
// comments are switched off and are not read.
icu::UnicodeString without_comments(const icu::UnicodeString& script) {
    icu::UnicodeString out;
    const int32_t length = script.length();
    int32_t index = 0;
    while (index < length) {
        const char16_t unit = script.charAt(index);
        const char16_t next = index + 1 < length ? script.charAt(index + 1) : u'\0';
        if (unit == u'/' && next == u'/') {
            while (index < length && script.charAt(index) != u'\n' && script.charAt(index) != u'\r') ++index;
        } else if (unit == u'{') {
            const int32_t close = script.indexOf(u'}', index + 1);
            index = close < 0 ? length : close + 1;
        } else if (unit == u'(' && next == u'*') {
            const int32_t close = script.indexOf(icu::UnicodeString(u"*)"), index + 2);
            index = close < 0 ? length : close + 2;
        } else {
            out.append(unit);
            ++index;
            continue;
        }
        out.append(u' ');
    }
    return out;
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

// The byte list of the call whose "(" stands at `open`: its last argument from the second on
// that is one. None when the call has none or is never closed.
std::optional<icu::UnicodeString> call_byte_list(const icu::UnicodeString& script, const Parentheses& parentheses,
                                                 int32_t open) {
    int32_t end = parentheses.close(open);
    if (end < 0) return std::nullopt;
    const std::vector<int32_t>& commas = parentheses.commas(open);
    for (auto comma = commas.rbegin(); comma != commas.rend(); ++comma) {
        const int32_t start = *comma + 1;
        if (is_byte_list(script, start, end)) return icu::UnicodeString(script, start, end - start);
        end = *comma;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> find_script_aob(std::string_view script) {
    const icu::RegexPattern* pattern = call_head_pattern();
    if (pattern == nullptr || script.empty()) return std::nullopt;
    const icu::UnicodeString text = without_comments(
        icu::UnicodeString::fromUTF8(icu::StringPiece(script.data(), static_cast<int32_t>(script.size()))));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return std::nullopt;
    const Parentheses parentheses(text);
    while (matcher->find(status) && U_SUCCESS(status)) {
        // The match ends with the call's "(".
        const int32_t open = matcher->end(status) - 1;
        if (U_FAILURE(status)) return std::nullopt;
        if (const std::optional<icu::UnicodeString> bytes = call_byte_list(text, parentheses, open)) {
            std::string found;
            trim_white_space(*bytes).toUTF8String(found);
            return engine_form(std::move(found));
        }
    }
    return std::nullopt;
}

} // namespace pv::import
