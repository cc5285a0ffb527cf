#include "import/ce_table.hpp"

#include "import/cheat_item.hpp"

#include <expat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pv::import {
namespace {

constexpr std::string_view reader_error_prefix = "Error parsing CE XML: ";
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 5> predefined_entities{"lt", "gt", "amp", "apos", "quot"};

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// What an open element means to the import.
enum class Role { Entry, Offsets, Description, VariableType, AssemblerScript, Other };

Role role_of(std::string_view name) {
    constexpr std::pair<std::string_view, Role> names[] = {
        {"CheatEntry", Role::Entry},
        {"Offsets", Role::Offsets},
        {"Description", Role::Description},
        {"VariableType", Role::VariableType},
        {"AssemblerScript", Role::AssemblerScript},
    };
    for (const auto& [known, role] : names) {
        if (equals_ascii_case_insensitive(name, known)) return role;
    }
    return Role::Other;
}

// Line and column (both from 1, the column counted in characters) of byte `position` of `text`.
std::string location(std::string_view text, std::size_t position) {
    position = std::min(position, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < position; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool is_reference_name_char(char c) {
    return !is_xml_space(c) && c != '&' && c != ';' && c != '<' && c != '>' && c != '"' && c != '\'';
}

// The length of the complete reference ("&name;") that begins at `position`, or 0.
std::size_t reference_length(std::string_view text, std::size_t position) {
    std::size_t end = position + 1;
    while (end < text.size() && is_reference_name_char(text[end])) ++end;
    if (end == position + 1 || end >= text.size() || text[end] != ';') return 0;
    return end - position + 1;
}

bool is_permitted_char(std::uint64_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Whether "#65" or "#x41" names a character that XML permits.
bool is_valid_character_reference(std::string_view name) {
    name.remove_prefix(1);
    int base = 10;
    if (name.starts_with('x')) {
        base = 16;
        name.remove_prefix(1);
    }
    if (name.empty()) return false;
    std::uint64_t code = 0;
    for (char c : name) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        code = code * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (code > 0x10FFFF) return false;
    }
    return is_permitted_char(code);
}

// Texts of the unescape errors: what is wrong, where within the text, and where in the table.
std::string within_text(std::string_view text, std::size_t text_start, std::size_t begin, std::size_t end) {
    std::string where = location(text, begin);
    // A fault inside a tag (in an attribute value) lies in no text.
    if (begin < text_start || text.substr(text_start, begin - text_start).find('<') != std::string_view::npos) {
        return " (" + where + ")";
    }
    const std::string first = std::to_string(begin - text_start);
    const std::string span = end > begin + 1 ? first + ".." + std::to_string(end - text_start) : first;
    return std::string(end > begin + 1 ? " at bytes " : " at byte ") + span + " of the text (" + where + ")";
}

std::string unknown_entity_error(std::string_view text, std::size_t text_start, std::size_t at, std::size_t length) {
    const std::string_view name = text.substr(at + 1, length - 2);
    return "unknown entity `" + std::string(name) + "`" + within_text(text, text_start, at, at + length);
}

std::string bad_reference_error(std::string_view text, std::size_t text_start, std::size_t at, std::size_t length) {
    return "character reference `" + std::string(text.substr(at, length)) + "` names no permitted character" +
           within_text(text, text_start, at, at + length);
}

std::string bare_ampersand_error(std::string_view text, std::size_t text_start, std::size_t at) {
    return "`&` without a closing `;`" + within_text(text, text_start, at, at + 1);
}

// The first unescape fault of text[begin, end) (text with no markup), or none.
std::optional<std::string> unescape_fault(std::string_view text, std::size_t begin, std::size_t end) {
    const std::string_view part = text.substr(0, end);
    for (std::size_t at = part.find('&', begin); at != std::string_view::npos; at = part.find('&', at + 1)) {
        const std::size_t length = reference_length(part, at);
        if (length == 0) return bare_ampersand_error(text, begin, at);
        const std::string_view name = part.substr(at + 1, length - 2);
        if (name.starts_with('#')) {
            if (!is_valid_character_reference(name)) return bad_reference_error(text, begin, at, length);
        } else if (std::find(predefined_entities.begin(), predefined_entities.end(), name) ==
                   predefined_entities.end()) {
            return unknown_entity_error(text, begin, at, length);
        }
    }
    return std::nullopt;
}

// One open entry: its texts so far, where its element stands, and the text of the direct child
// being read.
struct OpenEntry {
    EntryState state;
    std::size_t element_index = 0;
    std::string child_text;
};

struct OpenElement {
    std::string name;
    Role role = Role::Other;
};

// Reads a table in one pass of expat events; elements, entries and texts are tracked here, so
// that end-tag and unescape faults can be named and texts trimmed as the table holds them.
class TableReader {
public:
    explicit TableReader(std::string_view text) : text_(text) {}

    Result<records::TrainerManifest> read(std::string_view file_name) {
        std::size_t start = text_.starts_with(utf8_byte_order_mark) ? utf8_byte_order_mark.size() : 0;
        const std::size_t markup = text_.find('<', start);
        const std::size_t prefix_end = markup == std::string_view::npos ? text_.size() : markup;
        while (start < prefix_end && is_xml_space(text_[start])) ++start;
        if (auto fault = unescape_fault(text_, start, prefix_end)) return Error{std::move(*fault)};
        if (markup != std::string_view::npos) {
            if (auto error = parse_markup(markup)) return Error{std::move(*error)};
        }
        return build_manifest(file_name, std::move(items_));
    }

private:
    using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)>;

    // Feeds text_[markup..] to expat; the error text of the first fault, or none.
    std::optional<std::string> parse_markup(std::size_t markup) {
        ParserPtr parser(XML_ParserCreate("UTF-8"), &XML_ParserFree);
        if (!parser) return std::string(reader_error_prefix) + "out of memory";
        parser_ = parser.get();
        base_ = markup;
        markup_end_ = markup;
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &TableReader::on_start, &TableReader::on_end);
        XML_SetCharacterDataHandler(parser_, &TableReader::on_characters);
        XML_SetCdataSectionHandler(parser_, &TableReader::on_cdata_start, &TableReader::on_cdata_end);
        XML_SetCommentHandler(parser_, &TableReader::on_comment);
        XML_SetProcessingInstructionHandler(parser_, &TableReader::on_instruction);
        // With a default handler expat expands no entity declared in a document type; every
        // such reference then arrives as skipped and is refused like any unknown entity.
        XML_SetDefaultHandler(parser_, &TableReader::on_default);
        XML_SetSkippedEntityHandler(parser_, &TableReader::on_skipped_entity);

        const std::string_view body = text_.substr(markup);
        if (!feed(parser_, body)) return error_ ? std::move(error_) : expat_error();
        // The end of the text is no error while elements are open, but an unfinished tag,
        // comment, section or reference is.
        if (XML_Parse(parser_, nullptr, 0, XML_TRUE) != XML_STATUS_OK) {
            if (error_) return std::move(error_);
            if (XML_GetErrorCode(parser_) != XML_ERROR_NO_ELEMENTS) return expat_error();
            if (!root_started_ && document_type_unfinished(body)) {
                const std::size_t at = text_.find("<!", markup);
                return std::string(reader_error_prefix) + "unclosed document type declaration at " +
                       location(text_, at);
            }
        }
        if (error_) return std::move(error_);
        flush_text();
        return std::nullopt;
    }

    // Feeds `text` without ending it, in pieces expat can take; false when expat stopped.
    static bool feed(XML_Parser parser, std::string_view text) {
        constexpr std::size_t chunk = INT_MAX / 2;
        for (std::size_t offset = 0; offset < text.size(); offset += chunk) {
            const std::size_t length = std::min(chunk, text.size() - offset);
            if (XML_Parse(parser, text.data() + offset, static_cast<int>(length), XML_FALSE) != XML_STATUS_OK) {
                return false;
            }
        }
        return true;
    }

    // expat ends an unfinished document type as it ends a text with no element at all; an
    // element put after it tells the two apart.
    static bool document_type_unfinished(std::string_view prolog) {
        ParserPtr probe(XML_ParserCreate("UTF-8"), &XML_ParserFree);
        if (!probe) return false;
        constexpr std::string_view root = "<r/>";
        return !feed(probe.get(), prolog) ||
               XML_Parse(probe.get(), root.data(), static_cast<int>(root.size()), XML_TRUE) != XML_STATUS_OK;
    }

    std::size_t event_position() const { return base_ + static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_)); }
    std::size_t event_length() const { return static_cast<std::size_t>(XML_GetCurrentByteCount(parser_)); }

    void stop(std::string error) {
        error_ = std::move(error);
        XML_StopParser(parser_, XML_FALSE);
    }

    // The trimmed start of the text now being read, from which unescape faults are counted.
    std::size_t text_start() const {
        std::size_t start = markup_end_;
        while (start < text_.size() && is_xml_space(text_[start])) ++start;
        return start;
    }

    std::string expat_error() const {
        const XML_Error code = XML_GetErrorCode(parser_);
        const XML_Index index = XML_GetErrorByteIndex(parser_);
        const std::size_t at = index < 0 ? text_.size() : base_ + static_cast<std::size_t>(index);
        switch (code) {
        case XML_ERROR_UNDEFINED_ENTITY:
        case XML_ERROR_RECURSIVE_ENTITY_REF:
        case XML_ERROR_ASYNC_ENTITY:
        case XML_ERROR_BINARY_ENTITY_REF:
        case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
            if (auto fault = entity_fault_from(at)) return *fault;
            break;
        case XML_ERROR_BAD_CHAR_REF:
            if (const std::size_t length = reference_length(text_, at); length > 0) {
                return bad_reference_error(text_, text_start(), at, length);
            }
            break;
        case XML_ERROR_INVALID_TOKEN:
        case XML_ERROR_UNCLOSED_TOKEN:
            if (auto fault = reference_fault_before(at)) return *fault;
            break;
        case XML_ERROR_TAG_MISMATCH:
            if (!elements_.empty()) return mismatch_error(at);
            break;
        default: break;
        }
        return std::string(reader_error_prefix) + XML_ErrorString(code) + " at " + location(text_, at);
    }

    // The unknown entity at `at` or, for one inside a tag, the first one after it.
    std::optional<std::string> entity_fault_from(std::size_t at) const {
        for (std::size_t amp = text_.find('&', at); amp != std::string_view::npos; amp = text_.find('&', amp + 1)) {
            const std::size_t length = reference_length(text_, amp);
            if (length == 0) continue;
            const std::string_view name = text_.substr(amp + 1, length - 2);
            if (name.starts_with('#') ||
                std::find(predefined_entities.begin(), predefined_entities.end(), name) != predefined_entities.end()) {
                continue;
            }
            return unknown_entity_error(text_, text_start(), amp, length);
        }
        return std::nullopt;
    }

    // The fault when the token that broke at `at` is a reference of the current text: an
    // ampersand that starts no reference, or one whose name expat cannot read ("&#;", "&#65a;",
    // "&1a;"), which is a bad character reference or an unknown entity like any other.
    std::optional<std::string> reference_fault_before(std::size_t at) const {
        if (at < markup_end_ || text_.empty()) return std::nullopt;
        const std::size_t amp = text_.rfind('&', std::min(at, text_.size() - 1));
        if (amp == std::string_view::npos || amp < markup_end_) return std::nullopt;
        const std::size_t length = reference_length(text_, amp);
        if (length == 0) return bare_ampersand_error(text_, text_start(), amp);
        if (at >= amp + length) return std::nullopt;
        const std::string_view name = text_.substr(amp + 1, length - 2);
        if (name.starts_with('#')) {
            if (is_valid_character_reference(name)) return std::nullopt;
            return bad_reference_error(text_, text_start(), amp, length);
        }
        if (std::find(predefined_entities.begin(), predefined_entities.end(), name) != predefined_entities.end()) {
            return std::nullopt;
        }
        return unknown_entity_error(text_, text_start(), amp, length);
    }

    // expat names neither tag of a mismatch and points at the found name.
    std::string mismatch_error(std::size_t name_at) const {
        const std::size_t tag = name_at >= 2 && text_.substr(name_at - 2, 2) == "</" ? name_at - 2 : name_at;
        std::size_t end = std::min(tag + 2, text_.size());
        const std::size_t name_begin = end;
        while (end < text_.size() && !is_xml_space(text_[end]) && text_[end] != '>') ++end;
        return std::string(reader_error_prefix) + "mismatched tag: expected `</" + elements_.back().name +
               ">`, found `</" + std::string(text_.substr(name_begin, end - name_begin)) + ">` at " +
               location(text_, tag);
    }

    void mark_markup() { markup_end_ = event_position() + event_length(); }

    void on_start_element(std::string_view name) {
        root_started_ = true;
        flush_text();
        const std::size_t at = event_position();
        mark_markup();
        // An empty element is no element to the import: expat reports it as a start and an end,
        // and neither may change what is open.
        if (text_.substr(at, markup_end_ - at).ends_with("/>")) return;
        const Role role = role_of(name);
        elements_.push_back({std::string(name), role});
        if (role == Role::Entry) entries_.push_back({{}, elements_.size() - 1, {}});
        if (role == Role::Offsets) in_offsets_ = true;
    }

    void on_end_element() {
        if (event_length() == 0) return;
        flush_text();
        mark_markup();
        const OpenElement element = std::move(elements_.back());
        elements_.pop_back();
        if (element.role == Role::Offsets) in_offsets_ = false;
        if (entries_.empty()) return;
        OpenEntry& entry = entries_.back();
        if (element.role == Role::Entry && entry.element_index == elements_.size()) {
            finish_entry();
        } else if (entry.element_index + 1 == elements_.size()) {
            finish_child(entry, element.role);
        }
    }

    void finish_child(OpenEntry& entry, Role role) {
        std::string text = std::move(entry.child_text);
        entry.child_text.clear();
        switch (role) {
        case Role::Description:
            // Tables wrap every description in one pair of quotes, which is no part of the name.
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
            entry.state.description_text += text;
            break;
        case Role::VariableType:
            entry.state.value_type_text += text;
            entry.state.data_type_text += text;
            break;
        case Role::AssemblerScript: entry.state.script_text += text; break;
        default: break;
        }
    }

    void finish_entry() {
        OpenEntry entry = std::move(entries_.back());
        entries_.pop_back();
        if (entry.state.description_text.empty()) return;
        items_.push_back(build_cheat_item(entry.state, items_.size() + 1));
    }

    void on_characters(std::string_view decoded) {
        if (in_cdata_) return;
        const std::size_t at = event_position();
        const std::size_t length = event_length();
        if (length > 0 && text_[at] == '&') {
            reference_begin_ = std::min(reference_begin_, pending_.size());
            pending_.append(decoded);
            reference_end_ = pending_.size();
        } else {
            // The table's own bytes, so that line ends stay as the table wrote them.
            pending_.append(length > 0 ? text_.substr(at, length) : decoded);
        }
    }

    // Ends the text now being read: trimmed of XML white space (not of what a reference stands
    // for) and handed to the entry it belongs to.
    void flush_text() {
        std::size_t begin = 0;
        std::size_t end = pending_.size();
        const std::size_t keep_begin = std::min(reference_begin_, end);
        const std::size_t keep_end = reference_end_;
        while (begin < keep_begin && is_xml_space(pending_[begin])) ++begin;
        while (end > std::max(begin, keep_end) && is_xml_space(pending_[end - 1])) --end;
        if (begin < end) take_text(std::string_view(pending_).substr(begin, end - begin));
        pending_.clear();
        reference_begin_ = std::string::npos;
        reference_end_ = 0;
    }

    void take_text(std::string_view text) {
        if (entries_.empty()) return;
        OpenEntry& entry = entries_.back();
        const std::size_t child = entry.element_index + 1;
        if (in_offsets_) {
            if (child < elements_.size() && elements_[child].role == Role::Offsets) {
                if (auto offset = parse_offset_text(text)) entry.state.offsets.push_back(*offset);
            }
            return;
        }
        if (child + 1 == elements_.size()) entry.child_text.append(text);
    }

    static TableReader& self(void* data) { return *static_cast<TableReader*>(data); }
    static void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char**) { self(data).on_start_element(name); }
    static void XMLCALL on_end(void* data, const XML_Char*) { self(data).on_end_element(); }
    static void XMLCALL on_characters(void* data, const XML_Char* text, int length) {
        self(data).on_characters(std::string_view(text, static_cast<std::size_t>(length)));
    }
    static void XMLCALL on_cdata_start(void* data) {
        TableReader& reader = self(data);
        reader.flush_text();
        reader.mark_markup();
        reader.in_cdata_ = true;
    }
    static void XMLCALL on_cdata_end(void* data) {
        TableReader& reader = self(data);
        reader.in_cdata_ = false;
        reader.mark_markup();
    }
    static void XMLCALL on_comment(void* data, const XML_Char*) {
        TableReader& reader = self(data);
        reader.flush_text();
        reader.mark_markup();
    }
    static void XMLCALL on_instruction(void* data, const XML_Char*, const XML_Char*) { on_comment(data, nullptr); }
    // Besides the document type's pieces, expat hands over here the references to external
    // entities that it does not load; they are unknown entities like any other.
    static void XMLCALL on_default(void* data, const XML_Char* text, int length) {
        TableReader& reader = self(data);
        if (reader.root_started_ && length > 0 && text[0] == '&') {
            on_skipped_entity(data, text, 0);
        } else {
            reader.mark_markup();
        }
    }
    static void XMLCALL on_skipped_entity(void* data, const XML_Char*, int is_parameter_entity) {
        if (is_parameter_entity != 0) return;
        TableReader& reader = self(data);
        const std::size_t at = reader.event_position();
        const std::size_t length = reader.event_length();
        reader.stop(length > 2 ? unknown_entity_error(reader.text_, reader.text_start(), at, length)
                               : "unknown entity" + within_text(reader.text_, reader.text_start(), at, at + 1));
    }

    std::string_view text_;
    XML_Parser parser_ = nullptr;
    std::size_t base_ = 0;
    std::size_t markup_end_ = 0;
    std::vector<OpenElement> elements_;
    std::vector<OpenEntry> entries_;
    bool root_started_ = false;
    bool in_offsets_ = false;
    bool in_cdata_ = false;
    std::string pending_;
    std::size_t reference_begin_ = std::string::npos;
    std::size_t reference_end_ = 0;
    std::vector<records::CheatItem> items_;
    std::optional<std::string> error_;
};

} // namespace

Result<records::TrainerManifest> parse_ce_table(std::string_view xml_content, std::string_view file_name) {
    TableReader reader(xml_content);
    return reader.read(file_name);
}

} // namespace pv::import
