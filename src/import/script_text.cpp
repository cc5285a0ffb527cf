#include "import/script_text.hpp"

#include <cstddef>
#include <optional>

namespace pv::import {
namespace {

constexpr std::string_view lua_start = "{$lua}";
constexpr std::string_view lua_code_start = "{$luacode";
constexpr std::string_view assembler_start = "{$asm}";

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower_ascii(text[at + i]) != prefix[i]) return false;
    }
    return true;
}

std::size_t line_end(std::string_view text, std::size_t from) {
    while (from < text.size() && !is_line_break(text[from])) ++from;
    return from;
}

// Where the text opened at `from` by `close`'s counterpart ends: just after `close`, or the end.
std::size_t block_end(std::string_view text, std::size_t from, std::string_view close) {
    const std::size_t found = text.find(close, from);
    return found == std::string_view::npos ? text.size() : found + close.size();
}

// The level of a Lua long bracket "[", "="..., "[" at `at` (the number of "="); none when none opens there.
std::optional<std::size_t> long_bracket_level(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '[') return std::nullopt;
    std::size_t index = at + 1;
    while (index < text.size() && text[index] == '=') ++index;
    if (index >= text.size() || text[index] != '[') return std::nullopt;
    return index - at - 1;
}

// Just after the long bracket of `level` that opens at `at`: its close, or the end of the text.
std::size_t long_bracket_end(std::string_view text, std::size_t at, std::size_t level) {
    std::string close(level + 2, '=');
    close.front() = ']';
    close.back() = ']';
    return block_end(text, at + level + 2, close);
}

// Just after the string whose quote stands at `at`, or `at` + 1 when the line ends first (the
// quote then opens nothing). Lua strings may escape their quote with a backslash.
std::size_t quoted_end(std::string_view text, std::size_t at, bool escapes) {
    const char quote = text[at];
    for (std::size_t index = at + 1; index < text.size() && !is_line_break(text[index]); ++index) {
        if (escapes && text[index] == '\\') {
            ++index;
        } else if (text[index] == quote) {
            return index + 1;
        }
    }
    return at + 1;
}

class CommentRemover {
public:
    explicit CommentRemover(std::string_view script) : text_(script) { out_.reserve(script.size()); }

    std::string run() {
        while (at_ < text_.size()) {
            if (in_lua_) {
                lua_step();
            } else {
                assembler_step();
            }
        }
        return std::move(out_);
    }

private:
    void assembler_step() {
        const char c = text_[at_];
        const char next = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
        if (starts_with_ignoring_case(text_, at_, lua_start) || starts_with_ignoring_case(text_, at_, lua_code_start)) {
            in_lua_ = true;
            keep(block_end(text_, at_, "}"));
        } else if (c == '/' && next == '/') {
            skip(line_end(text_, at_));
        } else if (c == '/' && next == '*') {
            skip(block_end(text_, at_ + 2, "*/"));
        } else if (c == '{') {
            skip(block_end(text_, at_ + 1, "}"));
        } else if (c == '(' && next == '*' && (at_ + 2 >= text_.size() || text_[at_ + 2] != ')')) {
            skip(block_end(text_, at_ + 2, "*)"));
        } else if (c == '\'' || c == '"') {
            keep(quoted_end(text_, at_, false));
        } else {
            keep(at_ + 1);
        }
    }

    void lua_step() {
        const char c = text_[at_];
        const char next = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
        if (starts_with_ignoring_case(text_, at_, assembler_start)) {
            in_lua_ = false;
            keep(at_ + assembler_start.size());
        } else if (c == '-' && next == '-') {
            const std::optional<std::size_t> level = long_bracket_level(text_, at_ + 2);
            skip(level ? long_bracket_end(text_, at_ + 2, *level) : line_end(text_, at_));
        } else if (c == '\'' || c == '"') {
            keep(quoted_end(text_, at_, true));
        } else if (const std::optional<std::size_t> level = long_bracket_level(text_, at_)) {
            keep(long_bracket_end(text_, at_, *level));
        } else {
            keep(at_ + 1);
        }
    }

    void keep(std::size_t end) {
        out_.append(text_.substr(at_, end - at_));
        at_ = end;
    }

    // A comment up to `end` becomes the line breaks it held, or one blank when it held none.
    void skip(std::size_t end) {
        const std::size_t length = out_.size();
        for (std::size_t index = at_; index < end; ++index) {
            if (is_line_break(text_[index])) out_.push_back(text_[index]);
        }
        if (out_.size() == length) out_.push_back(' ');
        at_ = end;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    bool in_lua_ = false;
    std::string out_;
};

} // namespace

std::string without_comments(std::string_view script) { return CommentRemover(script).run(); }

} // namespace pv::import
