// The reason phrases that the HTTP status code registry gives each code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pv::cloud {

// The registered phrase of `code`, or nullopt for a code that has none.
std::optional<std::string_view> reason_phrase(long code);

// The code in decimal, one blank and its phrase ("404 Not Found"), or "<unknown status code>"
// in place of the phrase.
std::string status_text(long code);

} // namespace pv::cloud
