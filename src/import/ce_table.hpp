// Cheat Engine table import: a cheat table's XML becomes a trainer manifest.
#pragma once

#include "records/records.hpp"
#include "records/result.hpp"

#include <string_view>

namespace pv::import {

// The manifest of the table `xml_content` read from `file_name`, or the error text that tells
// why the table could not be read.
Result<records::TrainerManifest> parse_ce_table(std::string_view xml_content, std::string_view file_name);

} // namespace pv::import
