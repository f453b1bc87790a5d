/*
 * Polygons reduced to a row of x values go through ZPolygonClipper::Clip, with the test supplying
 * the function that makes the vertex at a crossing. Line turns the values into the null-terminated
 * pointer list that Clip takes, and marks negative ones as outside a single plane. The tests then
 * check the size of the result, the number of vertices made, and the null that Clip returns for a
 * polygon it refuses.
 */
#include "render/ZPolygonClipper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A polygon on the x axis line: vertices outside plane 0 (bit 1) where x < 0. The maker puts
// the crossing at x = 0 and counts its calls.
struct Line {
    std::vector<ZVertex> vertices;
    std::vector<ZVertex*> list;
    // The vertices are allocated at full size first, because list holds pointers into them and a
    // later growth would leave those dangling. A copied Line would still point at the vertices of
    // the first one.
    explicit Line(const std::vector<float>& xs) : vertices(xs.size()) {
        for (size_t i = 0; i < xs.size(); ++i) {
            vertices[i] = ZVertex{};
            vertices[i].x = xs[i];
            vertices[i].outcode = xs[i] < 0 ? 1 : 0;
            list.push_back(&vertices[i]);
        }
        list.push_back(nullptr);
    }
};

TEST(ZPolygonClipperTest, CutsOnlyPlanesSomeVertexIsOutsideOfThroughTheGivenMaker) {
    ZPolygonClipper clipper;
    struct Case {
        const char* what;
        std::vector<float> xs;
        int32_t minimum;
        int32_t expectCount; // -1: refused
        int32_t expectMade;
    };
    // In the second case the edges -1 to 2 and 3 to -1 cross, so 3 vertices lose one and gain two,
    // which makes 4. In the last case the edges -3 to 3 and 3 to -1 cross; the 3 vertices left are
    // below the minimum of 4.
    const Case cases[] = {
        {"all inside: passed on unchanged", {1, 2, 3}, 3, 3, 0},
        {"one outside: two crossings replace it", {-1, 2, 3}, 3, 4, 2},
        {"all outside: refused", {-1, -2, -3}, 3, -1, 0},
        {"too little left for the minimum", {-1, -2, -3, 3}, 4, -1, 2},
    };
    for (const Case& c : cases) {
        Line line(c.xs);
        int32_t made = 0;
        int32_t count = 0;
        ZVertex** out = clipper.Clip(
            line.list.data(), c.minimum, count,
            [&](const ZVertex& a, const ZVertex& b, int plane, uint8_t bit, ZVertex& v) {
                // The outcodes hold no bit but that of plane 0, so a call for another plane would
                // mean that a plane without outside vertices was cut.
                EXPECT_EQ(plane, 0) << c.what;
                EXPECT_EQ(bit, 1) << c.what;
                v = ZVertex{};
                v.x = 0.0f;
                v.outcode = 0;
                ++made;
            });
        EXPECT_EQ(made, c.expectMade) << c.what;
        if (c.expectCount < 0) {
            EXPECT_EQ(out, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(count, c.expectCount) << c.what;
        for (int32_t i = 0; i < count; ++i)
            EXPECT_GE(out[i]->x, 0.0f) << c.what;
        EXPECT_EQ(out[count], nullptr) << c.what;
    }
}

TEST(ZPolygonClipperTest, RefusesPolygonsTooLongOrNeedingMoreNewVerticesThanTheRing) {
    ZPolygonClipper clipper;
    // All these vertices are inside, so the length is the one reason left to refuse them.
    std::vector<float> tooLong(ZPolygonClipper::MaxPolygon + 1, 1.0f);
    Line longLine(tooLong);
    int32_t count = 0;
    auto none = [](const ZVertex&, const ZVertex&, int, uint8_t, ZVertex& v) { v = ZVertex{}; };
    EXPECT_EQ(clipper.Clip(longLine.list.data(), 3, count, none), nullptr);

    // Alternating inside and outside: every edge crosses, more crossings than the ring holds.
    std::vector<float> zigzag;
    // The closing edge crosses only when the count is even, so there are at least RingSize + 1
    // crossings either way.
    for (int32_t i = 0; i < ZPolygonClipper::RingSize + 2; ++i)
        zigzag.push_back(i % 2 ? -1.0f : 1.0f);
    Line zig(zigzag);
    EXPECT_EQ(clipper.Clip(zig.list.data(), 3, count, none), nullptr);
}

} // namespace
