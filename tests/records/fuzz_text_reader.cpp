// libFuzzer target: the text reader on any bytes. A body that reads must write back as JSON that
// reads again to the same record; one that does not must fail with a positioned text.
#include "records/json_write.hpp"
#include "records/text_reader.hpp"
#include "records/utf8.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace pv::records;
using pv::Error;
using pv::Result;

// Aborting makes libFuzzer record the current input as a crash.
void require(bool condition) {
    if (!condition) std::abort();
}

// A failed read must give an error text containing " at line ". A successful one must write UTF-8
// that is valid JSON, read back, and write out again to the exact same text.
template <typename T, typename Read, typename Write>
void check(std::string_view text, Read read, Write write) {
    const Result<T> first = read(text);
    if (!first) {
        require(first.error().find(" at line ") != std::string::npos);
        return;
    }
    const std::string written = write(*first);
    require(detail::is_utf8(written));
    require(nlohmann::json::accept(written));
    const Result<T> second = read(written);
    require(second.ok());
    require(write(*second) == written);
}

} // namespace

// Each input goes through all three readers independently, and any of them can abort the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check<CloudIndexResponse>(
        text, [](std::string_view t) { return deserialize_cloud_index_response(t); }, cloud_index_response_to_json);
    check<TrainerManifest>(
        text, [](std::string_view t) { return deserialize_trainer_manifest(t); }, trainer_manifest_to_json);
    check<std::vector<CheatItem>>(
        text,
        [](std::string_view t) -> Result<std::vector<CheatItem>> {
            // Reading the list must also pass reader.finish(), so a list followed by input that
            // finish rejects counts as a failed read.
            TextReader reader(t);
            auto items = deserialize_cheat_items(reader);
            if (!items) return items;
            if (auto end = reader.finish(); !end) return Error{end.error()};
            return items;
        },
        [](const std::vector<CheatItem>& items) {
            // Writes the items as a JSON array, the form the list reader takes back in.
            std::string out = "[";
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i != 0) out += ',';
                serialize_cheat_item(items[i], out);
            }
            return out + "]";
        });
    return 0;
}
