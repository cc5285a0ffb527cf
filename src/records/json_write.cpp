/*
 * Writes records as compact JSON by walking the field tables of fields.hpp. write_value chooses a
 * writer from the value's type at compile time and recurses through optionals, vectors and nested
 * records, all appending to one std::string. The public serialize_* and *_to_json functions only
 * instantiate it for each record type. The *_to_json forms first reserve a buffer, and match lists
 * get room scaled to their length. Finite non-zero doubles go through format_finite, which takes
 * shortest digits from to_chars and lays them out in plain or exponent form.
 */
#include "records/json_write.hpp"

#include "records/fields.hpp"
#include "records/utf8.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace pv::records {
namespace {

constexpr std::size_t reply_capacity = 128;

// Declared ahead because write_record and write_list call write_value, and write_value calls both
// of them again for nested records and lists.
template <typename T>
void write_value(const T& value, std::string& out);

// The fold writes every field in table order, with a comma before all but the first, giving
// {"address":...,"prev_value":...,...}. An empty table would give {}.
template <typename R>
void write_record(const R& record, std::string& out) {
    out += '{';
    bool first = true;
    std::apply(
        [&](const auto&... f) {
            const auto one = [&](std::string_view key, const auto& value) {
                if (!first) out += ',';
                first = false;
                out += '"';
                out += key;
                out += "\":";
                write_value(value, out);
            };
            (one(f.key, record.*(f.member)), ...);
        },
        detail::Record<R>::fields);
    out += '}';
}

template <typename T>
void write_list(std::span<const T> items, std::string& out) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += ',';
        write_value(items[i], out);
    }
    out += ']';
}

// The order of tests matters. bool must be tested before is_unsigned, since std::is_unsigned is
// true for bool and would write 1 or 0 instead of true or false. Every unsigned type widens to
// write_u64. A type that matches none of the tests and has no Record specialisation does not
// compile.
template <typename T>
void write_value(const T& value, std::string& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        write_string(value, out);
    } else if constexpr (detail::IsOptional<T>::value) {
        if (value) {
            write_value(*value, out);
        } else {
            write_null(out);
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        write_bool(value, out);
    } else if constexpr (std::is_enum_v<T>) {
        // The enumerator's value indexes the names array, so an enumerator beyond its size would
        // read past the array.
        write_string(detail::Enum<T>::names[static_cast<std::size_t>(value)], out);
    } else if constexpr (std::is_same_v<T, double>) {
        write_f64(value, out);
    } else if constexpr (std::is_unsigned_v<T>) {
        write_u64(value, out);
    } else if constexpr (detail::IsVector<T>::value) {
        write_list(std::span<const typename T::value_type>(value), out);
    } else {
        write_record(value, out);
    }
}

template <typename T>
std::string reply(const T& value) {
    // Starts from new_reply_buffer, so small replies fit in the first 128-byte reservation.
    std::string out = new_reply_buffer();
    write_value(value, out);
    return out;
}

template <typename T>
std::string list_reply(std::span<const T> items) {
    std::string out = new_reply_buffer();
    write_list(items, out);
    return out;
}

} // namespace

std::string new_reply_buffer() {
    std::string out;
    out.reserve(reply_capacity);
    return out;
}

void write_null(std::string& out) { out += "null"; }

void write_bool(bool value, std::string& out) { out += value ? "true" : "false"; }

void write_u64(std::uint64_t value, std::string& out) {
    // 24 characters hold the 20 digits of the largest uint64_t.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

namespace {

// The number form of a finite, non-zero double into `out` (room for 32 characters); answers the
// length. Shortest round-trip digits come from to_chars in scientific form ("d.ddde+XX"); the
// layout around them is ours.
std::size_t format_finite(double value, char* out) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const char* p = buffer;
    char* o = out;
    // The sign is copied first, so the digit loop starts at the first significant digit.
    if (*p == '-') *o++ = *p++;
    char digits[20];
    std::size_t count = 0;
    // Collects the significand digits without the point: 1.5e-07 gives digits "15" and count 2.
    // Shortest round-trip digits of a double number at most 17, within the 20 slots.
    while (*p != 'e') {
        if (*p != '.') digits[count++] = *p;
        ++p;
    }
    // Skips the 'e'. to_chars always writes a sign before the exponent digits, and that sign is
    // read and skipped next.
    ++p;
    const bool negative_exponent = *p == '-';
    ++p;
    int exponent = 0;
    std::from_chars(p, end, exponent);
    if (negative_exponent) exponent = -exponent;

    const auto put = [&](const char* from, std::size_t n) {
        std::memcpy(o, from, n);
        o += n;
    };
    // Exponent form is used at 1e16 and above and below 1e-5. 1e16 has digits "1" and exponent 16,
    // giving "1e+16". 1.5e-07 gives "1.5e-7", since the exponent is rewritten without leading
    // zeros.
    if (exponent >= 16 || exponent < -5) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            put(digits + 1, count - 1);
        }
        *o++ = 'e';
        *o++ = negative_exponent ? '-' : '+';
        // Four characters hold the three-digit exponents of a double, up to 308 (324 for
        // subnormals).
        o = std::to_chars(o, o + 4, negative_exponent ? -exponent : exponent).ptr;
    } else if (exponent >= 0) {
        // whole is the count of digits before the point. 100.0 is 1e+02, so whole is 3 and count
        // is 1, giving "1", then "00", then ".0", which makes "100.0". 123.45 has whole 3 and
        // count 5, giving "123.45".
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (count <= whole) {
            put(digits, count);
            std::memset(o, '0', whole - count);
            o += whole - count;
            put(".0", 2);
        } else {
            put(digits, whole);
            *o++ = '.';
            put(digits + whole, count - whole);
        }
    } else {
        put("0.", 2);
        // For exponents -1 to -5, 0.00123 is 1.23e-03, so two zeros follow "0." and then the
        // digits, giving "0.00123".
        const auto zeros = static_cast<std::size_t>(-exponent - 1);
        std::memset(o, '0', zeros);
        o += zeros;
        put(digits, count);
    }
    return static_cast<std::size_t>(o - out);
}

} // namespace

