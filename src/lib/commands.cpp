/*
 * Maps each command name to a handler and runs it. dispatch_command_with finds the row in table. A
 * synchronous row decodes its arguments through with_args and the Arg descriptors, runs its work
 * and sends the Answer's text (and, for scans, the match list) through the reply before returning.
 * A task row is posted to the catalogue run time with its own copies of the services, row, body
 * and reply, and its exchange callback answers later. On both paths, anything thrown becomes a
 * rejection built by failure_text. data_type_from_text maps a scan's type word to a DataType.
 */
#include "lib/commands.hpp"

#include "cloud/runtime.hpp"
#include "import/ce_table.hpp"
#include "lib/arguments.hpp"
#include "memory/aob.hpp"
#include "memory/freezer.hpp"
#include "memory/scanner.hpp"
#include "records/json_write.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <utility>

namespace pv::lib {
namespace {

using records::DataType;
using shell::InvokeBody;
using shell::InvokeReply;

// A synchronous command's answer: the reply's JSON text or the error text, and beside a scan's
// text the match list it was written from.
struct Answer {
    // The constructors are implicit, so a work lambda can return an Error or JSON text directly
    // and either becomes an Answer.
    Answer(Error error) : text(std::move(error)) {}
    // matches stays null for every command that is not a scan.
    Answer(std::string json, shell::MatchList list = nullptr) : text(std::move(json)), matches(std::move(list)) {}

    Result<std::string> text;
    shell::MatchList matches;
};

// One argument: its key and the decoder of its kind.
template <typename T>
struct Arg {
    // A pointer to one of ArgReader's decoders; with_args calls it as (in.*read)(key).
    Result<T> (ArgReader::*read)(std::string_view) const;
    std::string_view key;
};

constexpr Arg<std::uint32_t> pid{&ArgReader::u32, "pid"};
constexpr Arg<std::uint64_t> address{&ArgReader::u64, "address"};
constexpr Arg<std::uint64_t> size{&ArgReader::size, "size"};
// int32_value and float_value share the key "value" with different decoders, so the command's
// descriptor decides how that key is read.
constexpr Arg<std::int32_t> int32_value{&ArgReader::i32, "value"};
constexpr Arg<float> float_value{&ArgReader::f32, "value"};
constexpr Arg<double> target_value{&ArgReader::f64, "targetValue"};
constexpr Arg<std::string> data_type{&ArgReader::text, "dataType"};
constexpr Arg<std::vector<records::MemoryMatch>> current_matches{&ArgReader::memory_matches, "currentMatches"};
constexpr Arg<std::string> condition_type{&ArgReader::text, "conditionType"};
constexpr Arg<std::optional<double>> val1{&ArgReader::optional_f64, "val1"};
constexpr Arg<std::optional<double>> val2{&ArgReader::optional_f64, "val2"};
constexpr Arg<std::optional<double>> exact_val{&ArgReader::optional_f64, "exactVal"};
constexpr Arg<std::string> pattern{&ArgReader::text, "pattern"};
constexpr Arg<std::string> aob_pattern{&ArgReader::text, "aobPattern"};
constexpr Arg<std::string> patch_hex{&ArgReader::text, "patchHex"};
constexpr Arg<records::PatchRecord> record{&ArgReader::patch_record, "record"};
constexpr Arg<std::string> id{&ArgReader::text, "id"};
constexpr Arg<std::string> xml_content{&ArgReader::text, "xmlContent"};
constexpr Arg<std::string> file_name{&ArgReader::text, "fileName"};
constexpr Arg<std::string> game_id{&ArgReader::text, "gameId"};
constexpr Arg<records::TrainerManifest> manifest{&ArgReader::trainer_manifest, "manifest"};

// Decodes the arguments in the order given and calls `work` with their values; the first
// argument that fails gives its error as the result, and `work` never runs then. R is the
// result's type, constructible from an Error.
template <typename R, typename Work>
R with_args(const ArgReader&, Work&& work) {
    // Base case: every decoded value is already bound by the wrapping lambdas, so work is called
    // with no further arguments.
    return work();
}

template <typename R, typename Work, typename T, typename... Rest>
R with_args(const ArgReader& in, Work&& work, const Arg<T>& first, const Rest&... rest) {
    // Decodes only this argument; later ones are decoded in the recursive call, after this one
    // succeeds.
    Result<T> value = (in.*first.read)(first.key);
    // The error is rebuilt as R, so the same template serves Answer and Started; the remaining
    // descriptors are never decoded.
    if (!value) return R(Error{value.error()});
    // Each level wraps work in a lambda that puts its own value first, so the values reach work in
    // descriptor order: pid, address, size becomes work(p, at, n). The lambda captures value by
    // reference, which holds because it is called only within this frame's recursion.
    return with_args<R>(
        in, [&](auto&&... later) -> R { return work(std::move(*value), std::forward<decltype(later)>(later)...); },
        rest...);
}

// A bare JSON literal is the whole reply text.
std::string json_bool(bool value) { return value ? "true" : "false"; }

std::string json_bytes_or_null(const std::optional<memory::Bytes>& bytes) {
    // A failed read becomes the JSON null reply, not an error.
    std::string out = records::new_reply_buffer();
    if (bytes) records::write_byte_list(*bytes, out);
    else records::write_null(out);
    return out;
}

std::string json_text_or_null(const std::optional<std::string>& text) {
    std::string out = records::new_reply_buffer();
    if (text) records::write_string(*text, out);
    else records::write_null(out);
    return out;
}

std::string json_text(std::string_view text) {
    std::string out = records::new_reply_buffer();
    records::write_string(text, out);
    return out;
}

std::string json_addresses(const std::vector<std::uint64_t>& addresses) {
    std::string out = records::new_reply_buffer();
    records::write_u64_list(addresses, out);
    return out;
}

// The 4 bytes of a value, least significant first.
template <typename T>
std::vector<std::uint8_t> little_endian_bytes(T value) {
    // memcpy copies the native layout, so the byte order is only known on a little-endian host;
    // only 4-byte types compile.
    static_assert(sizeof(T) == 4 && std::endian::native == std::endian::little);
    std::vector<std::uint8_t> bytes(4);
    // For example, int32 1 gives {1, 0, 0, 0}.
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

Answer scan_answer(records::ScanResult result) {
    // The JSON is written before result.matches is moved out below; once moved from, the vector's
    // contents are unspecified.
    std::string json = records::scan_result_to_json(result);
    // The same matches go beside the text, held as a shared const vector.
    return {std::move(json), std::make_shared<const std::vector<records::MemoryMatch>>(std::move(result.matches))};
}

Answer matches_answer(std::vector<records::MemoryMatch> matches) {
    std::string json = records::memory_matches_to_json(matches);
    return {std::move(json), std::make_shared<const std::vector<records::MemoryMatch>>(std::move(matches))};
}

using Sync = Answer (*)(const Services&, const ArgReader&);

// Takes no arguments, so the reader is not used.
Answer list_processes_cmd(const Services& s, const ArgReader&) {
    return records::process_infos_to_json(s.access->list_processes());
}

Answer get_modules_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(in, [&](std::uint32_t p) { return records::module_infos_to_json(s.access->get_modules(p)); },
                             pid);
}

Answer read_memory_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in, [&](std::uint32_t p, std::uint64_t at, std::uint64_t n) { return json_bytes_or_null(s.access->read_memory(p, at, n)); },
        pid, address, size);
}

