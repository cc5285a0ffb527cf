// libFuzzer target for the table import: the first line is the file name, the rest the table.
#include "import/ce_table.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.find('\n');
    const std::string_view file_name = line_end == std::string_view::npos ? std::string_view{} : input.substr(0, line_end);
    const std::string_view xml = line_end == std::string_view::npos ? input : input.substr(line_end + 1);

    const pv::Result<pv::records::TrainerManifest> result = pv::import::parse_ce_table(xml, file_name);
    if (!result.ok()) {
        if (result.error().empty()) __builtin_trap();
        return 0;
    }
    if (result->id.rfind("imported_", 0) != 0) __builtin_trap();
    for (std::size_t i = 0; i < result->cheats.size(); ++i) {
        const pv::records::CheatItem& item = result->cheats[i];
        // Items are numbered 1, 2, 3... in the order their entries ended, and only named entries count.
        if (item.id.rfind("ce_" + std::to_string(i + 1) + "_", 0) != 0 || item.name.empty()) __builtin_trap();
        if (item.patch_enable && !item.aob) __builtin_trap();
    }
    return 0;
}
