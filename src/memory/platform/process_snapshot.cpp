/*
 * Builds the process list from snapshot entries and turns UTF-16 names into UTF-8. process_list
 * drops system ids and unnamed entries, then orders the rest. utf8_from_utf16 pairs surrogates
 * into code points and hands each one to append_utf8, which picks the byte count from the value.
 */
#include "memory/platform/process_snapshot.hpp"

#include <algorithm>

namespace pv::memory::snapshot {
namespace {

// Ids 0 and 4 are the system's own idle and kernel processes, never a game.
constexpr std::uint32_t last_system_pid = 4;

constexpr char32_t replacement = 0xFFFD;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Encodes one code point in 1 to 4 bytes. The lead byte carries the length marker and the top
// bits, and each following byte carries six bits under a 0x80 marker. For example, 0x1F600 gives
// F0 9F 98 80.
void append_utf8(std::string& out, char32_t code) {
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(static_cast<unsigned char>(value))); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

} // namespace

std::vector<records::ProcessInfo> process_list(std::vector<Entry> entries) {
    std::vector<records::ProcessInfo> processes;
    processes.reserve(entries.size());
    for (Entry& entry : entries) {
        if (entry.pid <= last_system_pid || entry.name.empty()) continue;
        records::ProcessInfo info;
        info.pid = entry.pid;
        info.title = entry.name;
        info.name = std::move(entry.name);
        info.memory_mb = entry.memory_mb;
        processes.push_back(std::move(info));
    }
    // stable_sort keeps snapshot order among equal memory_mb, which std::sort would not promise.
    std::stable_sort(processes.begin(), processes.end(),
                     [](const auto& a, const auto& b) { return a.memory_mb > b.memory_mb; });
    return processes;
}

std::string utf8_from_utf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // A high surrogate followed by a low one forms a single code point. For example, 0xD83D
        // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and ++i consumes the low unit.
        if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            const char32_t high = unit - 0xD800u;
            const char32_t low = units[i + 1] - 0xDC00u;
            append_utf8(out, 0x10000 + (high << 10) + low);
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, replacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

} // namespace pv::memory::snapshot
