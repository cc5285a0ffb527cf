// Reads what an Auto Assembler script writes over the code its pattern finds.
#pragma once

#include "import/script_aob.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace pv::import {

// The patch that, written at the first hit of `scan`'s pattern, changes what the [ENABLE] part
// of `script` (the text before "[DISABLE]", comments taken out) changes there: the pattern's
// bytes up to the write at "NAME:" or "NAME+k:" (k hexadecimal, NAME the scan's symbol),
// followed by the bytes written, as upper-case byte pairs joined by blanks. Only plain bytes
// can be read without running the script: "db" byte lists and "nop" / "nop N". None when
// anything else is written there (a jump to injected code, any other instruction, a readmem),
// when the script writes at any other place in the game as well or holds a Lua block, when it
// writes nothing there, or when the write runs past the pattern or over one of its wildcards.
std::optional<std::string> enable_patch(std::string_view script, const PatternScan& scan);

} // namespace pv::import
