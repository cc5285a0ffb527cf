#include "memory/process.hpp"

#include <new>

namespace pv::memory {

std::optional<Bytes> ProcessAccess::read_memory(std::uint32_t pid, std::uint64_t address,
                                                std::uint64_t size) const {
    if (size == 0 || size > max_read_size) return std::nullopt;
    Bytes buffer;
    try {
        buffer.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const std::size_t done = read_into(pid, address, buffer);
    if (done == 0) return std::nullopt;
    buffer.resize(done);
    return buffer;
}

} // namespace pv::memory
