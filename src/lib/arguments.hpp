// The arguments of one command request and the decoders of every argument kind.
#pragma once

#include "records/records.hpp"
#include "records/result.hpp"
#include "shell/ipc.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv::lib {

inline constexpr std::string_view invalid_args_format = "invalid args `{}` for command `{}`: {}";
inline constexpr std::string_view missing_key_format = "command {} missing required key {}";
inline constexpr std::string_view bytes_payload_format =
    "command {} expected a value for key {} but the IPC call used a bytes payload";

// Reads the arguments of one command. Every decoder answers the typed value or the full error
// text of the command's reply ("invalid args `key` for command `name`: ...").
class ArgReader {
public:
    // `command` must outlive the reader (the command table's names do).
    ArgReader(std::string_view command, const shell::InvokeBody& args) : command_(command), args_(args) {}

    std::string_view command() const { return command_; }

    Result<std::uint32_t> u32(std::string_view key) const;
    Result<std::uint64_t> u64(std::string_view key) const;
    Result<std::uint64_t> size(std::string_view key) const;
    Result<std::int32_t> i32(std::string_view key) const;
    Result<float> f32(std::string_view key) const;
    Result<double> f64(std::string_view key) const;
    Result<std::string> text(std::string_view key) const;
    // Null and a missing key both give none; a bytes payload still fails like a required key.
    Result<std::optional<double>> optional_f64(std::string_view key) const;
    Result<std::vector<records::MemoryMatch>> memory_matches(std::string_view key) const;
    Result<records::PatchRecord> patch_record(std::string_view key) const;
    Result<records::TrainerManifest> trainer_manifest(std::string_view key) const;

private:
    // The value under `key`, or the wrapped missing-key / bytes-payload error.
    Result<const nlohmann::json*> lookup(std::string_view key) const;
    Error wrap(std::string_view key, std::string_view message) const;
    template <typename T, typename Read>
    Result<T> decode(std::string_view key, Read read) const;

    std::string_view command_;
    const shell::InvokeBody& args_;
};

} // namespace pv::lib
