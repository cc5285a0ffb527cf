// The field tables of the records (keys in declared order) shared by the writers and readers.
#pragma once

#include "records/records.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace pv::records::detail {

// Pairs a record's wire key with a pointer to the member that holds it. Each table below lists one
// Field per member in declared order, and that order is also the key order of the JSON the writers
// produce.
template <typename R, typename T>
struct Field {
    std::string_view key;
    T R::*member;
};

// Deduces R and T from the member pointer, so each table entry is written as field("key",
// &Record::member) with no template arguments.
template <typename R, typename T>
constexpr Field<R, T> field(std::string_view key, T R::*member) {
    return {key, member};
}

// Detects std::optional. field_required uses it to mark a field as not required, and the writer
// uses it to put null for an absent value.
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Detects std::vector, which the writer turns into a JSON list of the element type.
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

// A record's name in error texts and its fields in declared order; specialised below.
template <typename R>
struct Record;

// The wire names of an enumeration in variant order; specialised below.
template <typename E>
struct Enum;

// The number of entries in a record's field tuple: 4 for MemoryMatch, 3 for ScanResult, 18 for
// CheatItem.
template <typename R>
inline constexpr std::size_t field_count = std::tuple_size_v<decltype(Record<R>::fields)>;

// Expands the field tuple into an array of its keys in table order. For MemoryMatch this gives
// {"address", "prev_value", "current_value", "data_type"}.
template <typename R>
constexpr std::array<std::string_view, field_count<R>> field_keys() {
    return std::apply([](const auto&... f) { return std::array<std::string_view, field_count<R>>{f.key...}; },
                      Record<R>::fields);
}

// Gives true for each field whose member type, with cv and reference removed, is not a
// std::optional, and false for each optional one, in the same positions as field_keys.
template <typename R>
constexpr std::array<bool, field_count<R>> field_required() {
    return std::apply(
        [](const auto&... f) {
            return std::array<bool, field_count<R>>{
                !IsOptional<std::remove_cvref_t<decltype(std::declval<R&>().*(f.member))>>::value...};
        },
        Record<R>::fields);
}

// Calls visit(key, member) for field `index` of `record`; answers what visit answers.
template <typename R, typename Visit>
bool visit_field(R& record, std::size_t index, Visit&& visit) {
    // A fold over the comma operator runs one lambda per field, in order, while counting with i.
    // Only the field whose position equals index calls visit. Every lambda is still instantiated,
    // so visit must accept each member type of R. An index at or past field_count calls nothing
    // and answers false.
    return std::apply(
        [&](const auto&... f) {
            bool result = false;
            std::size_t i = 0;
            (
                [&] {
                    // i is incremented for every field, matched or not, so the positions stay the
                    // tuple positions.
                    if (i++ == index) result = visit(f.key, record.*(f.member));
                }(),
                ...);
            return result;
        },
        Record<R>::fields);
}

// The array position must equal the enumerator's value, because the writer indexes names with
// static_cast<std::size_t>(value). Reordering either the enum or this array changes the names
// written.
template <>
struct Enum<DataType> {
    static constexpr std::array<std::string_view, 6> names{"Int32", "Int64", "Float", "Double", "Int16", "Byte"};
};

template <>
struct Enum<CheatType> {
    // Lower-case wire names, unlike DataType's. The same index rule holds.
    static constexpr std::array<std::string_view, 4> names{"toggle", "gauge", "nixiecounter", "buttonaction"};
};

// name is the record name that appears in error texts such as "struct MemoryMatch". The order of
// fields is the order in which keys are written.
template <>
struct Record<MemoryMatch> {
    static constexpr std::string_view name = "MemoryMatch";
    static constexpr auto fields = std::make_tuple(
        field("address", &MemoryMatch::address), field("prev_value", &MemoryMatch::prev_value),
        field("current_value", &MemoryMatch::current_value), field("data_type", &MemoryMatch::data_type));
};

template <>
struct Record<ScanResult> {
    static constexpr std::string_view name = "ScanResult";
    // The matches list comes first, so the counts follow it in the written object.
    static constexpr auto fields = std::make_tuple(field("matches", &ScanResult::matches),
                                                   field("total_scanned_bytes", &ScanResult::total_scanned_bytes),
                                                   field("match_count", &ScanResult::match_count));
};

