// Build tool: packs the front end's built files and the configuration into the C++ source of
// create_generated_context(). Usage: pack_context <config.json> <dist folder> <output.cpp>
#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The vector is sized once from fs::file_size and filled in one read. A failed open or short read
// throws, which main reports with exit status 1.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fs::file_size(path)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// The buffer starts at the encoder's worst-case bound plus 16 spare bytes. `size` passes that
// capacity in and receives the compressed length, and the vector is then shrunk to it.
std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
    std::size_t size = out.size();
    // An empty vector's data() may be null, so a pointer to one zero byte stands in for the input,
    // with length 0.
    const std::uint8_t empty = 0;
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               bytes.empty() ? &empty : bytes.data(), &size, out.data()))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

// 'sha256-<base64 digest>', the form a content-security policy takes.
std::string sha256_token(const std::vector<std::uint8_t>& bytes) {
    // The raw 32-byte digest is read before the checksum is freed. `length` starts at the buffer's
    // size and returns the digest's length, which base64 then encodes.
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, bytes.data(), static_cast<gssize>(bytes.size()));
    std::uint8_t digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, length);
    std::string token = "'sha256-" + std::string(base64) + "'";
    g_free(base64);
    return token;
}

// The icon as 32-bit RGBA rows without padding.
std::vector<std::uint8_t> icon_rgba(const fs::path& path, int& width, int& height) {
    GError* error = nullptr;
    GdkPixbuf* loaded = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (loaded == nullptr) {
        std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot load the icon " + path.string() + ": " + message);
    }
    // With substitute_color FALSE, the copy gains an alpha channel without changing any colour, so
    // every pixel is 4 bytes whatever the file held. Only the copy is kept.
    GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
    g_object_unref(loaded);
    width = gdk_pixbuf_get_width(pixbuf);
    height = gdk_pixbuf_get_height(pixbuf);
    // Rows may be padded up to the row stride, so each row copies only width × 4 bytes; for
    // example, width 3 with stride 16 copies 12 bytes and skips 4.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < height; ++y) {
        const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(width) * 4);
    }
    g_object_unref(pixbuf);
    return out;
}

// Produces a C++ string literal for any bytes: quote and backslash get a backslash, and bytes
// below 0x20 or from 0x7F up become three-digit octal escapes (a newline becomes \012). Octal
// escapes end after three digits, so a digit that follows cannot join the escape, and multi-byte
// UTF-8 text passes through byte for byte.
std::string cpp_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            // The largest byte, 255, is \377: four characters plus the terminator fit in the
            // 8-byte buffer.
            std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned>(byte));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Writes an 8-aligned constexpr byte array, 24 values per line. An empty input still gets length 1
// and one zero, because C++ has no zero-length arrays; this is why pack writes the icon's length
// from icon.size() rather than from sizeof.
void write_bytes(std::ostream& out, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    out << "alignas(8) constexpr std::uint8_t " << name << "[" << std::max<std::size_t>(bytes.size(), 1) << "] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n    ";
        out << static_cast<unsigned>(bytes[i]) << ",";
    }
    if (bytes.empty()) out << "0";
    out << "\n};\n";
}

// An absent key or a null value gives the literal std::nullopt; otherwise get<int> must succeed,
// or the exception ends the tool with status 1.
std::string optional_int(const Json& window, const char* key) {
    return window.contains(key) && !window[key].is_null() ? std::to_string(window[key].get<int>()) : "std::nullopt";
}

