#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

// The Debian Korean font the demo's fonts are made from; tests that need it skip without it.
namespace nanum {

constexpr const char* Folder = "/usr/share/fonts/truetype/nanum";

inline std::string Font(const char* name) {
    return std::string(Folder) + "/" + name;
}

inline bool Installed() {
    struct stat s;
    return ::stat(Font("NanumGothic.ttf").c_str(), &s) == 0;
}

#define NANUM_OR_SKIP()                                                                            \
    if (!nanum::Installed())                                                                       \
    GTEST_SKIP() << "fonts-nanum is not installed (" << nanum::Folder << ")"

// Unicode characters of UTF-8 text.
inline std::vector<uint32_t> Decode(const char* s) {
    std::vector<uint32_t> out;
    for (auto p = reinterpret_cast<const unsigned char*>(s); *p;) {
        int n = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : 0;
        uint32_t c = *p++ & (0x7F >> n);
        for (int i = 0; i < n && *p; ++i)
            c = c << 6 | (*p++ & 0x3F);
        out.push_back(c);
    }
    return out;
}

} // namespace nanum
