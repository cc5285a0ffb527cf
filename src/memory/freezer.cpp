#include "memory/freezer.hpp"

namespace pv::memory {

void freeze_value_int32(std::string, std::uint32_t, std::uint64_t, std::int32_t) {}
void freeze_value_float(std::string, std::uint32_t, std::uint64_t, float) {}
bool unfreeze_value(std::string_view) { return false; }
std::vector<records::FrozenValue> list_frozen() { return {}; }

} // namespace pv::memory
