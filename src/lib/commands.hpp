// The command table: the program's 21 commands, each decoding its arguments, calling its work and
// encoding the answer.
#pragma once

#include "cloud/client.hpp"
#include "memory/process.hpp"
#include "records/records.hpp"
#include "shell/ipc.hpp"

#include <memory>
#include <span>
#include <string_view>

namespace pv::lib {

inline constexpr std::string_view apply_patch_failed = "Failed to apply AoB patch";

// What the commands work through. The program uses default_services(); tests pass a fake
// process and a local catalogue.
struct Services {
    const memory::ProcessAccess* access = nullptr;
    cloud::ClientOptions client;
};

Services default_services();

// Handles one request with default_services(): the shell's command handler.
bool dispatch_command(std::string_view name, shell::InvokeBody body, std::shared_ptr<shell::InvokeReply> reply);

// Finds the command named exactly `name`. Returns false, answering nothing, when there is none.
// Otherwise answers through `reply` exactly once: a synchronous command before returning, a
// catalogue command later from the catalogue run time's thread. Arguments are decoded in table
// order and the first failure is the answer; the work never runs then. Never throws.
bool dispatch_command_with(const Services& services, std::string_view name, shell::InvokeBody body,
                           std::shared_ptr<shell::InvokeReply> reply);

// The 21 command names, in table order.
std::span<const std::string_view> command_names();

// The DataType a first scan's `dataType` text stands for: the text fully lower-cased, then
// "int64", "float", "double", "int16" or "byte"; any other text means Int32.
records::DataType data_type_from_text(std::string_view text);

} // namespace pv::lib
