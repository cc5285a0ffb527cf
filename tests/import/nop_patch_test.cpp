#include "import/nop_patch.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pv::import {
namespace {

std::string nops(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "90" : " 90";
    return out;
}

struct PatchCase {
    const char* aob;
    std::optional<std::size_t> nop_count;
};

TEST(NopPatchForPattern, CoversWholeInstructionsOrNothing) {
    const PatchCase cases[] = {
        // push ebp | mov ebp,esp | push esi | sub esp,4: the fifth byte lies inside the fourth.
        {"55 8B EC 56 83 EC 04 8B 75 08", 7},
        // push ebp | mov ebp,esp | push edi | push esi ends exactly on the fifth byte.
        {"55 8B EC 57 56 83 EC 60", 5},
        {"90 90 90 90 90", 5},
        // The same seven bytes in both widths: a rip-relative load, or dec eax and an absolute one.
        {"48 8B 05 ?? ?? ?? ?? 90", 7},
        {"e8 ? ? ? ? 90", 5},
        {"C7 45 ?? 00 00 00 00", 7},
        {"8B 04 24 90 90", 5},
        // A ten-byte mov rax,imm64 is dec eax and a five-byte mov in 32-bit code.
        {"48 B8 00 00 00 00 00 00 00 00", std::nullopt},
        // Wildcards where they change the instruction: the opcode, the ModRM and the SIB byte.
        {"?? 8B 05 00 00 00 00", std::nullopt},
        {"8B ?? 05 00 00 00 00", std::nullopt},
        {"8B 04 ?? 00 00", std::nullopt},
        // FF /7 is no instruction; 0F 04 neither.
        {"03 D1 FF 3B DF 73 20", std::nullopt},
        {"0F 04 00 00 00 00", std::nullopt},
        // The pattern ends before five bytes are covered, or inside the instruction that would.
        {"90 90 90", std::nullopt},
        {"55 8B EC 56 83 EC", std::nullopt},
        // Text the byte-pattern engine cannot read is no pattern.
        {"F30F116E", std::nullopt},
        {"", std::nullopt},
    };
    for (const PatchCase& c : cases) {
        SCOPED_TRACE(c.aob);
        const std::optional<std::string> patch = nop_patch_for_pattern(c.aob);
        if (c.nop_count) {
            EXPECT_EQ(patch, nops(*c.nop_count));
        } else {
            EXPECT_EQ(patch, std::nullopt);
        }
    }
}

struct WidthCase {
    const char* aob;
    CodeWidth width;
    std::optional<std::size_t> length;
};

TEST(CoveringInstructionsLength, DecodesInTheGivenWidth) {
    const WidthCase cases[] = {
        {"48 B8 00 00 00 00 00 00 00 00", CodeWidth::Bits64, 10},
        {"48 B8 00 00 00 00 00 00 00 00", CodeWidth::Bits32, 6},
        // push es exists only outside 64-bit code.
        {"06 90 90 90 90", CodeWidth::Bits32, 5},
        {"06 90 90 90 90", CodeWidth::Bits64, std::nullopt},
        {"83 80 3C 01 00 00 78", CodeWidth::Bits64, 7},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.aob);
        const std::optional<memory::BytePattern> pattern = memory::parse_aob_pattern(c.aob);
        ASSERT_TRUE(pattern);
        EXPECT_EQ(covering_instructions_length(*pattern, c.width), c.length);
    }
}

} // namespace
} // namespace pv::import
