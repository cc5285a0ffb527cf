// How an argument error names the JSON value it met ("integer `5`", "string \"x\"", "null").
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pv::lib {

// The words for `value` in "invalid type: {found}, expected ..." texts. Never fails.
std::string describe_found(const nlohmann::json& value);

// A finite double in the records' number form ("100.0", "1e+16", "1.5e-7"); never fails.
std::string format_f64(double value);

} // namespace pv::lib
