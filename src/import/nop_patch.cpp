/*
 * Checks whether the start of a wildcarded byte pattern can be replaced by single-byte 0x90
 * no-ops, and builds that replacement. Whole instructions are decoded until at least five bytes
 * are covered. A wildcard is allowed only inside a displacement or an immediate. The pattern must
 * decode to the same covered length as 64-bit and as 32-bit code.
 */
#include "import/nop_patch.hpp"

#include <Zydis/Zydis.h>

namespace pv::import {
namespace {

// The loop stops only once at least this many bytes are covered, ending on an instruction
// boundary.
constexpr std::size_t patch_minimum = 5;

// Whether byte `index` of `insn` lies in its displacement or one of its immediates, the only
// places where a wildcard cannot change what the instruction is or how long it is.
bool in_operand_data(const ZydisDecodedInstruction& insn, std::size_t index) {
    // Zydis gives operand sizes in bits, so a 32-bit displacement at offset 2 spans bytes 2 to 5;
    // a size of 0 means the field is absent.
    const auto within = [index](std::size_t offset, std::size_t size_bits) {
        return size_bits > 0 && index >= offset && index < offset + size_bits / 8;
    };
    if (within(insn.raw.disp.offset, insn.raw.disp.size)) return true;
    for (const auto& imm : insn.raw.imm) {
        if (within(imm.offset, imm.size)) return true;
    }
    return false;
}

} // namespace

std::optional<std::size_t> covering_instructions_length(const memory::BytePattern& pattern, CodeWidth width) {
    ZydisDecoder decoder;
    const ZyanStatus init = width == CodeWidth::Bits64
                                ? ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64)
                                : ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
    if (!ZYAN_SUCCESS(init)) return std::nullopt;

    std::size_t covered = 0;
    while (covered < patch_minimum) {
        // The pattern ended before five bytes of whole instructions were decoded.
        if (covered >= pattern.bytes.size()) return std::nullopt;
        ZydisDecodedInstruction insn;
        const ZyanStatus status = ZydisDecoderDecodeInstruction(
            &decoder, nullptr, pattern.bytes.data() + covered, pattern.bytes.size() - covered, &insn);
        if (!ZYAN_SUCCESS(status) || insn.length == 0) return std::nullopt;
        for (std::size_t index = 0; index < insn.length; ++index) {
            // A byte whose mask entry is false is a wildcard; one in an opcode, prefix or ModRM
            // byte makes the instruction unknown, so no length can be trusted.
            if (!pattern.mask[covered + index] && !in_operand_data(insn, index)) return std::nullopt;
        }
        covered += insn.length;
    }
    return covered;
}

std::optional<std::string> nop_patch_for_pattern(std::string_view aob) {
    const std::optional<memory::BytePattern> pattern = memory::parse_aob_pattern(aob);
    if (!pattern) return std::nullopt;
    const std::optional<std::size_t> long_mode = covering_instructions_length(*pattern, CodeWidth::Bits64);
    const std::optional<std::size_t> legacy_mode = covering_instructions_length(*pattern, CodeWidth::Bits32);
    // Requiring equal lengths in both modes keeps the patch valid whichever width the target runs;
    // a 3-byte and a 4-byte instruction give seven "90" bytes separated by spaces.
    if (!long_mode || long_mode != legacy_mode) return std::nullopt;
    std::string patch;
    for (std::size_t index = 0; index < *long_mode; ++index) {
        if (index > 0) patch.push_back(' ');
        patch.append("90");
    }
    return patch;
}

} // namespace pv::import
