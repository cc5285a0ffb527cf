/*
 * Turns already-parsed nlohmann::json values into records, enums, lists and scalars, and builds
 * error texts with the json_errors helpers. The internal `read` template picks a path for each
 * target type at compile time. Optionals accept null. Strings, booleans, numbers and small
 * integers go through the `*_from_value` converters. Enums go through `read_enum`, vectors through
 * `read_list`, and every other type through `read_record`, which follows the field tables from
 * fields.hpp. Failures travel as a false return plus an error string, and `read_whole` wraps them
 * into a Result only at the public entry points, so the first failing field or element ends the
 * whole read.
 */
#include "records/value_reader.hpp"

#include "records/fields.hpp"
#include "records/json_errors.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pv::records {
namespace {

using nlohmann::json;

// Room reserved before a list is read, whatever the array's length claims.
constexpr std::size_t list_reserve_bytes = std::size_t{1} << 20;

// Builds the failed Result<T> carrying `message`.
template <typename T>
Result<T> fail(std::string message) {
    return Error{std::move(message)};
}

// Searches the names table in order, and the matching position becomes the enumerator value. The
// table order must therefore equal the enumerator values 0, 1, 2 and so on. If a name appears
// twice, the first one wins. An unknown name leaves `out` untouched and produces an error listing
// every known name.
template <typename E>
bool enum_from_name(std::string_view name, E& out, std::string& error) {
    const auto& names = detail::Enum<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            out = static_cast<E>(i);
            return true;
        }
    }
    error = unknown_variant(name, names);
    return false;
}

// Accepts either a bare string or an object with exactly one member whose value is null. Any other
// object size fails before any name is looked at. The name is checked before the value, so a
// one-member object with an unknown key and a non-null value reports the unknown variant, not the
// bad unit.
template <typename E>
bool read_enum(const json& value, E& out, std::string& error) {
    if (value.is_string()) return enum_from_name(value.get_ref<const std::string&>(), out, error);
    if (!value.is_object()) {
        error = invalid_type(found_value(value), expected_string_or_map);
        return false;
    }
    if (value.size() != 1) {
        error = invalid_value(found_map, expected_single_key_map);
        return false;
    }
    const auto& [name, unit] = *value.get_ref<const json::object_t&>().begin();
    if (!enum_from_name(name, out, error)) return false;
    if (!unit.is_null()) {
        error = invalid_type(found_value(unit), expected_unit);
        return false;
    }
    return true;
}

// On failure `out` keeps its old value and only `error` is set.
template <typename T>
bool store(Result<T> result, T& out, std::string& error) {
    if (!result) {
        error = result.error();
        return false;
    }
    out = std::move(*result);
    return true;
}

template <typename T>
bool read(const json& value, T& out, std::string& error);

// Accepts two shapes: an object keyed by field name, or an array holding the fields in declaration
// order. Fields that are absent keep whatever `out` already held.
template <typename R>
bool read_record(const json& value, R& out, std::string& error) {
    using Table = detail::Record<R>;
    constexpr std::size_t count = detail::field_count<R>;
    constexpr auto keys = detail::field_keys<R>();
    constexpr auto required = detail::field_required<R>();
    const auto read_field = [&](std::size_t index, const json& element) {
        return detail::visit_field(out, index, [&](std::string_view, auto& member) { return read(element, member, error); });
    };

    if (value.is_object()) {
        std::array<bool, count> seen{};
        // nlohmann::json keeps object members in a std::map, so they are visited in sorted key
        // order, not text order. An error therefore names the first failing key in that order.
        // Keys that are not fields are skipped without error.
        for (const auto& [key, element] : value.get_ref<const json::object_t&>()) {
            const auto* hit = std::find(keys.begin(), keys.end(), key);
            if (hit == keys.end()) continue;
            const auto index = static_cast<std::size_t>(hit - keys.begin());
            if (!read_field(index, element)) return false;
            seen[index] = true;
        }
        // Missing fields are only checked after every present member has been read, so a type
        // error in a present field is reported before a missing required field.
        for (std::size_t i = 0; i < count; ++i) {
            if (required[i] && !seen[i]) {
                error = missing_field(keys[i]);
                return false;
            }
        }
        return true;
    }
    if (value.is_array()) {
        const auto& elements = value.get_ref<const json::array_t&>();
        // Reads the elements before checking the length. For a three-field record given two
        // elements, both are read and then the read fails with invalid_length(2, …3…). Given four
        // elements, the first three are read and then it fails with the fewer-elements text.
        for (std::size_t i = 0; i < std::min(count, elements.size()); ++i) {
            if (!read_field(i, elements[i])) return false;
        }
        if (elements.size() < count) {
            error = invalid_length(elements.size(), expected_struct_elements(Table::name, count));
            return false;
        }
        if (elements.size() > count) {
            error = invalid_length(elements.size(), expected_fewer_elements);
            return false;
        }
        return true;
    }
    error = invalid_type(found_value(value), expected_struct(Table::name));
    return false;
}

