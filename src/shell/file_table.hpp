// The table of embedded front-end files: Brotli streams kept under their paths, and the lookup
// that answers the web view's file requests from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv::shell {

struct EmbeddedFile {
    std::string_view path;                  // without a leading slash: "assets/core-x.js"
    std::span<const std::uint8_t> brotli;   // one Brotli stream
    std::size_t size = 0;                   // the unpacked size
};

inline constexpr std::string_view entry_page = "index.html";

// A read-only view of the files, which the build sorts by path.
class FileTable {
public:
    FileTable() = default;
    explicit FileTable(std::span<const EmbeddedFile> sorted_files) : files_(sorted_files) {}

    std::span<const EmbeddedFile> files() const { return files_; }

    // The file stored under exactly `path`; none when there is none.
    const EmbeddedFile* find(std::string_view path) const;

    // The file that answers a request for the percent-encoded `request_path`: the path itself, then
    // with ".html", then with "/index.html", then the entry page. None only when the table lacks
    // even the entry page.
    const EmbeddedFile* lookup(std::string_view request_path) const;

private:
    std::span<const EmbeddedFile> files_;
};

// The request path with percent-escapes decoded; invalid UTF-8 becomes U+FFFD.
std::string decode_request_path(std::string_view path);

// The file's bytes; none when the stored stream is damaged or does not unpack to its size.
std::optional<std::vector<std::uint8_t>> unpack(const EmbeddedFile& file);

// The content type of a file by its name: text/html, text/javascript, text/css, image/svg+xml and
// a few more; application/octet-stream for anything else.
std::string_view content_type_for(std::string_view path);

} // namespace pv::shell
