/*
 * Serves the embedded, Brotli-compressed files: maps a request path to a table entry, unpacks an
 * entry and names its content type. lookup decodes and trims the path, tries it as written, with
 * ".html" and with "/index.html", and falls back to the entry page, so any unknown path answers
 * that page when it exists. find is a binary search, so the table must be sorted by ascending
 * path.
 */
#include "shell/file_table.hpp"

#include "records/utf8.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace pv::shell {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string decode_request_path(std::string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Two characters must follow the percent sign: "a%2Fb" gives "a/b", while "%zz" and a
        // trailing "%4" stay literal.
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
    return records::valid_utf8(bytes);
}

const EmbeddedFile* FileTable::find(std::string_view path) const {
    // The first entry not less than the path, then an exact comparison.
    const auto it = std::lower_bound(files_.begin(), files_.end(), path,
                                     [](const EmbeddedFile& file, std::string_view key) { return file.path < key; });
    return it != files_.end() && it->path == path ? &*it : nullptr;
}

const EmbeddedFile* FileTable::lookup(std::string_view request_path) const {
    // One trailing slash is cut before decoding, so "docs/" tries "docs", "docs.html" and
    // "docs/index.html", and "" or "/" gives the entry page.
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    std::string path = decode_request_path(request_path);
    // One leading slash is cut after decoding, so "%2Fa" also finds "a".
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty()) path = entry_page;
    if (const EmbeddedFile* file = find(path)) return file;
    if (const EmbeddedFile* file = find(path + ".html")) return file;
    if (const EmbeddedFile* file = find(path + "/index.html")) return file;
    // nullptr when the table has no entry page either.
    return find(entry_page);
}

std::optional<std::vector<std::uint8_t>> unpack(const EmbeddedFile& file) {
    std::vector<std::uint8_t> out(file.size);
    std::size_t size = out.size();
    // An empty output buffer still needs a valid pointer.
    std::uint8_t spare = 0;
    const BrotliDecoderResult result = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &size,
                                                               out.empty() ? &spare : out.data());
    // The stored size is the exact unpacked size: a decoder failure or any other length gives
    // nothing.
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
    // The extension comes from the last segment only and is case-sensitive: "a.min.js" is ".js",
    // while "v1.2/app" and ".PNG" give application/octet-stream.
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
