// The shared records that cross the command boundary and the catalogue's HTTPS interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pv::records {

// The enumerator values double as indexes into detail::Enum<DataType>::names: both readers turn a
// matched name's position into the value with static_cast. Reordering these enumerators without
// reordering that table changes which name reads as which type.
enum class DataType : std::uint8_t { Int32, Int64, Float, Double, Int16, Byte };

// Both values are held as double whatever data_type says. The readers convert an integer in the
// text to double, so a 64-bit integer past 2^53 may lose its low digits.
struct MemoryMatch {
    std::uint64_t address = 0;
    double prev_value = 0;
    double current_value = 0;
    DataType data_type = DataType::Int32;
};

struct ScanResult {
    std::vector<MemoryMatch> matches;
    std::uint64_t total_scanned_bytes = 0;
    std::uint64_t match_count = 0;
};

struct PatchRecord {
    std::uint64_t address = 0;
    std::vector<std::uint8_t> original_bytes;
    std::vector<std::uint8_t> patch_bytes;
    bool is_enabled = false;
};

struct ProcessInfo {
    std::uint32_t pid = 0;
    std::string name;
    std::string title;
    std::uint64_t memory_mb = 0;
};

struct ModuleInfo {
    std::string name;
    std::uint64_t base_address = 0;
    std::uint64_t size = 0;
};

struct FrozenValue {
    std::string id;
    std::uint32_t pid = 0;
    std::uint64_t address = 0;
    std::vector<std::uint8_t> bytes;
    std::string value_repr;
};

enum class CheatType : std::uint8_t { Toggle, Gauge, NixieCounter, ButtonAction };

// Each std::optional member takes a JSON null as empty. Any other value must be of the inner type
// or the read fails.
struct CheatItem {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    std::string category;
    CheatType cheat_type = CheatType::Toggle;
    std::optional<std::string> hotkey;
    bool is_enabled = false;
    std::optional<std::string> aob;
    std::optional<std::string> patch_enable;
    std::optional<std::string> patch_disable;
    std::optional<std::string> pointer_base;
    // Offsets are read as unsigned 64-bit integers, so a negative offset or a fractional one is
    // refused with an error rather than converted.
    std::optional<std::vector<std::uint64_t>> pointer_offsets;
    std::optional<std::string> data_type;
    std::optional<double> value;
    std::optional<double> min_value;
    std::optional<double> max_value;
    std::optional<double> step;
    std::optional<double> default_value;
};

struct TrainerManifest {
    std::string id;
    std::string title;
    std::string executable;
    std::string version;
    std::string author;
    std::optional<std::string> cover_url;
    std::optional<std::string> banner_url;
    std::vector<CheatItem> cheats;
    std::optional<std::string> created_at;
};

struct TrainerSummary {
    std::string id;
    std::string title;
    std::string executable;
    std::string version;
    std::string author;
    std::uint64_t cheats_count = 0;
    std::optional<std::string> cover_url;
};

struct CloudIndexResponse {
    std::string version;
    std::string updated_at;
    std::uint64_t games_count = 0;
    std::vector<TrainerSummary> trainers;
};

// Width in bytes of a scanned value of this type.
constexpr std::size_t data_type_width(DataType type) {
    // Int32 and Float leave the switch and get the 4 below, as does any value outside the listed
    // enumerators. For example, Double gives 8 and Float gives 4.
    switch (type) {
    case DataType::Int64:
    case DataType::Double: return 8;
    case DataType::Int16: return 2;
    case DataType::Byte: return 1;
    case DataType::Int32:
    case DataType::Float: break;
    }
    return 4;
}

} // namespace pv::records
