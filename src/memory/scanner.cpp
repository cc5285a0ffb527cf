#include "memory/scanner.hpp"

namespace pv::memory {

records::ScanResult first_scan(const ProcessAccess&, std::uint32_t, double, records::DataType) {
    return {};
}

records::ScanResult next_scan(const ProcessAccess&, std::uint32_t, std::span<const records::MemoryMatch>,
                              std::string_view, std::optional<double>, std::optional<double>) {
    return {};
}

std::vector<records::MemoryMatch> wizard_first_scan(const ProcessAccess&, std::uint32_t, double) {
    return {};
}

std::vector<records::MemoryMatch> wizard_next_scan(const ProcessAccess&, std::uint32_t,
                                                   std::span<const records::MemoryMatch>, std::string_view,
                                                   std::optional<double>) {
    return {};
}

} // namespace pv::memory
