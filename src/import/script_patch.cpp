#include "import/script_patch.hpp"

#include "import/script_text.hpp"
#include "memory/aob.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace pv::import {
namespace {

constexpr std::string_view enable_marker = "[enable]";
constexpr std::string_view disable_marker = "[disable]";
// Enough digits for any offset into a pattern; longer numbers are refused before they overflow.
constexpr std::size_t max_number_digits = 8;

// Commands that declare or check something and write nothing into the game.
constexpr std::array<std::string_view, 12> declaring_commands{
    "alloc",  "globalalloc", "dealloc",       "label",         "registersymbol", "unregistersymbol",
    "assert", "define",      "fullaccess",    "aobscan",       "aobscanmodule",  "aobscanregion",
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The value of a hexadecimal digit; none for any other character.
std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The lines of `code` that hold something, trimmed.
std::vector<std::string_view> statements_of(std::string_view code) {
    std::vector<std::string_view> statements;
    std::size_t start = 0;
    while (start <= code.size()) {
        std::size_t end = code.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = code.size();
        const std::string_view statement = trim(code.substr(start, end - start));
        if (!statement.empty()) statements.push_back(statement);
        start = end + 1;
    }
    return statements;
}

// A number of the assembler: hexadecimal, or decimal after "#". None above `limit`.
std::optional<std::uint64_t> parse_number(std::string_view text, std::uint64_t limit) {
    const bool decimal = text.starts_with('#');
    if (decimal) text.remove_prefix(1);
    if (text.empty() || text.size() > max_number_digits) return std::nullopt;
    const unsigned base = decimal ? 10 : 16;
    std::uint64_t value = 0;
    for (char c : text) {
        const std::optional<unsigned> digit = hex_value(c);
        if (!digit || *digit >= base) return std::nullopt;
        value = value * base + *digit;
    }
    if (value > limit) return std::nullopt;
    return value;
}

// A command written as "name(arguments)": its lower-cased name and its arguments, trimmed.
struct Command {
    std::string name;
    std::vector<std::string_view> arguments;
};

std::optional<Command> command_of(std::string_view statement) {
    std::size_t end = 0;
    while (end < statement.size() && is_name_char(statement[end])) ++end;
    const std::size_t open = statement.find_first_not_of(" \t", end);
    if (end == 0 || open == std::string_view::npos || statement[open] != '(') return std::nullopt;
    const std::size_t close = statement.rfind(')');
    const std::string_view inside =
        statement.substr(open + 1, (close == std::string_view::npos || close < open ? statement.size() : close) - open - 1);
    Command command{lower_ascii(statement.substr(0, end)), {}};
    for (std::size_t start = 0; start <= inside.size();) {
        std::size_t comma = inside.find(',', start);
        if (comma == std::string_view::npos) comma = inside.size();
        command.arguments.push_back(trim(inside.substr(start, comma - start)));
        start = comma + 1;
    }
    return command;
}

bool is_declaring(const std::optional<Command>& command) {
    if (!command) return false;
    for (std::string_view name : declaring_commands) {
        if (command->name == name) return true;
    }
    return false;
}

// "target:" with what follows it on the line; none when the statement places no label.
struct LabelLine {
    std::string_view target;
    std::string_view rest;
};

std::optional<LabelLine> label_line_of(std::string_view statement) {
    const std::size_t colon = statement.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    const std::string_view target = statement.substr(0, colon);
    for (char c : target) {
        if (is_blank(c) || c == ',') return std::nullopt;
    }
    return LabelLine{target, trim(statement.substr(colon + 1))};
}

// The names the script gives to memory it allocates and to labels it places as it goes.
struct Declarations {
    std::set<std::string> allocated;
    std::set<std::string> labels;
};

Declarations declarations_of(const std::vector<std::string_view>& statements) {
    Declarations found;
    for (std::string_view statement : statements) {
        const std::optional<Command> command = command_of(statement);
        if (!command || command->arguments.empty()) continue;
        if (command->name == "alloc" || command->name == "globalalloc") {
            found.allocated.insert(lower_ascii(command->arguments.front()));
        } else if (command->name == "label") {
            for (std::string_view name : command->arguments) found.labels.insert(lower_ascii(name));
        }
    }
    return found;
}

// The offset from the pattern's symbol that `target` names ("NAME" or "NAME+k"); none for any other place.
std::optional<std::size_t> pattern_offset(std::string_view target, std::string_view symbol, std::size_t pattern_size) {
    const std::string lower_target = lower_ascii(target);
    const std::string lower_symbol = lower_ascii(symbol);
    if (lower_target == lower_symbol) return 0;
    if (!lower_target.starts_with(lower_symbol + "+")) return std::nullopt;
    const std::string_view offset = std::string_view(target).substr(symbol.size() + 1);
    if (offset.starts_with('#')) return std::nullopt;
    const std::optional<std::uint64_t> value = parse_number(offset, pattern_size);
    if (!value) return std::nullopt;
    return static_cast<std::size_t>(*value);
}

// Appends the bytes that a "db" list or a "nop" writes to `out`; false for any other statement
// and for more bytes than `room`.
bool append_plain_bytes(std::string_view statement, std::size_t room, std::vector<std::uint8_t>& out) {
    std::size_t word_end = 0;
    while (word_end < statement.size() && !is_blank(statement[word_end])) ++word_end;
    const std::string word = lower_ascii(statement.substr(0, word_end));
    const std::string_view rest = trim(statement.substr(word_end));
    if (word == "nop") {
        const std::optional<std::uint64_t> count = rest.empty() ? 1 : parse_number(rest, room);
        if (!count || *count == 0 || *count > room) return false;
        out.insert(out.end(), static_cast<std::size_t>(*count), 0x90);
        return true;
    }
    if (word != "db" || rest.empty()) return false;
    std::size_t written = 0;
    for (std::size_t start = 0; start < rest.size();) {
        std::size_t end = start;
        while (end < rest.size() && !is_blank(rest[end]) && rest[end] != ',') ++end;
        const std::string_view token = rest.substr(start, end - start);
        if (!token.empty()) {
            if (token.size() > 2 || token.starts_with('#') || ++written > room) return false;
            const std::optional<std::uint64_t> value = parse_number(token, 0xFF);
            if (!value) return false;
            out.push_back(static_cast<std::uint8_t>(*value));
        }
        start = end + 1;
    }
    return written > 0;
}

// Where the statements being read are written.
enum class Place { Unplaced, Pattern, Allocated, Elsewhere };

// The one write over the pattern: where it starts and the bytes written from there.
struct PatternWrite {
    std::size_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

// The plain bytes the statements write at the pattern's symbol; none when they write anything
// else there or anything at all at another place of the game.
std::optional<PatternWrite> read_pattern_write(const std::vector<std::string_view>& statements,
                                               std::string_view symbol, std::size_t pattern_size) {
    const Declarations declared = declarations_of(statements);
    Place place = Place::Unplaced;
    std::optional<PatternWrite> write;
    for (std::string_view statement : statements) {
        if (lower_ascii(statement) == enable_marker || is_declaring(command_of(statement))) continue;
        if (const std::optional<LabelLine> label = label_line_of(statement)) {
            const std::string target = lower_ascii(label->target);
            if (const std::optional<std::size_t> offset = pattern_offset(label->target, symbol, pattern_size)) {
                if (write) return std::nullopt;
                write = PatternWrite{*offset, {}};
                place = Place::Pattern;
            } else if (declared.allocated.contains(target)) {
                place = Place::Allocated;
            } else if (!declared.labels.contains(target)) {
                // A label placed as it goes stays where the writing is; any other name is elsewhere.
                place = Place::Elsewhere;
            }
            statement = label->rest;
            if (statement.empty()) continue;
        }
        switch (place) {
        case Place::Allocated: break;
        case Place::Unplaced:
        case Place::Elsewhere: return std::nullopt;
        case Place::Pattern:
            if (!append_plain_bytes(statement, pattern_size - write->offset - write->bytes.size(), write->bytes)) {
                return std::nullopt;
            }
            break;
        }
    }
    if (!write || write->bytes.empty()) return std::nullopt;
    return write;
}

std::string_view enable_part(std::string_view code, const std::string& lower_code) {
    const std::size_t disable = lower_code.find(disable_marker);
    return disable == std::string::npos ? code : code.substr(0, disable);
}

std::string byte_text(const std::vector<std::uint8_t>& bytes) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (!text.empty()) text.push_back(' ');
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

} // namespace

std::optional<std::string> enable_patch(std::string_view script, const PatternScan& scan) {
    const std::optional<memory::BytePattern> pattern = memory::parse_aob_pattern(scan.aob);
    if (!pattern || scan.symbol.empty()) return std::nullopt;
    const std::string code = without_comments(script);
    const std::string lower_code = lower_ascii(code);
    const std::string_view enable = enable_part(code, lower_code);
    // What Lua does can only be known by running it.
    if (lower_code.substr(0, enable.size()).find(lua_block_start) != std::string::npos) return std::nullopt;
    const std::optional<PatternWrite> write = read_pattern_write(statements_of(enable), scan.symbol, pattern->size());
    if (!write) return std::nullopt;
    std::vector<std::uint8_t> patch(pattern->bytes.begin(), pattern->bytes.begin() + static_cast<std::ptrdiff_t>(write->offset));
    patch.insert(patch.end(), write->bytes.begin(), write->bytes.end());
    for (std::size_t index = 0; index < patch.size(); ++index) {
        if (!pattern->mask[index]) return std::nullopt;
    }
    return byte_text(patch);
}

} // namespace pv::import
