// What a bridge message decodes to, as one text: the read's error, or the command name and, for
// every argument key, what each argument kind gives (floats bit for bit). Two readers of the same
// message must give the same text.
#pragma once

#include "lib/arguments.hpp"
#include "records/json_write.hpp"

#include <nlohmann/json.hpp>

#include <bit>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace pv::lib::testing {

using ParseMessage = std::function<Result<shell::InvokeMessage>(std::string_view)>;

inline std::string float_bits(double value) {
    return nlohmann::json(value).dump() + "#" + std::to_string(std::bit_cast<std::uint64_t>(value));
}
inline std::string float_bits(float value) {
    return nlohmann::json(value).dump() + "#" + std::to_string(std::bit_cast<std::uint32_t>(value));
}

template <typename T>
std::string shown(const Result<T>& result) {
    if (!result) return "error: " + result.error();
    const T& value = *result;
    if constexpr (std::is_same_v<T, std::string>) {
        return "value: " + nlohmann::json(value).dump();
    } else if constexpr (std::is_floating_point_v<T>) {
        return "value: " + float_bits(value);
    } else if constexpr (std::is_same_v<T, std::optional<double>>) {
        return value ? "value: " + float_bits(*value) : "none";
    } else if constexpr (std::is_same_v<T, std::vector<records::MemoryMatch>>) {
        std::string out = "value:";
        for (const auto& m : value) {
            out.append(" ").append(std::to_string(m.address)).append("/").append(float_bits(m.prev_value));
            out.append("/").append(float_bits(m.current_value)).append("/");
            out.append(std::to_string(static_cast<int>(m.data_type)));
        }
        return out;
    } else if constexpr (std::is_same_v<T, records::PatchRecord>) {
        std::string out = "value: ";
        records::serialize_patch_record(value, out);
        return out;
    } else if constexpr (std::is_same_v<T, records::TrainerManifest>) {
        std::string out = "value: ";
        records::serialize_trainer_manifest(value, out);
        return out;
    } else {
        return "value: " + std::to_string(value);
    }
}

// The argument keys of the front end's requests, and those of the message's own arguments.
inline std::set<std::string> argument_keys(std::string_view text) {
    std::set<std::string> keys{"pid",  "address", "value", "currentMatches", "conditionType", "val1",
                               "val2", "exactVal", "targetValue", "dataType", "size", "record",
                               "manifest", "id", "pattern", "aobPattern", "patchHex", "xmlContent", "fileName", "gameId"};
    const auto tree = nlohmann::json::parse(text, nullptr, false);
    if (tree.is_object()) {
        const auto args = tree.find("args");
        if (args != tree.end() && args->is_object())
            for (const auto& [key, value] : args->items()) keys.insert(key);
    }
    return keys;
}

inline std::string request_outcome(std::string_view text, const ParseMessage& parse) {
    auto message = parse(text);
    if (!message) return "error: " + message.error();
    std::string out = "cmd " + nlohmann::json(message->name).dump();
    for (const auto& [label, number] : {std::pair{" keep ", message->keep_matches_as},
                                        std::pair{" kept ", message->current_matches_kept}})
        if (number) out += label + std::to_string(*number);
    if (message->body.is_bytes()) {
        out += " bytes";
        for (const auto byte : message->body.bytes()) out += " " + std::to_string(byte);
    }
    const ArgReader in(message->name, message->body);
    for (const auto& key : argument_keys(text)) {
        out += "\n" + key + ":";
        out += "\n u32 " + shown(in.u32(key));
        out += "\n u64 " + shown(in.u64(key));
        out += "\n size " + shown(in.size(key));
        out += "\n i32 " + shown(in.i32(key));
        out += "\n f32 " + shown(in.f32(key));
        out += "\n f64 " + shown(in.f64(key));
        out += "\n text " + shown(in.text(key));
        out += "\n optional f64 " + shown(in.optional_f64(key));
        out += "\n matches " + shown(in.memory_matches(key));
        out += "\n patch " + shown(in.patch_record(key));
        out += "\n manifest " + shown(in.trainer_manifest(key));
    }
    return out;
}

} // namespace pv::lib::testing
