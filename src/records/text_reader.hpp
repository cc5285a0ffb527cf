// Reading records straight from JSON text (the catalogue's reply bodies).
//
// Members are met in text order; a repeated known key fails with "duplicate field `{key}`".
// Arrays and objects nest at most 127 levels deep ("recursion limit exceeded" on the 128th).
// Every error text ends with " at line {line} column {column}". A reader gives the whole record
// or one error text, never a partial record or list.
#pragma once

#include "records/records.hpp"
#include "records/result.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pv::records {

// A pull reader over one JSON text. The text must outlive the reader. After a failed read the
// reader is spent: later reads fail with the same error.
class TextReader {
public:
    explicit TextReader(std::string_view text) : text_(text) {}

    // Succeeds when only blanks, tabs, carriage returns and line feeds remain; otherwise
    // "trailing characters".
    Result<bool> finish();

private:
    friend struct TextReaderAccess;

    std::string_view text_;
    std::size_t index_ = 0;
    int remaining_depth_ = 128;
    std::string error_;
};

// Whole bodies: the record, then nothing but whitespace.
Result<CloudIndexResponse> deserialize_cloud_index_response(std::string_view text);
Result<TrainerManifest> deserialize_trainer_manifest(std::string_view text);

// One value at the reader's position.
Result<CheatType> deserialize_cheat_type(TextReader& reader);
Result<CheatItem> deserialize_cheat_item(TextReader& reader);
Result<std::vector<CheatItem>> deserialize_cheat_items(TextReader& reader);
Result<TrainerSummary> deserialize_trainer_summary(TextReader& reader);
Result<std::vector<TrainerSummary>> deserialize_trainer_summaries(TextReader& reader);
Result<TrainerManifest> deserialize_trainer_manifest(TextReader& reader);
Result<CloudIndexResponse> deserialize_cloud_index_response(TextReader& reader);

} // namespace pv::records
