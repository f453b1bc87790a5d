#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/ZFile.h"

namespace dusk::test {

inline std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

inline std::string ReadAll(ZFile* f) {
    std::string out;
    char chunk[1000];
    for (int32_t n; (n = f->Read(chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<size_t>(n));
    return out;
}

// The same walk over every stream kind: reads across window edges, GetChar, seeks of every origin
// (clamped, except on memory streams, whose position is set as asked), Tell.
inline void ExerciseStream(ZFile* f, const std::string& content, bool clamps = true) {
    const int32_t size = static_cast<int32_t>(content.size());
    EXPECT_EQ(f->Tell(), 0);
    std::string head(100, '\0');
    EXPECT_EQ(f->Read(head.data(), 100), std::min<int32_t>(100, size));
    EXPECT_EQ(head.substr(0, std::min<size_t>(100, content.size())), content.substr(0, 100));
    f->Seek(0, 0);
    EXPECT_EQ(ReadAll(f), content);
    EXPECT_EQ(f->GetChar(), -1);
    EXPECT_EQ(f->Tell(), size);

    // Each seek is checked against a model of the position.
    struct SeekCase {
        int32_t offset, origin;
    } cases[] = {{10, 0},  {5, 1},        {-3, 1},
                 {-1, 2},  {-size, 2},    {size + 50, 0},
                 {-10, 0}, {size / 2, 0}, {-(size / 2) + 1, 1},
                 {100, 2}, {0, 1},        {-7, 2}};
    int64_t model = 0;
    f->Seek(0, 0);
    for (const SeekCase& c : cases) {
        int64_t target = c.origin == 0   ? c.offset
                         : c.origin == 1 ? model + c.offset
                                         : int64_t(size) + c.offset;
        if (clamps)
            target = std::clamp<int64_t>(target, 0, size);
        f->Seek(c.offset, c.origin);
        ASSERT_EQ(f->Tell(), target) << c.offset << "/" << c.origin;
        int32_t ch = f->GetChar();
        if (target >= 0 && target < size) {
            ASSERT_EQ(ch, static_cast<uint8_t>(content[target])) << c.offset << "/" << c.origin;
            model = target + 1;
        } else {
            ASSERT_EQ(ch, -1);
            model = target;
        }
        ASSERT_EQ(f->Tell(), model);
    }
    // Byte by byte from a backward position.
    f->Seek(size / 3, 0);
    for (int32_t i = size / 3; i < size; ++i)
        ASSERT_EQ(f->GetChar(), static_cast<uint8_t>(content[i])) << i;
}

} // namespace dusk::test
