#include "memory/freezer.hpp"

#include "memory/frozen_table.hpp"

#include <exception>

namespace pv::memory {
namespace {

// The process-wide table, made with its writer on first use. It is never destroyed: the
// detached writer uses it until the process ends. When the writer cannot be started there is
// no table, and the next use tries again.
FrozenTable* process_table() {
    try {
        static FrozenTable* const table = new FrozenTable();
        return table;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

void freeze_value_int32(const ProcessAccess& access, std::string id, std::uint32_t pid, std::uint64_t address,
                        std::int32_t value) {
    if (FrozenTable* table = process_table()) table->freeze_int32(access, std::move(id), pid, address, value);
}

void freeze_value_float(const ProcessAccess& access, std::string id, std::uint32_t pid, std::uint64_t address,
                        float value) {
    if (FrozenTable* table = process_table()) table->freeze_float(access, std::move(id), pid, address, value);
}

bool unfreeze_value(std::string_view id) {
    FrozenTable* table = process_table();
    return table != nullptr && table->unfreeze(id);
}

std::vector<records::FrozenValue> list_frozen() {
    FrozenTable* table = process_table();
    return table != nullptr ? table->list() : std::vector<records::FrozenValue>{};
}

} // namespace pv::memory
