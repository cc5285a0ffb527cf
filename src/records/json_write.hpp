// Writers of the records' compact JSON form, appending straight into one growing text buffer.
#pragma once

#include "records/records.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pv::records {

// A fresh reply buffer with room for 128 bytes. Every writer below appends and cannot fail.
std::string new_reply_buffer();

// Plain values.
void write_null(std::string& out);
void write_bool(bool value, std::string& out);
void write_u64(std::uint64_t value, std::string& out);
// Fewest digits that read back; '0.0', '-0.0', '100.0', '1e+16', '1.5e-7'; NaN and infinities as null.
void write_f64(double value, std::string& out);
// A JSON string: \" \\ \b \t \n \f \r, other controls as \u00xx, everything else unchanged.
// Bytes that are not UTF-8 come out as U+FFFD so the reply always stays valid text.
void write_string(std::string_view text, std::string& out);
void write_byte_list(std::span<const std::uint8_t> bytes, std::string& out);  // [144,144]
void write_u64_list(std::span<const std::uint64_t> values, std::string& out); // [4096,8192]

// The number form of write_f64 as its own text; non-finite values as "NaN", "inf", "-inf".
std::string format_f64(double value);

// One record each, every key in declared order, an absent optional value as null.
void serialize_data_type(DataType type, std::string& out);
void serialize_memory_match(const MemoryMatch& match, std::string& out);
void serialize_scan_result(const ScanResult& result, std::string& out);
void serialize_patch_record(const PatchRecord& record, std::string& out);
void serialize_process_info(const ProcessInfo& info, std::string& out);
void serialize_module_info(const ModuleInfo& info, std::string& out);
void serialize_frozen_value(const FrozenValue& value, std::string& out);
void serialize_cheat_item(const CheatItem& item, std::string& out);
void serialize_trainer_manifest(const TrainerManifest& manifest, std::string& out);
void serialize_trainer_summary(const TrainerSummary& summary, std::string& out);
void serialize_cloud_index_response(const CloudIndexResponse& index, std::string& out);

// The wire name of a cheat type: "toggle", "gauge", "nixiecounter", "buttonaction".
std::string_view serialize_cheat_type(CheatType type);
// The name of a data type: "Int32", "Int64", "Float", "Double", "Int16", "Byte".
std::string_view data_type_name(DataType type);

// Lists of records: "[", the objects separated by ",", "]".
void serialize_memory_matches(std::span<const MemoryMatch> matches, std::string& out);
void serialize_process_infos(std::span<const ProcessInfo> infos, std::string& out);
void serialize_module_infos(std::span<const ModuleInfo> infos, std::string& out);
void serialize_frozen_values(std::span<const FrozenValue> values, std::string& out);

// Complete reply texts, each written into a fresh reply buffer.
std::string scan_result_to_json(const ScanResult& result);
std::string patch_record_to_json(const PatchRecord& record);
std::string memory_matches_to_json(std::span<const MemoryMatch> matches);
std::string process_infos_to_json(std::span<const ProcessInfo> infos);
std::string module_infos_to_json(std::span<const ModuleInfo> infos);
std::string frozen_values_to_json(std::span<const FrozenValue> values);
std::string trainer_manifest_to_json(const TrainerManifest& manifest);
std::string cloud_index_response_to_json(const CloudIndexResponse& index);

} // namespace pv::records
