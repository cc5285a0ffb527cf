// A fast reader of JSON texts in the plain form that a browser's JSON.stringify writes for the
// command arguments: ASCII strings without escapes, numbers of ordinary size, shallow nesting.
//
// It only ever answers "this is valid JSON and here is its value" or "not sure": every text it
// accepts is one that the full JSON reader accepts with the same values, and a text it declines
// (anything outside the plain form, or invalid) is left to the full reader, which also gives the
// error texts. It exists because the full reader builds a tree of the whole text, which costs
// more than the scan behind a command of 10,000 candidates.
#pragma once

#include "records/records.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pv::records {

// Where the plain JSON value starting at `at` (no leading blanks) ends, or none.
std::optional<std::size_t> plain_value_end(std::string_view text, std::size_t at);

// The members of a plain JSON object that is the whole of `text` (blanks around it allowed), as
// key and value text, in text order (a repeated key appears more than once); none otherwise.
std::optional<std::vector<std::pair<std::string_view, std::string_view>>> plain_object_members(std::string_view text);

// The contents of a plain JSON string that is the whole of `text`, or none.
std::optional<std::string_view> plain_string(std::string_view text);

// A list of MemoryMatch written as an array of objects with exactly the four keys (any order),
// an unsigned integer address, numbers for both values and a DataType name: the form the front
// end sends back. None for any other text, the record's other accepted forms included.
std::optional<std::vector<MemoryMatch>> read_plain_memory_matches(std::string_view text);

} // namespace pv::records
