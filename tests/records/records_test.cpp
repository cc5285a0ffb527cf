/*
 * Checks that data_type_width gives each value type's size in bytes, for example 2 for Int16 and 8
 * for Int64 and Double.
 */
#include "records/records.hpp"

#include <gtest/gtest.h>

namespace pv::records {
namespace {

TEST(DataTypeWidth, MatchesTheValueSizes) {
    const std::pair<DataType, std::size_t> cases[] = {
        {DataType::Int32, 4}, {DataType::Int64, 8}, {DataType::Float, 4},
        {DataType::Double, 8}, {DataType::Int16, 2}, {DataType::Byte, 1},
    };
    for (auto [type, width] : cases) EXPECT_EQ(data_type_width(type), width);
}

} // namespace
} // namespace pv::records
