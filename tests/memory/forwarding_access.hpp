// A ProcessAccess that passes every call on to another one, for test wrappers that change a few.
#pragma once

#include "memory/process.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pv::memory::testing {

// Answers exactly as `inner` does; a test derives from it and overrides only the calls it
// changes, calling the forwarding version for the rest of their work. `inner` must outlive it.
class ForwardingAccess : public ProcessAccess {
public:
    explicit ForwardingAccess(const ProcessAccess& inner) : inner_(inner) {}

    std::vector<records::ProcessInfo> list_processes() const override { return inner_.list_processes(); }
    std::vector<records::ModuleInfo> get_modules(std::uint32_t pid) const override {
        return inner_.get_modules(pid);
    }
    std::vector<MemoryRegion> list_memory_regions(std::uint32_t pid) const override {
        return inner_.list_memory_regions(pid);
    }
    std::size_t read_into(std::uint32_t pid, std::uint64_t address, std::span<std::uint8_t> out) const override {
        return inner_.read_into(pid, address, out);
    }
    void read_gather(std::uint32_t pid, std::span<const GatherRange> ranges, std::span<std::uint8_t> out,
                     std::span<std::uint8_t> ok) const override {
        inner_.read_gather(pid, ranges, out, ok);
    }
    bool write_memory(std::uint32_t pid, std::uint64_t address, std::span<const std::uint8_t> bytes) const override {
        return inner_.write_memory(pid, address, bytes);
    }
    std::optional<std::uint64_t> process_identity(std::uint32_t pid) const override {
        return inner_.process_identity(pid);
    }
    std::optional<MappingIdentity> mapping_identity(std::uint32_t pid, std::uint64_t address) const override {
        return inner_.mapping_identity(pid, address);
    }
    void write_ranges(std::uint32_t pid, std::span<const WriteRange> ranges,
                      std::span<std::uint8_t> ok) const override {
        inner_.write_ranges(pid, ranges, ok);
    }
    bool enable_debug_privilege() const override { return inner_.enable_debug_privilege(); }
    std::size_t read_touched(std::uint32_t pid, std::uint64_t address, std::span<std::uint8_t> out,
                             std::span<std::uint8_t> untouched) const override {
        return inner_.read_touched(pid, address, out, untouched);
    }
    std::optional<std::string> memory_access_error(std::uint32_t pid) const override {
        return inner_.memory_access_error(pid);
    }

private:
    const ProcessAccess& inner_;
};

} // namespace pv::memory::testing
