// The heap policy for the bridge's messages: memory freed after a message of a few hundred KiB
// stays with the program for the next one (fresh pages cost a fault each), and everything free is
// handed back to the system after a large one, so that one very large scan does not leave the
// program holding its peak memory for the rest of its run.
#pragma once

#include <cstddef>

namespace pv::shell {

// Messages from this size on are followed by giving memory back (a few MiB: a 10,000-match
// answer, about 0.8 MiB, is not).
inline constexpr std::size_t large_message_bytes = std::size_t{4} << 20;

// Keeps blocks below 16 MiB on the heap and up to 16 MiB of free heap unreturned, in the main
// heap and in each thread's own. Call once at start.
void keep_freed_message_memory();

// Gives the heap's free pages back to the system when `message_bytes` is at least
// large_message_bytes, after the message has been freed; answers whether it did. Never fails.
bool give_back_memory_after(std::size_t message_bytes);

} // namespace pv::shell
