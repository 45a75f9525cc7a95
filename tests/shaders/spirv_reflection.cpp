/*
 * Walks a SPIR-V module's instructions once, collecting names, member offsets, bindings and
 * pointer types by id in local maps, then joins those maps into the caller's reflection. The join
 * waits for the end of the walk because names and decorations come before the variables they
 * describe. Results are written only after the whole walk succeeds, so a false return leaves the
 * reflection as it was.
 */
#include "spirv_reflection.h"

#include <cstring>

namespace {

constexpr uint32_t kMagic = 0x07230203;
constexpr uint32_t kOpName = 5, kOpMemberName = 6, kOpTypePointer = 32, kOpVariable = 59,
                   kOpDecorate = 71, kOpMemberDecorate = 72;
constexpr uint32_t kDecorationBinding = 33, kDecorationOffset = 35;

// A literal string: UTF-8, NUL-terminated, packed little-endian into words.
std::string literal(const uint32_t *word, uint32_t count) {
    // Takes the padding too, then cuts at the first NUL; c_str() ends the scan even if the words
    // hold none.
    std::string text(reinterpret_cast<const char *>(word), count * 4);
    return text.substr(0, std::strlen(text.c_str()));
}

} // namespace

bool reflect_spirv(const std::vector<uint32_t> &words, SpirvReflection &reflection) {
    if (words.size() < 5 || words[0] != kMagic) return false;
    std::map<uint32_t, std::string> names;
    std::map<std::pair<uint32_t, uint32_t>, std::string> member_names;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> member_offsets;
    std::map<uint32_t, uint32_t> pointee, variable_type, binding;
    for (size_t at = 5; at < words.size();) {
        // 0x00040047 gives count 4, opcode 71: a decoration, with the next instruction four words
        // on.
        const uint32_t count = words[at] >> 16, opcode = words[at] & 0xFFFF;
        // A zero count would never advance the loop.
        if (count == 0 || at + count > words.size()) return false;
        const uint32_t *operand = &words[at + 1];
        // The count includes the opcode word, so count 4 allows operand[0] to operand[2].
        if (opcode == kOpName && count >= 3)
            names[operand[0]] = literal(operand + 1, count - 2);
        else if (opcode == kOpMemberName && count >= 4)
            member_names[{operand[0], operand[1]}] = literal(operand + 2, count - 3);
        else if (opcode == kOpMemberDecorate && count >= 5 && operand[2] == kDecorationOffset)
            member_offsets[{operand[0], operand[1]}] = operand[3];
        else if (opcode == kOpDecorate && count >= 4 && operand[1] == kDecorationBinding)
            binding[operand[0]] = operand[2];
        else if (opcode == kOpTypePointer && count >= 4)
            pointee[operand[0]] = operand[2];
        else if (opcode == kOpVariable && count >= 4)
            variable_type[operand[1]] = operand[0];
        at += count;
    }

    // The uniform block is the struct with a member named MVP.
    uint32_t block = 0;
    for (const auto &[key, name] : member_names)
        if (name == "MVP") block = key.first;
    for (const auto &[key, name] : member_names)
        if (block != 0 && key.first == block && member_offsets.count(key))
            reflection.ubo_offsets[name] = member_offsets[key];

    for (const auto &[variable, type] : variable_type) {
        if (!binding.count(variable)) continue;
        // A variable's type is a pointer, hence the extra lookup. An unknown type yields 0, which
        // the block != 0 test keeps from matching.
        if (block != 0 && pointee[type] == block)
            reflection.ubo_binding = binding[variable];
        else if (names.count(variable))
            reflection.bindings[names[variable]] = binding[variable];
    }
    return true;
}