Answer write_memory_int32_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::uint32_t p, std::uint64_t at, std::int32_t value) {
            // A failed write answers false, not an error.
            return json_bool(s.access->write_memory(p, at, little_endian_bytes(value)));
        },
        pid, address, int32_value);
}

Answer write_memory_float_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::uint32_t p, std::uint64_t at, float value) {
            return json_bool(s.access->write_memory(p, at, little_endian_bytes(value)));
        },
        pid, address, float_value);
}

Answer first_scan_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::uint32_t p, double target, std::string type) -> Answer {
            // An unrecognised dataType does not fail; data_type_from_text falls back to Int32.
            auto result = memory::first_scan(*s.access, p, target, data_type_from_text(type));
            if (!result) return Error{result.error()};
            return scan_answer(std::move(*result));
        },
        pid, target_value, data_type);
}

Answer next_scan_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::uint32_t p, std::vector<records::MemoryMatch> matches, std::string condition, std::optional<double> v1,
            std::optional<double> v2) {
            // next_scan has no error path here; val1 and val2 may each be empty.
            return scan_answer(memory::next_scan(*s.access, p, matches, condition, v1, v2));
        },
        pid, current_matches, condition_type, val1, val2);
}

Answer wizard_first_scan_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::uint32_t p, double target) -> Answer {
            auto matches = memory::wizard_first_scan(*s.access, p, target);
            if (!matches) return Error{matches.error()};
            return matches_answer(std::move(*matches));
        },
        pid, target_value);
}

Answer wizard_next_scan_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::uint32_t p, std::vector<records::MemoryMatch> matches, std::string condition,
            std::optional<double> exact) {
            // The exact value may be empty; the wizard's matches are answered through the same
            // shared-list path as a scan.
            return matches_answer(memory::wizard_next_scan(*s.access, p, matches, condition, exact));
        },
        pid, current_matches, condition_type, exact_val);
}

Answer scan_aob_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::uint32_t p, std::string text) -> Answer {
            auto hits = memory::scan_aob(*s.access, p, text);
            if (!hits) return Error{hits.error()};
            // Hits are answered as a JSON list of u64 addresses.
            return json_addresses(*hits);
        },
        pid, pattern);
}