std::string format_f64(double value) {
    // Differs from write_f64 only for non-finite values, which get words instead of null.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string out;
    write_f64(value, out);
    return out;
}

void write_f64(double value, std::string& out) {
    // JSON has no NaN or infinity, so they are written as null.
    if (!std::isfinite(value)) {
        write_null(out);
        return;
    }
    // Zero is handled apart, with its sign kept, so -0.0 stays "-0.0" and format_finite only ever
    // sees non-zero values.
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    char text[32];
    out.append(text, format_finite(value, text));
}

void write_string(std::string_view text, std::string& out) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    detail::for_each_utf8(
        text,
        [&](char ch) {
            const auto c = static_cast<unsigned char>(ch);
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
            }
        },
        [&](std::string_view sequence) { out += sequence; });
    out += '"';
}

// uint8_t is unsigned, so each byte is written as a number such as [144,144], not as a character.
void write_byte_list(std::span<const std::uint8_t> bytes, std::string& out) { write_list(bytes, out); }

void write_u64_list(std::span<const std::uint64_t> values, std::string& out) { write_list(values, out); }

// Indexes the same names array as write_value, so the text matches the written enum.
std::string_view serialize_cheat_type(CheatType type) {
    return detail::Enum<CheatType>::names[static_cast<std::size_t>(type)];
}

std::string_view data_type_name(DataType type) { return detail::Enum<DataType>::names[static_cast<std::size_t>(type)]; }

void serialize_data_type(DataType type, std::string& out) { write_value(type, out); }
void serialize_memory_match(const MemoryMatch& match, std::string& out) { write_value(match, out); }
void serialize_scan_result(const ScanResult& result, std::string& out) { write_value(result, out); }
void serialize_patch_record(const PatchRecord& record, std::string& out) { write_value(record, out); }
void serialize_process_info(const ProcessInfo& info, std::string& out) { write_value(info, out); }
void serialize_module_info(const ModuleInfo& info, std::string& out) { write_value(info, out); }
void serialize_frozen_value(const FrozenValue& value, std::string& out) { write_value(value, out); }
void serialize_cheat_item(const CheatItem& item, std::string& out) { write_value(item, out); }
void serialize_trainer_manifest(const TrainerManifest& manifest, std::string& out) { write_value(manifest, out); }
void serialize_trainer_summary(const TrainerSummary& summary, std::string& out) { write_value(summary, out); }
void serialize_cloud_index_response(const CloudIndexResponse& index, std::string& out) { write_value(index, out); }

void serialize_memory_matches(std::span<const MemoryMatch> matches, std::string& out) { write_list(matches, out); }
void serialize_process_infos(std::span<const ProcessInfo> infos, std::string& out) { write_list(infos, out); }
void serialize_module_infos(std::span<const ModuleInfo> infos, std::string& out) { write_list(infos, out); }
void serialize_frozen_values(std::span<const FrozenValue> values, std::string& out) { write_list(values, out); }

namespace {

// Room for a list of matches written whole: about 85 bytes each, so one allocation holds nearly
// every answer and a large one is not copied over and over as it grows.
std::size_t match_list_room(std::size_t count) { return 128 + count * 96; }

} // namespace

// Reserves by the number of matches rather than the fixed 128 bytes, since a scan result can hold
// thousands of matches.
std::string scan_result_to_json(const ScanResult& result) {
    std::string out;
    out.reserve(match_list_room(result.matches.size()));
    write_value(result, out);
    return out;
}
// A single record starts from the fixed 128-byte reservation and grows from there.
std::string patch_record_to_json(const PatchRecord& record) { return reply(record); }
std::string memory_matches_to_json(std::span<const MemoryMatch> matches) {
    std::string out;
    out.reserve(match_list_room(matches.size()));
    write_list(matches, out);
    return out;
}
// Process, module and frozen-value lists start from the fixed 128-byte buffer and grow as they are
// written.
std::string process_infos_to_json(std::span<const ProcessInfo> infos) { return list_reply(infos); }
std::string module_infos_to_json(std::span<const ModuleInfo> infos) { return list_reply(infos); }
std::string frozen_values_to_json(std::span<const FrozenValue> values) { return list_reply(values); }
std::string trainer_manifest_to_json(const TrainerManifest& manifest) { return reply(manifest); }
std::string cloud_index_response_to_json(const CloudIndexResponse& index) { return reply(index); }

} // namespace pv::records