// Any key outside `known` throws first, so a misspelt setting stops the build instead of being
// ignored. Keys absent from the JSON leave the WindowConfig defaults, except the four size limits,
// which are always assigned.
void write_window(std::ostream& out, const Json& window) {
    static const char* known[] = {"label", "url", "title", "width", "height", "minWidth", "minHeight", "maxWidth",
                                  "maxHeight", "center", "resizable", "maximizable", "minimizable", "closable",
                                  "decorations", "visible", "focus", "fullscreen", "maximized", "alwaysOnTop",
                                  "skipTaskbar", "dragDropEnabled", "zoomHotkeysEnabled", "incognito",
                                  "javascriptDisabled", "backgroundColor"};
    for (const auto& [key, value] : window.items())
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return key == k; }) == std::end(known))
            throw std::runtime_error("unknown window setting " + key);
    // Each window gets its own braces, so the local named window can be declared again for the
    // next entry.
    out << "    {\n        WindowConfig window;\n";
    // Each pair maps a JSON key to a WindowConfig field; the value must be a string, and
    // cpp_string escapes it.
    const std::pair<const char*, const char*> texts[] = {
        {"label", "label"}, {"url", "url"}, {"title", "title"}, {"backgroundColor", "background_color"}};
    for (const auto& [key, field] : texts)
        if (window.contains(key))
            out << "        window." << field << " = " << cpp_string(window[key].get<std::string>()) << ";\n";
    if (window.contains("width")) out << "        window.width = " << window["width"].get<int>() << ";\n";
    if (window.contains("height")) out << "        window.height = " << window["height"].get<int>() << ";\n";
    out << "        window.min_width = " << optional_int(window, "minWidth") << ";\n";
    out << "        window.min_height = " << optional_int(window, "minHeight") << ";\n";
    out << "        window.max_width = " << optional_int(window, "maxWidth") << ";\n";
    out << "        window.max_height = " << optional_int(window, "maxHeight") << ";\n";
    // As above for the booleans; each value must be a JSON boolean, and each is written as the
    // literal true or false.
    const std::pair<const char*, const char*> flags[] = {
        {"center", "center"}, {"resizable", "resizable"}, {"maximizable", "maximizable"},
        {"minimizable", "minimizable"}, {"closable", "closable"}, {"decorations", "decorations"},
        {"visible", "visible"}, {"focus", "focus"}, {"fullscreen", "fullscreen"}, {"maximized", "maximized"},
        {"alwaysOnTop", "always_on_top"}, {"skipTaskbar", "skip_taskbar"}, {"dragDropEnabled", "drag_drop_enabled"},
        {"zoomHotkeysEnabled", "zoom_hotkeys_enabled"}, {"incognito", "incognito"},
        {"javascriptDisabled", "javascript_disabled"}};
    for (const auto& [key, field] : flags)
        if (window.contains(key))
            out << "        window." << field << " = " << (window[key].get<bool>() ? "true" : "false") << ";\n";
    out << "        context.windows.push_back(std::move(window));\n    }\n";
}

// Every file under `root`, as paths relative to it with "/" separators, sorted bytewise.
std::vector<std::string> list_files(const fs::path& root) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) paths.push_back(fs::relative(entry.path(), root).generic_string());
    // Sorting fixes the numbering of file_0, file_1 and so on, so the same tree always gives the
    // same text and the unchanged check in pack can hold.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// True when path starts with prefix and ends with suffix without the two overlapping. For example,
