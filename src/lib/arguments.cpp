#include "lib/arguments.hpp"

#include "lib/json_found.hpp"

#include <fmt/format.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace pv::lib {
namespace {

using Json = nlohmann::json;
using Type = Json::value_t;

std::string invalid_type(const Json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_found(value), expected);
}

std::string invalid_value(const Json& value, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", describe_found(value), expected);
}

// An integer argument of the range [min, max]: floats are the wrong type, integers outside the
// range the wrong value.
template <typename T>
Result<T> read_integer(const Json& value, std::string_view expected) {
    switch (value.type()) {
    case Type::number_unsigned: {
        const auto n = value.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(n);
        return Error{invalid_value(value, expected)};
    }
    case Type::number_integer: {
        const auto n = value.get<std::int64_t>();
        if constexpr (std::numeric_limits<T>::is_signed) {
            if (n >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                n <= static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return static_cast<T>(n);
        } else if (n >= 0 && static_cast<std::uint64_t>(n) <= std::numeric_limits<T>::max()) {
            return static_cast<T>(n);
        }
        return Error{invalid_value(value, expected)};
    }
    default: return Error{invalid_type(value, expected)};
    }
}

Result<double> read_f64(const Json& value) {
    switch (value.type()) {
    case Type::number_float: return value.get<double>();
    case Type::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
    case Type::number_integer: return static_cast<double>(value.get<std::int64_t>());
    default: return Error{invalid_type(value, "f64")};
    }
}

// The nearest float; magnitudes that round past the largest float become infinities.
float nearest_float(double value) {
    // Halfway between FLT_MAX and the next power of two rounds away, to the infinity.
    const double overflow = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    if (std::fabs(value) >= overflow)
        return std::signbit(value) ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

Error ArgReader::wrap(std::string_view key, std::string_view message) const {
    return Error{fmt::format(invalid_args_format, key, command_, message)};
}

Result<const nlohmann::json*> ArgReader::lookup(std::string_view key) const {
    if (args_.is_bytes()) return wrap(key, fmt::format(bytes_payload_format, command_, key));
    const Json* value = args_.find(key);
    if (value == nullptr) return wrap(key, fmt::format(missing_key_format, command_, key));
    return value;
}

Result<std::uint32_t> ArgReader::u32(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return Error{value.error()};
    auto n = read_integer<std::uint32_t>(**value, "u32");
    if (!n) return wrap(key, n.error());
    return n;
}

Result<std::uint64_t> ArgReader::u64(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return Error{value.error()};
    auto n = read_integer<std::uint64_t>(**value, "u64");
    if (!n) return wrap(key, n.error());
    return n;
}

Result<std::uint64_t> ArgReader::size(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return Error{value.error()};
    auto n = read_integer<std::uint64_t>(**value, "usize");
    if (!n) return wrap(key, n.error());
    return n;
}

Result<std::int32_t> ArgReader::i32(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return Error{value.error()};
    auto n = read_integer<std::int32_t>(**value, "i32");
    if (!n) return wrap(key, n.error());
    return n;
}

Result<float> ArgReader::f32(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return Error{value.error()};
    const Json& json = **value;
    switch (json.type()) {
    case Type::number_float: return nearest_float(json.get<double>());
    // Straight from the integer, so that no value is rounded twice.
    case Type::number_unsigned: return static_cast<float>(json.get<std::uint64_t>());
    case Type::number_integer: return static_cast<float>(json.get<std::int64_t>());
    default: return wrap(key, invalid_type(json, "f32"));
    }
}

Result<double> ArgReader::f64(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return Error{value.error()};
    auto n = read_f64(**value);
    if (!n) return wrap(key, n.error());
    return n;
}

Result<std::string> ArgReader::text(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return Error{value.error()};
    const Json& json = **value;
    if (!json.is_string()) return wrap(key, invalid_type(json, "a string"));
    return json.get<std::string>();
}

Result<std::optional<double>> ArgReader::optional_f64(std::string_view key) const {
    if (args_.is_bytes()) return wrap(key, fmt::format(bytes_payload_format, command_, key));
    const Json* json = args_.find(key);
    if (json == nullptr || json->is_null()) return std::optional<double>{};
    auto n = read_f64(*json);
    if (!n) return wrap(key, n.error());
    return std::optional<double>{*n};
}

} // namespace pv::lib
