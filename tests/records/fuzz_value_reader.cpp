// libFuzzer target: the parsed-value reader on any JSON value. A value that reads must write back
// as JSON that reads again to the same record.
#include "records/json_write.hpp"
#include "records/value_reader.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace pv::records;
using pv::Error;
using pv::Result;
using nlohmann::json;

// Aborts when a property breaks, so libFuzzer reports the input as a crash instead of letting the
// case pass quietly.
void require(bool condition) {
    if (!condition) std::abort();
}

// Reads one value as T. A failed read must carry a non-empty message, and the check ends there. A
// successful read is written, parsed back with exceptions off (so bad text shows as a discarded
// value), read again and written again. The second text must equal the first byte for byte, so
// records are compared through their written form.
template <typename T, typename Read, typename Write>
void check(const json& value, Read read, Write write) {
    const Result<T> first = read(value);
    if (!first) {
        require(!first.error().empty());
        return;
    }
    const std::string written = write(*first);
    const json parsed = json::parse(written, nullptr, false);
    require(!parsed.is_discarded());
    const Result<T> second = read(parsed);
    require(second.ok());
    require(write(*second) == written);
}

// Wraps an appending serializer so that it returns the text of one record.
template <typename T, void (*Serialize)(const T&, std::string&)>
std::string write_one(const T& record) {
    std::string out;
    Serialize(record, out);
    return out;
}

// Writes a list as a JSON array, putting a comma before each record except the first; an empty
// list gives [].
template <typename T, void (*Serialize)(const T&, std::string&)>
std::string write_all(const std::vector<T>& records) {
    std::string out = "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i != 0) out += ',';
        Serialize(records[i], out);
    }
    return out + "]";
}

std::string write_data_type(const DataType& type) {
    std::string out;
    serialize_data_type(type, out);
    return out;
}

// serialize_cheat_type returns a bare name, so it is quoted and escaped here to make a JSON
// string.
std::string write_cheat_type(const CheatType& type) {
    std::string out;
    write_string(serialize_cheat_type(type), out);
    return out;
}

} // namespace

// Text that is not JSON is dropped before any reader runs. Otherwise the one value is tried
// against every reader in turn, and each reader must either reject it with a message or round-trip
// it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const json value = json::parse(data, data + size, nullptr, false);
    if (value.is_discarded()) return 0;
    check<MemoryMatch>(value, deserialize_memory_match_from_value, write_one<MemoryMatch, serialize_memory_match>);
    check<std::vector<MemoryMatch>>(value, deserialize_memory_matches_from_value,
                                    write_all<MemoryMatch, serialize_memory_match>);
    check<PatchRecord>(value, deserialize_patch_record_from_value, write_one<PatchRecord, serialize_patch_record>);
    check<DataType>(value, deserialize_data_type_from_value, write_data_type);
    check<CheatType>(value, deserialize_cheat_type_from_value, write_cheat_type);
    check<CheatItem>(value, deserialize_cheat_item_from_value, write_one<CheatItem, serialize_cheat_item>);
    check<std::vector<CheatItem>>(value, deserialize_cheat_items_from_value, write_all<CheatItem, serialize_cheat_item>);
    check<TrainerManifest>(value, deserialize_trainer_manifest_from_value,
                           write_one<TrainerManifest, serialize_trainer_manifest>);
    return 0;
}
