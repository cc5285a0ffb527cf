// The program's own origin, pistonveil://localhost/, answered from the embedded file table.
#pragma once

#include "shell/file_table.hpp"

#include <webkit2/webkit2.h>

namespace pv::shell {

inline constexpr const char* own_scheme = "pistonveil";

// Registers the scheme on `context`; every request of host localhost is answered with a file of
// `files` (see FileTable::lookup), any other host with an error. `files` must outlive `context`.
void register_file_protocol(WebKitWebContext* context, const FileTable* files);

} // namespace pv::shell
