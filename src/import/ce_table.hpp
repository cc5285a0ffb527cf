// Cheat Engine table import: a cheat table's XML becomes a trainer manifest.
#pragma once

#include "records/records.hpp"
#include "records/result.hpp"

#include <string_view>

namespace pv::import {

// The manifest of the table `xml_content` (UTF-8, whatever its declaration says) read from
// `file_name`; the manifest's identity comes from the file name alone. A markup fault gives
// "Error parsing CE XML: " and its description; a fault in an entity or character reference gives
// its description alone. A text that ends while elements are open is no fault: the entries that
// ended become the cheats.
Result<records::TrainerManifest> parse_ce_table(std::string_view xml_content, std::string_view file_name);

} // namespace pv::import