// Builds the list in a local vector, so `out` changes only when every element has been read.
template <typename T>
bool read_list(const json& value, std::vector<T>& out, std::string& error) {
    if (!value.is_array()) {
        error = invalid_type(found_value(value), expected_sequence);
        return false;
    }
    const auto& elements = value.get_ref<const json::array_t&>();
    std::vector<T> items;
    // Caps the up-front reservation at about 1 MiB. For example, with sizeof(T) == 64 at most
    // 16384 slots are reserved, however long the array is.
    items.reserve(std::min(elements.size(), list_reserve_bytes / sizeof(T)));
    for (const auto& element : elements) {
        // Each item starts value-initialized, so record fields absent from the element keep their
        // defaults.
        T item{};
        if (!read(element, item, error)) return false;
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

// The order of the branches matters: optionals are tested first so that null becomes an empty
// optional instead of a type error against the inner type.
template <typename T>
bool read(const json& value, T& out, std::string& error) {
    if constexpr (detail::IsOptional<T>::value) {
        if (value.is_null()) {
            out.reset();
            return true;
        }
        // The inner value is read into a temporary, so a failed read leaves the optional
        // unchanged.
        typename T::value_type inner{};
        if (!read(value, inner, error)) return false;
        out = std::move(inner);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return store(string_from_value(value), out, error);
    } else if constexpr (std::is_same_v<T, bool>) {
        return store(bool_from_value(value), out, error);
    } else if constexpr (std::is_same_v<T, double>) {
        return store(f64_from_value(value), out, error);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return store(u64_from_value(value), out, error);
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        // Read through the shared unsigned path with a ceiling of 0xFF: 255 passes, while 256 or
        // -1 fails with invalid_value, so the narrowing cast never truncates.
        std::uint64_t wide = 0;
        if (!store(unsigned_from_value(value, 0xFF, expected_u8), wide, error)) return false;
        out = static_cast<std::uint8_t>(wide);
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        return read_enum(value, out, error);
    } else if constexpr (detail::IsVector<T>::value) {
        return read_list(value, out, error);
    } else {
        return read_record(value, out, error);
    }
}

// `out` starts value-initialized, which gives record fields that may be absent their defaults.
template <typename T>
Result<T> read_whole(const json& value) {
    T out{};
    std::string error;
    if (!read(value, out, error)) return fail<T>(std::move(error));
    return out;
}

// Whether a double is beyond the float range once rounded to nearest: at or above the midpoint
// between the largest float and 2^128 (ties go to the even neighbour, the infinity).
bool beyond_float_range(double magnitude) { return magnitude >= 0x1p128 - 0x1p103; }

} // namespace

// Describes a value for "invalid type" texts. Null and the parser's discarded marker both fall
// through to the null wording.
std::string found_value(const json& value) {
    switch (value.type()) {
    case json::value_t::boolean: return found_bool(value.get<bool>());
    case json::value_t::number_integer: return found_integer(value.get<std::int64_t>());
    case json::value_t::number_unsigned: return found_integer(value.get<std::uint64_t>());
    case json::value_t::number_float: return found_float(value.get<double>());
    case json::value_t::string: return found_string(value.get_ref<const std::string&>());
    case json::value_t::array: return std::string(found_sequence);
    case json::value_t::object: return std::string(found_map);
    case json::value_t::binary: return "byte array";
    case json::value_t::null:
    case json::value_t::discarded: break;
    }
    return std::string(found_null);
}

Result<std::string> string_from_value(const json& value) {
    if (!value.is_string()) return fail<std::string>(invalid_type(found_value(value), expected_string));
    return value.get<std::string>();
}

Result<bool> bool_from_value(const json& value) {
    if (!value.is_boolean()) return fail<bool>(invalid_type(found_value(value), expected_boolean));
    return value.get<bool>();
}

Result<double> f64_from_value(const json& value) {
    if (!value.is_number()) return fail<double>(invalid_type(found_value(value), expected_f64));
    return value.get<double>();
}

// Numbers the float range cannot hold become a signed infinity instead of going through the cast.
// For example, 1e39 gives +inf and -1e39 gives -inf, while 3.4e38 is still below the threshold and
// rounds to a finite float.
Result<float> f32_from_value(const json& value) {
    if (!value.is_number()) return fail<float>(invalid_type(found_value(value), expected_f32));
    const double wide = value.get<double>();
    if (beyond_float_range(std::fabs(wide))) {
        return std::signbit(wide) ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(wide);
}

// Accepts only JSON integers. A float such as 1.0 fails with invalid_type. A negative integer, or
// one above `max`, fails with invalid_value. `word` names the expected type in both texts.
Result<std::uint64_t> unsigned_from_value(const json& value, std::uint64_t max, std::string_view word) {
    using R = Result<std::uint64_t>;
    switch (value.type()) {
    case json::value_t::number_unsigned: {
        const auto n = value.get<std::uint64_t>();
        if (n > max) return fail<std::uint64_t>(invalid_value(found_integer(n), word));
        return R(n);
    }
    case json::value_t::number_integer: {
        const auto n = value.get<std::int64_t>();
        if (n < 0 || static_cast<std::uint64_t>(n) > max) return fail<std::uint64_t>(invalid_value(found_integer(n), word));
        return R(static_cast<std::uint64_t>(n));
    }
    default: return fail<std::uint64_t>(invalid_type(found_value(value), word));
    }
}

// An unsigned JSON integer is compared against `max` only. The `max < 0` test keeps the cast from
// turning a negative limit into a huge one. For example, 3000000000 fails for i32 because it
// exceeds 2147483647.
Result<std::int64_t> signed_from_value(const json& value, std::int64_t min, std::int64_t max, std::string_view word) {
    using R = Result<std::int64_t>;
    switch (value.type()) {
    case json::value_t::number_unsigned: {
        const auto n = value.get<std::uint64_t>();
        if (max < 0 || n > static_cast<std::uint64_t>(max)) return fail<std::int64_t>(invalid_value(found_integer(n), word));
        return R(static_cast<std::int64_t>(n));
    }
    case json::value_t::number_integer: {
        const auto n = value.get<std::int64_t>();
        if (n < min || n > max) return fail<std::int64_t>(invalid_value(found_integer(n), word));
        return R(n);
    }
    default: return fail<std::int64_t>(invalid_type(found_value(value), word));
    }
}

// The range was already checked against the uint32 maximum, so the narrowing cast is exact.
Result<std::uint32_t> u32_from_value(const json& value) {
    auto wide = unsigned_from_value(value, std::numeric_limits<std::uint32_t>::max(), expected_u32);
    if (!wide) return fail<std::uint32_t>(wide.error());
    return static_cast<std::uint32_t>(*wide);
}

Result<std::uint64_t> u64_from_value(const json& value) {
    return unsigned_from_value(value, std::numeric_limits<std::uint64_t>::max(), expected_u64);
}

// The ceiling is the platform's size_t maximum, so on 32-bit builds values above 4294967295 fail
// here.
Result<std::uint64_t> usize_from_value(const json& value) {
    return unsigned_from_value(value, std::numeric_limits<std::size_t>::max(), expected_usize);
}

// The value is already range-checked against int32 limits, so the narrowing cast cannot wrap.
Result<std::int32_t> i32_from_value(const json& value) {
    auto wide = signed_from_value(value, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max(), expected_i32);
    if (!wide) return fail<std::int32_t>(wide.error());
    return static_cast<std::int32_t>(*wide);
}

// Looks up a bare name with no JSON wrapper, so the single-key object form is not accepted here.
Result<DataType> data_type_from_name(std::string_view name) {
    DataType type{};
    std::string error;
    if (!enum_from_name(name, type, error)) return fail<DataType>(std::move(error));
    return type;
}

Result<CheatType> cheat_type_from_name(std::string_view name) {
    CheatType type{};
    std::string error;
    if (!enum_from_name(name, type, error)) return fail<CheatType>(std::move(error));
    return type;
}

// Each entry gives back the whole value or the first error met. On failure no partial record or
// list escapes.
Result<DataType> deserialize_data_type_from_value(const json& value) { return read_whole<DataType>(value); }
Result<CheatType> deserialize_cheat_type_from_value(const json& value) { return read_whole<CheatType>(value); }
Result<MemoryMatch> deserialize_memory_match_from_value(const json& value) { return read_whole<MemoryMatch>(value); }
Result<PatchRecord> deserialize_patch_record_from_value(const json& value) { return read_whole<PatchRecord>(value); }
Result<CheatItem> deserialize_cheat_item_from_value(const json& value) { return read_whole<CheatItem>(value); }
Result<TrainerManifest> deserialize_trainer_manifest_from_value(const json& value) {
    return read_whole<TrainerManifest>(value);
}
Result<std::vector<MemoryMatch>> deserialize_memory_matches_from_value(const json& values) {
    return read_whole<std::vector<MemoryMatch>>(values);
}
Result<std::vector<CheatItem>> deserialize_cheat_items_from_value(const json& values) {
    return read_whole<std::vector<CheatItem>>(values);
}

} // namespace pv::records
