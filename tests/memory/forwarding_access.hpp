// A ProcessAccess that passes every call on to another one, for test wrappers that change a few.
#pragma once

#include "memory/process.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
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
    std::size_t read_touched(std::uint32_t pid, const MemoryRegion& region, std::uint64_t address,
                             std::span<std::uint8_t> out, std::span<std::uint8_t> untouched) const override {
        return inner_.read_touched(pid, region, address, out, untouched);
    }
    std::optional<std::string> memory_access_error(std::uint32_t pid) const override {
        return inner_.memory_access_error(pid);
    }
    bool has_exited(std::uint32_t pid) const override { return inner_.has_exited(pid); }

private:
    const ProcessAccess& inner_;
};

// Answers as `inner` does, and runs `end` once, as soon as the first read of a memory range has
// returned: a target that ends while it is being scanned.
class EndingAfterFirstRead final : public ForwardingAccess {
public:
    EndingAfterFirstRead(const ProcessAccess& inner, std::function<void()> end)
        : ForwardingAccess(inner), end_(std::move(end)) {}

    std::size_t read_into(std::uint32_t pid, std::uint64_t address, std::span<std::uint8_t> out) const override {
        const std::size_t done = ForwardingAccess::read_into(pid, address, out);
        std::call_once(ended_, end_);
        return done;
    }
    std::size_t read_touched(std::uint32_t pid, const MemoryRegion& region, std::uint64_t address,
                             std::span<std::uint8_t> out, std::span<std::uint8_t> untouched) const override {
        const std::size_t done = ForwardingAccess::read_touched(pid, region, address, out, untouched);
        std::call_once(ended_, end_);
        return done;
    }

private:
    std::function<void()> end_;
    mutable std::once_flag ended_;
};

} // namespace pv::memory::testing
