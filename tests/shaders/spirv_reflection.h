// What a slang frontend learns from a pass's SPIR-V: where each member of the
// uniform block sits, and which binding each resource takes, by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SpirvReflection {
    // Offsets of the members of the uniform block that holds MVP.
    std::map<std::string, uint32_t> ubo_offsets;
    // Bindings of the block and of every other resource with a name.
    uint32_t ubo_binding = UINT32_MAX;
    std::map<std::string, uint32_t> bindings;
};

// Adds what `words` declares to `reflection`; returns false on a module that
// is not SPIR-V.
bool reflect_spirv(const std::vector<uint32_t> &words, SpirvReflection &reflection);
