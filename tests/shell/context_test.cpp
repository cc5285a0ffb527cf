/*
 * Checks the generated application context against its fixed identity and window settings, and
 * against the front-end build output it was packed from. The file table must list every regular
 * file under that directory in sorted order, and each entry must unpack to exactly the bytes on
 * disk. The two script hashes must equal SHA-256 digests computed here from the built files. The
 * directory lies under PV_BINARY_DIR, so the front end must be built before these tests run.
 */
#include "shell/context.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace pv::shell {
namespace {

namespace fs = std::filesystem;

// The front end's build output that the context was packed from.
const fs::path dist = fs::path(PV_BINARY_DIR) / "config/frontend-dist";

// Reads the file in binary mode so the bytes compare exactly; a file that cannot be opened yields
// an empty string.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The context holds exactly one window, with a 1180 by 780 start size, a 960 by 640 minimum and no
// maximum width. No content security policy is set. The default icon is 32 by 32 RGBA, so its
// pixels take 32 * 32 * 4 = 4096 bytes.
TEST(GeneratedContext, CarriesTheIdentityAndTheOneWindow) {
    const Context context = create_generated_context();
    EXPECT_EQ(context.identity.product_name, "Pistonveil");
    EXPECT_EQ(context.identity.version, "1.0.0");
    EXPECT_EQ(context.identity.identifier, "app.tarnwick.pistonveil");
    EXPECT_EQ(context.identity.authors, "Tarnwick Team");
    EXPECT_EQ(context.identity.description, "Pistonveil - The Free & Steampunk Game Engine and Trainer");
    EXPECT_EQ(context.identity.package_name, "pistonveil");
    ASSERT_EQ(context.windows.size(), 1u);
    const WindowConfig& window = context.windows.front();
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.title, "Pistonveil - Steampunk Game Trainer & Creator");
    EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1180, 780));
    EXPECT_EQ(window.min_width, 960);
    EXPECT_EQ(window.min_height, 640);
    EXPECT_FALSE(window.max_width.has_value());
    EXPECT_TRUE(window.center);
    EXPECT_EQ(window.background_color, "#0e1013");
    EXPECT_TRUE(window.resizable && window.decorations && window.visible && window.drag_drop_enabled);
    EXPECT_FALSE(window.incognito || window.zoom_hotkeys_enabled || window.fullscreen || window.maximized);
    EXPECT_FALSE(context.content_security_policy.has_value());
    EXPECT_EQ(context.default_window_icon.width, 32);
    EXPECT_EQ(context.default_window_icon.height, 32);
    EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
}

// The expected list is built from disk using relative paths with forward slashes and then sorted,
// so stored paths must use the same form and order. Each stored stream may exceed its raw size by
// at most 16 bytes. The entry page must also be found by its exact name.
TEST(GeneratedContext, HoldsEveryBuiltFileSortedAndUnpacksItExactly) {
    const Context context = create_generated_context();
    std::vector<std::string> built;
    for (const auto& entry : fs::recursive_directory_iterator(dist))
        if (entry.is_regular_file()) built.push_back(fs::relative(entry.path(), dist).generic_string());
    std::sort(built.begin(), built.end());

    std::vector<std::string> stored;
    for (const EmbeddedFile& file : context.files.files()) {
        stored.emplace_back(file.path);
        const auto bytes = unpack(file);
        ASSERT_TRUE(bytes.has_value()) << file.path;
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), read(dist / std::string(file.path))) << file.path;
        EXPECT_LE(file.brotli.size(), file.size + 16) << file.path;
    }
    EXPECT_EQ(stored, built);
    EXPECT_NE(context.files.find(entry_page), nullptr);
}

// The token of the one built file whose name starts with `prefix` and ends in ".js".
std::string token_of_built(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dist / "assets")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".js")) found.push_back(entry.path().string());
    }
    // Exactly one script per prefix is expected. An empty result makes the comparison below fail
    // without touching a missing file.
    EXPECT_EQ(found.size(), 1u) << prefix;
    if (found.empty()) return "";
    const std::string bytes = read(found.front());
    // Hashes the script with GLib's SHA-256 and formats it as 'sha256-<base64>' in single quotes.
    // 32 digest bytes give 44 base64 characters, the last of which is a single '='.
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, length);
    std::string token = "'sha256-" + std::string(base64) + "'";
    g_free(base64);
    return token;
}

// The order is fixed: the core- script first, then the index- script. Each token must match the
// 43-character-plus-= base64 shape.
TEST(GeneratedContext, HasTheDigestsOfTheBridgeThenTheApplicationModule) {
    const Context context = create_generated_context();
    ASSERT_EQ(context.script_hashes.size(), 2u);
    EXPECT_EQ(context.script_hashes[0], token_of_built("core-"));
    EXPECT_EQ(context.script_hashes[1], token_of_built("index-"));
    const std::regex token("'sha256-[A-Za-z0-9+/]{43}='");
    for (const std::string& hash : context.script_hashes) EXPECT_TRUE(std::regex_match(hash, token)) << hash;
}

} // namespace
} // namespace pv::shell
