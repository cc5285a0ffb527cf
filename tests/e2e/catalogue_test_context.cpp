// The application context of the catalogue test build: the packed one, with the page's catalogue
// address made the same as the core's, whose port the test run chooses (see build_settings.cpp).
#include "cloud/client.hpp"
#include "shell/context.hpp"

#include <brotli/encode.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace pv::shell {

// The packed context, compiled under this name for the test build (see CMakeLists.txt).
Context create_packed_catalogue_context();

namespace {

std::vector<std::uint8_t> compress(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    const std::uint8_t empty = 0;
    const auto* bytes = text.empty() ? &empty : reinterpret_cast<const std::uint8_t*>(text.data());
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(), bytes, &size, out.data()))
        return {};
    out.resize(size);
    return out;
}

// Every occurrence of `from` in `text` replaced with `to`; answers how many there were.
std::size_t replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::size_t count = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        ++count;
    }
    return count;
}

} // namespace

Context create_generated_context() {
    Context context = create_packed_catalogue_context();
    // The front end was built with the address that the core uses when no port is given.
    const std::string built = PV_CLOUD_BASE_URL;
    const std::string wanted = cloud::default_client_options().base_url;
    if (wanted == built) return context;

    // Kept for the life of the process, as the packed files are.
    static std::deque<std::vector<std::uint8_t>> streams;
    static std::vector<EmbeddedFile> files;
    files.assign(context.files.files().begin(), context.files.files().end());
    std::size_t replaced = 0;
    for (EmbeddedFile& file : files) {
        const auto bytes = unpack(file);
        if (!bytes) continue;
        std::string text(bytes->begin(), bytes->end());
        const std::size_t count = replace_all(text, built, wanted);
        if (count == 0) continue;
        std::vector<std::uint8_t> stream = compress(text);
        if (stream.empty()) continue;
        streams.push_back(std::move(stream));
        file.brotli = streams.back();
        file.size = text.size();
        replaced += count;
    }
    if (replaced == 0)
        std::fprintf(stderr, "catalogue test build: the page does not contain %s; it keeps its address\n",
                     built.c_str());
    context.files = FileTable(files);
    return context;
}

} // namespace pv::shell
