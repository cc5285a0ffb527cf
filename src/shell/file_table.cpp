#include "shell/file_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace pv::shell {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The accepted range of the second byte of a sequence led by `lead`, and the sequence's length;
// length 0 for a byte that leads nothing.
struct Lead {
    int length;
    unsigned char low;
    unsigned char high;
};

Lead classify(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Replaces every maximal invalid subpart of a UTF-8 sequence by one U+FFFD.
std::string make_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += bytes[i++];
            continue;
        }
        const Lead kind = classify(lead);
        if (kind.length == 0) {
            out += replacement_character;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        while (taken < static_cast<std::size_t>(kind.length) && i + taken < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + taken]);
            const unsigned char low = taken == 1 ? kind.low : 0x80;
            const unsigned char high = taken == 1 ? kind.high : 0xBF;
            if (next < low || next > high) break;
            ++taken;
        }
        if (taken == static_cast<std::size_t>(kind.length)) out.append(bytes.substr(i, taken));
        else out += replacement_character;
        i += taken;
    }
    return out;
}

} // namespace

std::string decode_request_path(std::string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size()) {
            const int high = hex_digit(path[i + 1]);
            const int low = hex_digit(path[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += path[i];
    }
    return make_valid_utf8(bytes);
}

const EmbeddedFile* FileTable::find(std::string_view path) const {
    const auto it = std::lower_bound(files_.begin(), files_.end(), path,
                                     [](const EmbeddedFile& file, std::string_view key) { return file.path < key; });
    return it != files_.end() && it->path == path ? &*it : nullptr;
}

const EmbeddedFile* FileTable::lookup(std::string_view request_path) const {
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    std::string path = decode_request_path(request_path);
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty()) path = entry_page;
    if (const EmbeddedFile* file = find(path)) return file;
    if (const EmbeddedFile* file = find(path + ".html")) return file;
    if (const EmbeddedFile* file = find(path + "/index.html")) return file;
    return find(entry_page);
}

std::optional<std::vector<std::uint8_t>> unpack(const EmbeddedFile& file) {
    std::vector<std::uint8_t> out(file.size);
    std::size_t size = out.size();
    // An empty output buffer still needs a valid pointer.
    std::uint8_t spare = 0;
    const BrotliDecoderResult result = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &size,
                                                               out.empty() ? &spare : out.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) return std::nullopt;
    return out;
}

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain"},
    }};
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view extension = name.substr(dot);
        for (const auto& [known, type] : types)
            if (known == extension) return type;
    }
    return "application/octet-stream";
}

} // namespace pv::shell