Answer generate_aob_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::uint32_t p, std::uint64_t at, std::uint64_t n) {
            // No generated pattern is answered as null.
            return json_text_or_null(memory::generate_aob(*s.access, p, at, n));
        },
        pid, address, size);
}

Answer apply_aob_patch_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::uint32_t p, std::string aob, std::string patch) -> Answer {
            auto applied = memory::apply_aob_patch(*s.access, p, aob, patch);
            // apply_aob_patch's own detail is not passed on; any failure answers the fixed
            // apply_patch_failed text.
            if (!applied) return Error{std::string(apply_patch_failed)};
            return records::patch_record_to_json(*applied);
        },
        pid, aob_pattern, patch_hex);
}

Answer revert_aob_patch_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::uint32_t p, records::PatchRecord patch) {
            return json_bool(memory::revert_aob_patch(*s.access, p, patch));
        },
        pid, record);
}

Answer freeze_value_int32_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::string key, std::uint32_t p, std::uint64_t at, std::int32_t value) {
            // Whatever the freeze call reports is not checked, so the reply is true whenever all
            // four arguments decode, in the order id, pid, address, value.
            memory::freeze_value_int32(*s.access, std::move(key), p, at, value);
            return json_bool(true);
        },
        id, pid, address, int32_value);
}

Answer freeze_value_float_cmd(const Services& s, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::string key, std::uint32_t p, std::uint64_t at, float value) {
            memory::freeze_value_float(*s.access, std::move(key), p, at, value);
            return json_bool(true);
        },
        id, pid, address, float_value);
}

Answer unfreeze_value_cmd(const Services&, const ArgReader& in) {
    // Uses no services, because the frozen values are kept by the memory module itself.
    return with_args<Answer>(in, [&](std::string key) { return json_bool(memory::unfreeze_value(key)); }, id);
}

Answer list_frozen_cmd(const Services&, const ArgReader&) {
    return records::frozen_values_to_json(memory::list_frozen());
}

Answer parse_ce_table_cmd(const Services&, const ArgReader& in) {
    return with_args<Answer>(
        in,
        [&](std::string xml, std::string name) -> Answer {
            // The file name is passed with the XML; the parser's error text is the reply as it
            // stands.
            auto parsed = import::parse_ce_table(xml, name);
            if (!parsed) return Error{parsed.error()};
            return records::trainer_manifest_to_json(*parsed);
        },
        xml_content, file_name);
}

// A catalogue command's task: decodes its arguments on the run time's thread and starts the
// exchange, whose completion answers. Answers at once when an argument fails.
using Task = void (*)(const Services&, const ArgReader&, std::shared_ptr<InvokeReply>);

// What a task's argument decoding gives: nothing once the exchange is started, else the error.
using Started = std::optional<Error>;

// There are no arguments to decode, so the fetch starts at once. The callback holds reply by
// shared_ptr, which keeps it alive until the exchange completes.
void fetch_cloud_index_cmd(const Services& s, const ArgReader&, std::shared_ptr<InvokeReply> reply) {
    cloud::fetch_cloud_index(s.client, [reply](Result<records::CloudIndexResponse> index) {
        if (index) reply->resolve(records::cloud_index_response_to_json(*index));
        else reply->reject(index.error());
    });
}

void fetch_cloud_trainer_cmd(const Services& s, const ArgReader& in, std::shared_ptr<InvokeReply> reply) {
    // Started is empty once the exchange has been started. When gameId fails to decode, with_args
    // yields that Error and nothing was started, so the reply is rejected at once below.
    Started started = with_args<Started>(
        in,
        [&](std::string game) -> Started {
            cloud::fetch_cloud_trainer(s.client, std::move(game), [reply](Result<records::TrainerManifest> trainer) {
                if (trainer) reply->resolve(records::trainer_manifest_to_json(*trainer));
                else reply->reject(trainer.error());
            });
            return std::nullopt;
        },
        game_id);
    if (started) reply->reject(started->message);
}

void submit_cloud_cheat_cmd(const Services& s, const ArgReader& in, std::shared_ptr<InvokeReply> reply) {
    Started started = with_args<Started>(
        in,
        [&](records::TrainerManifest submitted) -> Started {
            cloud::submit_cloud_cheat(s.client, std::move(submitted), [reply](Result<std::string> body) {
                // The submission's response body is answered as a JSON string.
                if (body) reply->resolve(json_text(*body));
                else reply->reject(body.error());
            });
            return std::nullopt;
        },
        manifest);
    if (started) reply->reject(started->message);
}

// In every row exactly one of sync and task is set; dispatch runs sync whenever it is non-null and
// calls task otherwise.
struct Command {
    std::string_view name;
    Sync sync = nullptr;
    Task task = nullptr;
};