template <>
struct Record<PatchRecord> {
    static constexpr std::string_view name = "PatchRecord";
    static constexpr auto fields = std::make_tuple(
        field("address", &PatchRecord::address), field("original_bytes", &PatchRecord::original_bytes),
        field("patch_bytes", &PatchRecord::patch_bytes), field("is_enabled", &PatchRecord::is_enabled));
};

template <>
struct Record<ProcessInfo> {
    static constexpr std::string_view name = "ProcessInfo";
    static constexpr auto fields =
        std::make_tuple(field("pid", &ProcessInfo::pid), field("name", &ProcessInfo::name),
                        field("title", &ProcessInfo::title), field("memory_mb", &ProcessInfo::memory_mb));
};

template <>
struct Record<ModuleInfo> {
    static constexpr std::string_view name = "ModuleInfo";
    static constexpr auto fields = std::make_tuple(field("name", &ModuleInfo::name),
                                                   field("base_address", &ModuleInfo::base_address),
                                                   field("size", &ModuleInfo::size));
};

template <>
struct Record<FrozenValue> {
    static constexpr std::string_view name = "FrozenValue";
    static constexpr auto fields =
        std::make_tuple(field("id", &FrozenValue::id), field("pid", &FrozenValue::pid),
                        field("address", &FrozenValue::address), field("bytes", &FrozenValue::bytes),
                        field("value_repr", &FrozenValue::value_repr));
};

template <>
struct Record<CheatItem> {
    static constexpr std::string_view name = "CheatItem";
    // Eighteen fields. Moving an entry moves its key in every written CheatItem and shifts the
    // positions used by visit_field, field_keys and field_required.
    static constexpr auto fields = std::make_tuple(
        field("id", &CheatItem::id), field("name", &CheatItem::name), field("description", &CheatItem::description),
        field("category", &CheatItem::category), field("cheat_type", &CheatItem::cheat_type),
        field("hotkey", &CheatItem::hotkey), field("is_enabled", &CheatItem::is_enabled),
        field("aob", &CheatItem::aob), field("patch_enable", &CheatItem::patch_enable),
        field("patch_disable", &CheatItem::patch_disable), field("pointer_base", &CheatItem::pointer_base),
        field("pointer_offsets", &CheatItem::pointer_offsets), field("data_type", &CheatItem::data_type),
        field("value", &CheatItem::value), field("min_value", &CheatItem::min_value),
        field("max_value", &CheatItem::max_value), field("step", &CheatItem::step),
        field("default_value", &CheatItem::default_value));
};

template <>
struct Record<TrainerManifest> {
    static constexpr std::string_view name = "TrainerManifest";
    // cheats is written with the writer's list or record rules for its member type, nested inside
    // the manifest object.
    static constexpr auto fields = std::make_tuple(
        field("id", &TrainerManifest::id), field("title", &TrainerManifest::title),
        field("executable", &TrainerManifest::executable), field("version", &TrainerManifest::version),
        field("author", &TrainerManifest::author), field("cover_url", &TrainerManifest::cover_url),
        field("banner_url", &TrainerManifest::banner_url), field("cheats", &TrainerManifest::cheats),
        field("created_at", &TrainerManifest::created_at));
};

template <>
struct Record<TrainerSummary> {
    static constexpr std::string_view name = "TrainerSummary";
    static constexpr auto fields = std::make_tuple(
        field("id", &TrainerSummary::id), field("title", &TrainerSummary::title),
        field("executable", &TrainerSummary::executable), field("version", &TrainerSummary::version),
        field("author", &TrainerSummary::author), field("cheats_count", &TrainerSummary::cheats_count),
        field("cover_url", &TrainerSummary::cover_url));
};

template <>
struct Record<CloudIndexResponse> {
    static constexpr std::string_view name = "CloudIndexResponse";
    // trainers is the last key, after the three scalar fields.
    static constexpr auto fields = std::make_tuple(
        field("version", &CloudIndexResponse::version), field("updated_at", &CloudIndexResponse::updated_at),
        field("games_count", &CloudIndexResponse::games_count), field("trainers", &CloudIndexResponse::trainers));
};

} // namespace pv::records::detail
