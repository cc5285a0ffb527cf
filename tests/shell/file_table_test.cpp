/*
 * Tests the embedded file table: turning request paths into files with percent decoding and
 * fallbacks, unpacking Brotli streams, and picking content types by name. The Files helper
 * compresses a small set of texts when it is constructed and keeps the paths, streams and sizes
 * that its table entries are built from. Every lookup test runs against one shared instance.
 */
#include "shell/file_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>

namespace pv::shell {
namespace {

// A table of small files, each stored as a Brotli stream like the build stores them.
class Files {
public:
    // Each text is compressed at the highest quality into a buffer sized by
    // BrotliEncoderMaxCompressedSize plus slack. The buffer is then shrunk to the size the encoder
    // writes back through size. Entries are built in a second pass, once every path, stream and
    // size is stored.
    explicit Files(std::map<std::string, std::string> files) {
        for (const auto& [path, text] : files) {
            std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(text.size()) + 16);
            std::size_t size = packed.size();
            EXPECT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                              reinterpret_cast<const std::uint8_t*>(text.data()), &size, packed.data()));
            packed.resize(size);
            paths_.push_back(path);
            packed_.push_back(std::move(packed));
            sizes_.push_back(text.size());
        }
        for (std::size_t i = 0; i < paths_.size(); ++i) entries_.push_back({paths_[i], packed_[i], sizes_[i]});
    }
    FileTable table() const { return FileTable(entries_); }

private:
    std::vector<std::string> paths_;
    std::vector<std::vector<std::uint8_t>> packed_;
    std::vector<std::size_t> sizes_;
    std::vector<EmbeddedFile> entries_;
};

// A function-local static, built once and shared by all tests. It covers the entry page, scripts
// and a stylesheet, a page reached without .html, a directory index and non-ASCII names.
const Files& front_end() {
    static const Files files({
        {"index.html", "<!doctype html><div id=\"root\"></div>"},
        {"assets/index-9rDTOVgm.js", "console.log('app')"},
        {"assets/core-CwxXejkd.js", "export async function invoke() {}"},
        {"assets/index-BHa9KK9W.css", "body{}"},
        {"favicon.svg", "<svg/>"},
        {"guide.html", "<p>guide</p>"},
        {"docs/index.html", "<p>docs</p>"},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9"},
        {"\xEF\xBF\xBD.txt", "replacement"},
    });
    return files;
}

// Every request resolves to some file. An empty path, /, and unknown paths all give index.html. A
// trailing slash is dropped, a missing leading slash is accepted, and escapes are decoded even for
// - and /. /guide finds guide.html and /docs finds docs/index.html. A doubled leading slash and
// the bad escape %zz fall back to index.html, while %FF becomes the replacement character and
// finds the file named with it.
TEST(FileLookup, AnswersEveryRequestWithAFile) {
    const FileTable table = front_end().table();
    const std::pair<const char*, const char*> cases[] = {
        {"/", "index.html"},
        {"", "index.html"},
        {"/index.html", "index.html"},
        {"/dashboard", "index.html"},
        {"/assets/index-missing.js", "index.html"},
        {"/assets/index-9rDTOVgm.js", "assets/index-9rDTOVgm.js"},
        {"/assets/index-9rDTOVgm.js/", "assets/index-9rDTOVgm.js"},
        {"/assets/core%2DCwxXejkd.js", "assets/core-CwxXejkd.js"},
        {"/assets%2Fcore-CwxXejkd.js", "assets/core-CwxXejkd.js"},
        {"assets/index-BHa9KK9W.css", "assets/index-BHa9KK9W.css"},
        {"//favicon.svg", "index.html"},
        {"/guide", "guide.html"},
        {"/docs", "docs/index.html"},
        {"/docs/", "docs/index.html"},
        {"/caf%C3%A9.txt", "caf\xC3\xA9.txt"},
        {"/%FF.txt", "\xEF\xBF\xBD.txt"},
        {"/%zz", "index.html"},
    };
    for (const auto& [request, path] : cases) {
        const EmbeddedFile* file = table.lookup(request);
        ASSERT_NE(file, nullptr) << request;
        EXPECT_EQ(file->path, path) << request;
    }
}

TEST(FileLookup, UnpacksTheStoredBytes) {
    const FileTable table = front_end().table();
    const auto bytes = unpack(*table.lookup("/assets/core-CwxXejkd.js"));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "export async function invoke() {}");
}

// Unpacking fails on bytes that are not a Brotli stream. It also fails on a good stream whose
// recorded size is one more than the stream actually yields.
TEST(FileLookup, ADamagedStreamIsNoFile) {
    const std::uint8_t garbage[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(unpack({"index.html", garbage, 40}).has_value());
    const auto& good = *front_end().table().find("favicon.svg");
    EXPECT_FALSE(unpack({"favicon.svg", good.brotli, good.size + 1}).has_value());
}

// %XX becomes a byte, and a % without two hex digits after it stays as it is, as in /100% and /%4.
// The result is then checked as UTF-8, with each maximal ill-formed part replaced by one
// replacement character. So the cut-off sequences give one each, the three-byte case gives three,
// and the full four-byte sequence is kept.
TEST(PercentDecoding, DecodesEscapesAndReplacesBrokenUtf8) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a%20b", "/a b"},
        {"/%41%62", "/Ab"},
        {"/100%", "/100%"},
        {"/%4", "/%4"},
        {"/%C3%A9", "/\xC3\xA9"},
        {"/%C3", "/\xEF\xBF\xBD"},
        {"/%E2%82x", "/\xEF\xBF\xBDx"},
        {"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"/%F0%9F%98%80", "/\xF0\x9F\x98\x80"},
    };
    for (const auto& [raw, decoded] : cases) EXPECT_EQ(decode_request_path(raw), decoded) << raw;
}

// The type follows the name's final extension; assets.js/blob has none in its last part, so it
// gets application/octet-stream like LICENSE does.
TEST(ContentType, FollowsTheFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"index.html", "text/html"},
        {"assets/index-9rDTOVgm.js", "text/javascript"},
        {"assets/index-BHa9KK9W.css", "text/css"},
        {"favicon.svg", "image/svg+xml"},
        {"assets/inter-latin-400-normal.woff2", "font/woff2"},
        {"assets.js/blob", "application/octet-stream"},
        {"LICENSE", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

} // namespace
} // namespace pv::shell