// "assets/core-.js" (15 characters) matches "assets/core-" (12) plus ".js" (3), while
// "assets/core.js" (14) does not.
bool matches(const std::string& path, const std::string& prefix, const std::string& suffix) {
    return path.size() >= prefix.size() + suffix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Builds the whole generated source in memory: one compressed array per built file with its
// uncompressed size, then the file table, the icon pixels, and create_generated_context, which
// fills in the identity, windows, policy, icon, files and the two script hashes.
void pack(const fs::path& config_path, const fs::path& dist, const fs::path& output) {
    const Json config = Json::parse(std::ifstream(config_path));
    // The icon's path in the config is resolved against this folder, not against the working
    // directory.
    const fs::path config_dir = config_path.parent_path();

    std::ostringstream out;
    out << "// Generated by pack_context from " << config_path.filename().string() << " and the built front end.\n"
        << "#include \"shell/context.hpp\"\n\n#include <optional>\n\nnamespace pv::shell {\nnamespace {\n\n";

    const std::vector<std::string> paths = list_files(dist);
    if (std::find(paths.begin(), paths.end(), "index.html") == paths.end())
        throw std::runtime_error("the built front end has no index.html");
    std::string bridge_token;
    std::string application_token;
    // The index i names the arrays, so file_i in the table below belongs to paths[i].
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::vector<std::uint8_t> bytes = read_file(dist / paths[i]);
        write_bytes(out, "file_" + std::to_string(i), compress(bytes));
        out << "constexpr std::size_t file_" << i << "_size = " << bytes.size() << ";\n\n";
        // The hashes cover the uncompressed bytes, which are what the web view runs. If several
        // paths match, the last in sorted order wins; if none does, the token stays empty and an
        // empty literal is written.
        if (matches(paths[i], "assets/core-", ".js")) bridge_token = sha256_token(bytes);
        if (matches(paths[i], "assets/index-", ".js")) application_token = sha256_token(bytes);
    }
    out << "constexpr EmbeddedFile files[] = {\n";
    for (std::size_t i = 0; i < paths.size(); ++i)
        out << "    {" << cpp_string(paths[i]) << ", {file_" << i << ", sizeof file_" << i << "}, file_" << i
            << "_size},\n";
    out << "};\n\n";

    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> icon = icon_rgba(config_dir / config.at("icon").get<std::string>(), width, height);
    write_bytes(out, "icon_rgba", icon);

    const Json& package = config.at("package");
    // at throws on a missing key, and converting a non-string value to std::string throws, so
    // every identity field must be a JSON string.
    out << "\n} // namespace\n\nContext create_generated_context() {\n    Context context;\n"
        << "    context.identity.product_name = " << cpp_string(config.at("productName")) << ";\n"
        << "    context.identity.version = " << cpp_string(config.at("version")) << ";\n"
        << "    context.identity.identifier = " << cpp_string(config.at("identifier")) << ";\n"
        << "    context.identity.authors = " << cpp_string(package.at("authors")) << ";\n"
        << "    context.identity.description = " << cpp_string(package.at("description")) << ";\n"
        << "    context.identity.package_name = " << cpp_string(package.at("name")) << ";\n";
    // Windows are pushed in config order.
    for (const Json& window : config.at("windows")) write_window(out, window);
    // The csp key must be present, but a null value leaves the policy unassigned.
    const Json& csp = config.at("security").at("csp");
    if (!csp.is_null()) out << "    context.content_security_policy = " << cpp_string(csp.get<std::string>()) << ";\n";
    out << "    context.default_window_icon = {" << width << ", " << height << ", {icon_rgba, " << icon.size() << "}};\n"
        << "    context.files = FileTable(files);\n"
        << "    context.script_hashes = {" << cpp_string(bridge_token) << ", " << cpp_string(application_token) << "};\n"
        << "    return context;\n}\n\n} // namespace pv::shell\n";

    // Rewritten only when it changes, so that an unchanged front end costs no recompilation.
    const std::string text = out.str();
    // The error_code overload of exists treats a failed check as absent, so the file is then
    // written instead of the tool throwing.
    std::error_code missing;
    if (fs::exists(output, missing)) {
        const std::vector<std::uint8_t> previous = read_file(output);
        // Identical content returns before opening the output, so its modification time stays the
        // same.
        if (std::string_view(reinterpret_cast<const char*>(previous.data()), previous.size()) == text) return;
    }
    std::ofstream(output, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

// Exits with 2 for a wrong argument count, with 1 after printing any exception thrown while
// packing, and with 0 on success.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: pack_context <config.json> <dist folder> <output.cpp>\n";
        return 2;
    }
    try {
        pack(argv[1], argv[2], argv[3]);
    } catch (const std::exception& error) {
        std::cerr << "pack_context: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