// Looked up by a linear search, in this order. The declared size must equal the row count, because
// names and command_names are sized from it.
constexpr std::array<Command, 21> table{{
    {"list_processes_cmd", list_processes_cmd},
    {"get_modules_cmd", get_modules_cmd},
    {"read_memory_cmd", read_memory_cmd},
    {"write_memory_int32_cmd", write_memory_int32_cmd},
    {"write_memory_float_cmd", write_memory_float_cmd},
    {"first_scan_cmd", first_scan_cmd},
    {"next_scan_cmd", next_scan_cmd},
    {"wizard_first_scan_cmd", wizard_first_scan_cmd},
    {"wizard_next_scan_cmd", wizard_next_scan_cmd},
    {"scan_aob_cmd", scan_aob_cmd},
    {"generate_aob_cmd", generate_aob_cmd},
    {"apply_aob_patch_cmd", apply_aob_patch_cmd},
    {"revert_aob_patch_cmd", revert_aob_patch_cmd},
    {"freeze_value_int32_cmd", freeze_value_int32_cmd},
    {"freeze_value_float_cmd", freeze_value_float_cmd},
    {"unfreeze_value_cmd", unfreeze_value_cmd},
    {"list_frozen_cmd", list_frozen_cmd},
    {"parse_ce_table_cmd", parse_ce_table_cmd},
    {"fetch_cloud_index_cmd", nullptr, fetch_cloud_index_cmd},
    {"fetch_cloud_trainer_cmd", nullptr, fetch_cloud_trainer_cmd},
    {"submit_cloud_cheat_cmd", nullptr, submit_cloud_cheat_cmd},
}};

// Built at compile time from the table, so command_names can return a view of it without
// allocating.
constexpr std::array<std::string_view, table.size()> names = [] {
    std::array<std::string_view, table.size()> out{};
    for (std::size_t i = 0; i < table.size(); ++i) out[i] = table[i].name;
    return out;
}();

// Nothing may escape to the shell: work that throws (out of memory, a broken invariant) is
// answered with its description.
std::string failure_text(std::string_view command) {
    // This rethrows the exception in flight, so it may only be called from inside a catch handler,
    // as dispatch_command_with does.
    try {
        throw;
    } catch (const std::exception& error) {
        // For example, command "x" and what() text "y" give "x failed: y".
        return std::string(command) + " failed: " + error.what();
    } catch (...) {
        return std::string(command) + " failed";
    }
}

} // namespace

Services default_services() { return {&memory::system_process_access(), cloud::default_client_options()}; }

bool dispatch_command(std::string_view name, InvokeBody body, std::shared_ptr<InvokeReply> reply) {
    // Built once, on the first request; C++ makes this initialisation thread-safe. Every later
    // request shares it.
    static const Services services = default_services();
    return dispatch_command_with(services, name, std::move(body), std::move(reply));
}

bool dispatch_command_with(const Services& services, std::string_view name, InvokeBody body,
                           std::shared_ptr<InvokeReply> reply) {
    // Matching is exact and case-sensitive.
    const auto row = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
    // Returns false without touching reply, so the caller can answer an unknown command itself.
    if (row == table.end()) return false;
    if (row->sync != nullptr) {
        try {
            // The ArgReader borrows row->name, which lives in the static table, so the reader's
            // lifetime rule holds; body outlives it within this frame.
            Answer answer = row->sync(services, ArgReader(row->name, body));
            reply->send(std::move(answer.text), std::move(answer.matches));
        } catch (...) {
            // An exception from decoding, from the work or from send is answered as a rejection
            // naming the command.
            reply->reject(failure_text(row->name));
        }
        return true;
    }
    // This function returns before the task runs, so the lambda owns copies of services and the
    // row and takes body and reply by move. command.name still points into the static table.
    cloud::post_task([services, command = *row, body = std::move(body), reply = std::move(reply)] {
        try {
            command.task(services, ArgReader(command.name, body), reply);
        } catch (...) {
            reply->reject(failure_text(command.name));
        }
    });
    return true;
}

std::span<const std::string_view> command_names() { return names; }

DataType data_type_from_text(std::string_view text) {
    std::string lower;
    // Lower-cases through ICU with the root locale, so case is folded for any Unicode text, not
    // only ASCII.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    static constexpr std::array<std::pair<std::string_view, DataType>, 5> words{{
        {"int64", DataType::Int64},
        {"float", DataType::Float},
        {"double", DataType::Double},
        {"int16", DataType::Int16},
        {"byte", DataType::Byte},
    }};
    // The whole lowered text must match a word. "Float" becomes "float" and gives Float, while
    // "int32", "" and "4 bytes" all fall through to Int32.
    for (const auto& [word, type] : words)
        if (lower == word) return type;
    return DataType::Int32;
}

} // namespace pv::lib
