#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/TestSupport.h"

namespace dusk::test {

// The real maps beside the checkout and helpers to damage a copy of one.
inline std::string RealMap(const std::string& name) {
    return TestData("maps/" + name + ".bsp");
}

inline int32_t LumpOffset(const std::string& bsp, int lump) {
    int32_t v;
    std::memcpy(&v, bsp.data() + 4 + 8 * lump, 4);
    return v;
}

inline int32_t LumpLength(const std::string& bsp, int lump) {
    int32_t v;
    std::memcpy(&v, bsp.data() + 8 + 8 * lump, 4);
    return v;
}

inline void Poke32(std::string& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

inline void Poke16(std::string& bytes, size_t at, int16_t value) {
    std::memcpy(bytes.data() + at, &value, 2);
}

} // namespace dusk::test
