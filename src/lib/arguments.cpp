/*
 * Decodes the arguments of one request. Each typed getter passes a records decoder to decode,
 * which finds the key through lookup and sends any decoder failure through wrap, so every error
 * text carries the key and the command name. A bytes payload or a missing key fails before any
 * decoder runs. optional_f64 does its own lookup, so that an absent key is not an error.
 * memory_matches tries a kept list and then a plain-text form before it falls back to the parsed
 * value.
 */
#include "lib/arguments.hpp"

#include "records/plain_json.hpp"
#include "records/value_reader.hpp"

#include <fmt/format.h>

namespace pv::lib {
namespace {

using Json = nlohmann::json;

} // namespace

// For example, key "pid", command "read_memory_cmd" and message "m" give "invalid args `pid` for
// command `read_memory_cmd`: m".
Error ArgReader::wrap(std::string_view key, std::string_view message) const {
    return Error{fmt::format(invalid_args_format, key, command_, message)};
}

Result<const nlohmann::json*> ArgReader::lookup(std::string_view key) const {
    // This check comes before find, so a bytes payload never reaches a value lookup; the inner
    // message names the command and key a second time, inside the wrapped text.
    if (args_.is_bytes()) return wrap(key, fmt::format(bytes_payload_format, command_, key));
    const Json* value = args_.find(key);
    if (value == nullptr) return wrap(key, fmt::format(missing_key_format, command_, key));
    return value;
}

template <typename T, typename Read>
Result<T> ArgReader::decode(std::string_view key, Read read) const {
    auto value = lookup(key);
    // lookup has already wrapped this error, so it is passed on as it is; wrapping it again would
    // repeat the prefix.
    if (!value) return Error{value.error()};
    Result<T> decoded = read(**value);
    // Decoder messages name neither the key nor the command, so only they are wrapped here.
    if (!decoded) return wrap(key, decoded.error());
    return decoded;
}

Result<std::uint32_t> ArgReader::u32(std::string_view key) const {
    return decode<std::uint32_t>(key, records::u32_from_value);
}

Result<std::uint64_t> ArgReader::u64(std::string_view key) const {
    return decode<std::uint64_t>(key, records::u64_from_value);
}

Result<std::uint64_t> ArgReader::size(std::string_view key) const {
    return decode<std::uint64_t>(key, records::usize_from_value);
}

Result<std::int32_t> ArgReader::i32(std::string_view key) const {
    return decode<std::int32_t>(key, records::i32_from_value);
}

Result<float> ArgReader::f32(std::string_view key) const { return decode<float>(key, records::f32_from_value); }

Result<double> ArgReader::f64(std::string_view key) const { return decode<double>(key, records::f64_from_value); }

Result<std::string> ArgReader::text(std::string_view key) const {
    return decode<std::string>(key, records::string_from_value);
}

Result<std::optional<double>> ArgReader::optional_f64(std::string_view key) const {
    if (args_.is_bytes()) return wrap(key, fmt::format(bytes_payload_format, command_, key));
    const Json* value = args_.find(key);
    // Unlike lookup, a missing key and a JSON null are both an empty optional here, not an error.
    if (value == nullptr || value->is_null()) return std::optional<double>{};
    auto number = records::f64_from_value(*value);
    if (!number) return wrap(key, number.error());
    return std::optional<double>{*number};
}

Result<std::vector<records::MemoryMatch>> ArgReader::memory_matches(std::string_view key) const {
    // A kept list named by the request is taken as the scan produced it; the plain form the front
    // end sends is read straight from its text; anything else, and every error, goes through the
    // parsed value.
    if (const auto* kept = args_.find_matches(key)) return *kept;
    // When the plain reader fails, its error is dropped and control falls through to decode, so
    // the reply's error text always comes from the parsed-value decoder.
    if (const auto text = args_.find_text(key))
        if (auto matches = records::read_plain_memory_matches(*text)) return std::move(*matches);
    return decode<std::vector<records::MemoryMatch>>(key, records::deserialize_memory_matches_from_value);
}

Result<records::PatchRecord> ArgReader::patch_record(std::string_view key) const {
    return decode<records::PatchRecord>(key, records::deserialize_patch_record_from_value);
}

Result<records::TrainerManifest> ArgReader::trainer_manifest(std::string_view key) const {
    return decode<records::TrainerManifest>(key, records::deserialize_trainer_manifest_from_value);
}

} // namespace pv::lib
