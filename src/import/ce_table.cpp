#include "import/ce_table.hpp"

namespace pv::import {

Result<records::TrainerManifest> parse_ce_table(std::string_view, std::string_view) {
    return Error{"Error parsing CE XML: not available"};
}

} // namespace pv::import
