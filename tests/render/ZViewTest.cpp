/*
 * Checks how the perspective and orthographic views turn world points into clipped polygons, with
 * a fake video device recording what the views send out. Each fixture points the scene at that
 * device, has the scene create a view and begins a frame before a point is transformed. Helpers
 * turn coordinates into vertices, which go to Clip as null-terminated pointer lists or on to the
 * draw calls. Results are read from the returned list or from the device's records. The expected
 * numbers rest on borders at 640 and 480, a centre at (320, 240), a near distance of 6.4 and a far
 * distance of 1600.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "render/ZOrthoView.h"
#include "render/ZPerspectiveView.h"
#include "tests/render/FakeVideoDevice.h"

namespace {

// Tangent of 45 degrees as the engine's sine table gives it (its step uses 3.14).
float TableTan45() {
    // 32768 steps make a quarter turn, so the second sine, taken 32768 steps further on, serves as
    // the cosine. With 3.14 the quotient is about 0.9984 rather than 1, enough to break the 1e-3
    // tolerances below if a plain 1 were used.
    return float(std::sin(16384 * 3.14 / 65536.0)) / float(std::sin(49152 * 3.14 / 65536.0));
}

// The view keeps a pointer to the scene, and the scene one to the device, so the view is declared
// last and destroyed first.
class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scene.video = &device;
        // The downcast holds only because a null kind yields a perspective view, which
        // CreateViewChoosesKindByName checks.
        view.reset(static_cast<ZPerspectiveView*>(scene.CreateView(nullptr)));
        // -2 begins the frame without a clear, so the device's frame list is still empty when a
        // test starts.
        view->BeginFrame(-2);
    }

    // The outcode is computed after the transform because it judges the transformed position.
    // Tests that change a vertex's colour or u do so on the returned copy.
    ZVertex At(float x, float y, float z) {
        ZVertex v{};
        const float p[3] = {x, y, z};
        view->TransformPoint(p, v);
        view->ComputeOutcode(v);
        return v;
    }

    FakeVideoDevice device;
    ZRenderer scene;
    std::unique_ptr<ZPerspectiveView> view;
};

TEST_F(ViewTest, CreateViewChoosesKindByName) {
    // Case is ignored, but the whole name must match: "orthogonal" below gives a perspective view,
    // as do null and an empty name.
    for (const char* kind : {"ortho", "ORTHO", "OrThO"}) {
        std::unique_ptr<ZView> v(scene.CreateView(kind));
        EXPECT_FALSE(v->IsPerspective()) << kind;
        EXPECT_EQ(v->renderer, &scene);
    }
    for (const char* kind : {static_cast<const char*>(nullptr), "", "orthogonal", "perspective"}) {
        std::unique_ptr<ZView> v(scene.CreateView(kind));
        EXPECT_TRUE(v->IsPerspective());
    }
}

TEST_F(ViewTest, ProjectsKnownPoints) {
    const float t = TableTan45();
    ZVertex centre = At(0, 0, 100);
    EXPECT_EQ(centre.outcode, 0);
    EXPECT_FLOAT_EQ(centre.sx, 320.0f);
    EXPECT_FLOAT_EQ(centre.sy, 240.0f);
    EXPECT_FLOAT_EQ(centre.rhw, 0.01f);
    // Depth runs from 0 at 6.4 to 1 at 1600 and is not linear: at z = 100 it is already about
    // 0.94.
    EXPECT_NEAR(centre.sz, 1600.0f / 1593.6f - 6.4f * 1600.0f / 1593.6f / 100.0f, 1e-6);

    ZVertex p = At(50, 25, 100);
    EXPECT_EQ(p.outcode, 0);
    // Both axes use the factor 320 / t. Here 50 / 100 * 320 / t is 160 / t, giving about 480.3,
    // and 25 / 100 * 320 / t is 80 / t, giving about 159.9 for sy.
    EXPECT_NEAR(p.sx, 320.0f + 160.0f / t, 1e-3);
    EXPECT_NEAR(p.sy, 240.0f - 80.0f / t, 1e-3); // world up is screen up

    // A camera at (10, 0, 0) looking along +x with its right along -z.
    const float right[3] = {0, 0, -1}, up[3] = {0, 1, 0}, fwd[3] = {1, 0, 0}, pos[3] = {10, 0, 0};
    // Relative to this camera the point (110, 0, -50) is (100, 0, -50). Its dot product with fwd
    // is 100 and with right is 50, so it must land where the point 50 to the right did before.
    view->SetCamera(right, up, fwd, pos);
    view->BeginFrame(-2);
    ZVertex q = At(110, 0, -50);
    EXPECT_NEAR(q.z, 100.0f, 1e-4);
    EXPECT_NEAR(q.sx, 320.0f + 160.0f / t, 1e-3);
    EXPECT_NEAR(q.sy, 240.0f, 1e-3);
}

TEST_F(ViewTest, OutcodesFollowTheFirstPlaneOutside) {
    struct Case {
        float x, y, z;
        uint8_t code;
    } cases[] = {
        {0, 0, 100, 0},     {0, 0, 1, ZOut::Near},        {0, 0, 2000, ZOut::Far},
        {-200, 0, 100, 4},  {200, 0, 100, ZOut::Right},   {0, 200, 100, ZOut::Top},
        {0, -200, 100, 32}, {-200, 200, 100, ZOut::Left},
    };
    // At depth 100 the sides lie near x = 99.8 and y = 74.9, so 200 is outside either way. The
    // last case is outside both left and top yet carries only the left code: codes are not
    // combined.
    for (const Case& c : cases)
        EXPECT_EQ(At(c.x, c.y, c.z).outcode, c.code) << c.x << " " << c.y << " " << c.z;
}

TEST_F(ViewTest, WorldPlanesPutInsidePointsInside) {
    const float inside[3] = {0, 0, 100};
    // Plane normals point outwards, so an inside point has a negative distance to all of the
    // planes.
    for (const ZPlane& plane : view->planes)
        EXPECT_LT(plane.Distance(inside), 0.0f);
    // The point called behind is in front of the camera, at z = 1, but short of the near distance
    // of 6.4. The array order relied on below is near, far, left, right.
    const float behind[3] = {0, 0, 1}, beyond[3] = {0, 0, 2000}, left[3] = {-200, 0, 100},
                rightOut[3] = {200, 0, 100};
    EXPECT_GT(view->planes[0].Distance(behind), 0.0f);
    EXPECT_GT(view->planes[1].Distance(beyond), 0.0f);
    EXPECT_GT(view->planes[2].Distance(left), 0.0f);
    EXPECT_GT(view->planes[3].Distance(rightOut), 0.0f);
}

// Whether v lies on the segment from a to b in camera space.
bool OnSegment(const ZVertex& v, const ZVertex& a, const ZVertex& b) {
    // Takes the distance to the nearest of 1001 samples, so even an exact point can miss by half a
    // step. That is at most 0.05% of the summed x and y sizes, and the limit is 0.2%. It grows
    // with the coordinates because x and y are stored multiplied by 320 / t: 400 world units are
    // about 128000 here.
    float best = 1e30f;
    for (int i = 0; i <= 1000; ++i) {
        float s = i / 1000.0f;
        float dx = a.x + s * (b.x - a.x) - v.x, dy = a.y + s * (b.y - a.y) - v.y,
              dz = a.z + s * (b.z - a.z) - v.z;
        best = std::fmin(best, dx * dx + dy * dy + dz * dz);
    }
    float scale = std::fabs(a.x) + std::fabs(b.x) + std::fabs(a.y) + std::fabs(b.y) + 1.0f;
    return std::sqrt(best) < scale * 2e-3f;
}

TEST_F(ViewTest, ClipsAgainstEachPlane) {
    struct Case {
        const char* plane;
        float out[3];   // the vertex outside
        float in[2][3]; // the two inside
    } cases[] = {
        {"near", {0, 0, -50}, {{5, 0, 100}, {0, -5, 100}}},
        {"far", {0, 0, 3000}, {{50, 0, 100}, {0, -50, 100}}},
        {"left", {-400, 0, 100}, {{50, 0, 100}, {0, -50, 100}}},
        {"right", {400, 0, 100}, {{-50, 0, 100}, {0, -50, 100}}},
        {"top", {0, 400, 100}, {{50, 0, 100}, {0, -50, 100}}},
        {"bottom", {0, -400, 100}, {{50, 0, 100}, {0, 50, 100}}},
    };
    for (const Case& c : cases) {
        ZVertex v[3] = {At(c.out[0], c.out[1], c.out[2]), At(c.in[0][0], c.in[0][1], c.in[0][2]),
                        At(c.in[1][0], c.in[1][1], c.in[1][2])};
        // Opaque black outside against opaque white inside: a new vertex gets some grey, while its
        // alpha must stay 0xFF.
        v[0].colour = 0xFF000000;
        v[1].colour = 0xFFFFFFFF;
        v[2].colour = 0xFFFFFFFF;
        // The null marks the end of the list; the 3 passed to Clip is the minimum number of
        // vertices the result may have, not the length.
        ZVertex* list[4] = {&v[0], &v[1], &v[2], nullptr};
        ZVertex** clipped = view->Clip(list, ZClip::KeepBackFaces, 3);
        ASSERT_NE(clipped, nullptr) << c.plane;
        int n = 0, made = 0;
        for (; clipped[n]; ++n) {
            ZVertex& w = *clipped[n];
            // Vertices that survive are handed back by address, so comparing pointers tells them
            // from the ones Clip made.
            if (&w == &v[1] || &w == &v[2])
                continue;
            ASSERT_NE(&w, &v[0]) << c.plane << ": the outside vertex is dropped";
            ++made;
            EXPECT_EQ(w.outcode, 0) << c.plane;
            EXPECT_TRUE(OnSegment(w, v[0], v[1]) || OnSegment(w, v[0], v[2])) << c.plane;
            EXPECT_NEAR(w.rhw, 1.0f / w.z, 1e-6) << c.plane;
            std::string plane = c.plane;
            if (plane == "near") {
                EXPECT_FLOAT_EQ(w.z, 6.4f);
                // Exact comparison on purpose: a new vertex must sit on the border itself, not a
                // rounding error beside it. At the far plane the depth is held at 0.99999, just
                // short of 1.
                EXPECT_EQ(w.sz, 0.0f);
            } else if (plane == "far") {
                EXPECT_FLOAT_EQ(w.z, 1600.0f);
                EXPECT_FLOAT_EQ(w.sz, 0.99999f);
            } else if (plane == "left") {
                EXPECT_EQ(w.sx, 0.0f);
            } else if (plane == "right") {
                EXPECT_EQ(w.sx, 640.0f);
            } else if (plane == "top") {
                EXPECT_EQ(w.sy, 0.0f);
            } else {
                EXPECT_EQ(w.sy, 480.0f);
            }
            // Colours are mixed byte by byte: alpha stays, the others lie between.
            EXPECT_EQ(w.colour >> 24, 0xFFu) << c.plane;
        }
        // One corner cut off a triangle leaves the two inside vertices and one new vertex on each
        // cut edge, so a quad.
        EXPECT_EQ(n, 4) << c.plane;
        EXPECT_EQ(made, 2) << c.plane;
    }
}

TEST_F(ViewTest, ClipFlagsChooseWhatNewVerticesCarry) {
    ZVertex v[3] = {At(0, 0, -50), At(50, 0, 100), At(0, -50, 100)};
    v[0].u = 1.0f;
    v[0].lu = 1.0f;
    v[0].colour = 0;
    // With 0 the colour and u are mixed and lu is not. 1 leaves the colour white, 2 mixes lu as
    // well, and 8 leaves u alone.
    for (uint32_t flags : {0u, 1u, 2u, 8u}) {
        ZVertex* list[4] = {&v[0], &v[1], &v[2], nullptr};
        ZVertex** clipped = view->Clip(list, flags | ZClip::KeepBackFaces, 3);
        ASSERT_NE(clipped, nullptr);
        for (int i = 0; clipped[i]; ++i) {
            ZVertex& w = *clipped[i];
            if (&w == &v[1] || &w == &v[2])
                continue;
            bool white = w.colour == 0xFFFFFFFFu;
            EXPECT_EQ(white, flags == 1u);
            // Vertex 0 has u = lu = 1, the others 0: interpolated values fall strictly between.
            bool uMixed = w.u > 0.0f && w.u < 1.0f;
            bool luMixed = w.lu > 0.0f && w.lu < 1.0f;
            EXPECT_EQ(uMixed, flags != 8u) << flags;
            EXPECT_EQ(luMixed, flags == 2u) << flags;
        }
    }
}

TEST_F(ViewTest, ClipKeepsInsideRejectsOutsideAndCullsBackFaces) {
    ZVertex a = At(0, 0, 100), b = At(50, 0, 100), c = At(0, -50, 100);
    ZVertex* front[4] = {&a, &b, &c, nullptr};
    // Swapping two vertices reverses the winding. The front order a, b, c runs clockwise on the
    // screen: centre, right, below.
    ZVertex* back[4] = {&a, &c, &b, nullptr};
    EXPECT_EQ(view->Clip(front, 0, 3), front) << "inside: passed on unchanged";
    EXPECT_EQ(view->Clip(back, 0, 3), nullptr) << "faces away";
    EXPECT_EQ(view->Clip(back, ZClip::KeepBackFaces, 3), back);

    ZVertex l0 = At(-400, 0, 100), l1 = At(-500, 0, 100), l2 = At(-400, -50, 100);
    ZVertex* left[4] = {&l0, &l1, &l2, nullptr};
    // All three vertices lie past the left side, so the triangle is dropped without cutting.
    EXPECT_EQ(view->Clip(left, ZClip::KeepBackFaces, 3), nullptr) << "a shared outcode rejects";

    // The minimum vertex count: a triangle never shrinks to two, but a two-vertex list does not
    // reach three.
    ZVertex* two[3] = {&a, &b, nullptr};
    EXPECT_EQ(view->Clip(two, ZClip::KeepBackFaces, 3), nullptr);
    EXPECT_EQ(view->Clip(two, ZClip::KeepBackFaces, 2), two);
}

TEST_F(ViewTest, LongPolygonsAreBoundedByTheStaticLists) {
    // A fan-shaped outline around the centre, clockwise on the screen.
    std::vector<ZVertex> ring;
    // The negative angle makes the ring clockwise on the screen. A radius of 40 at depth 100 stays
    // inside all sides, so only the vertex count can cause a rejection.
    for (int i = 0; i < ZView::MaxPolygon + 1; ++i) {
        float a = -float(i) * 6.2831853f / float(ZView::MaxPolygon + 1);
        ring.push_back(At(40.0f * std::cos(a), 40.0f * std::sin(a), 100));
    }
    // Pointers are taken only once the ring is complete, since push_back may move its elements.
    std::vector<ZVertex*> list;
    for (ZVertex& v : ring)
        list.push_back(&v);
    list.push_back(nullptr);
    EXPECT_EQ(view->Clip(list.data(), ZClip::KeepBackFaces, 3), nullptr) << "one too many";
    // Ending the list one entry earlier leaves exactly MaxPolygon vertices, the largest count
    // accepted.
    list[ZView::MaxPolygon] = nullptr;
    EXPECT_EQ(view->Clip(list.data(), ZClip::KeepBackFaces, 3), list.data());
    // Pushed half past the right edge, the outline is cut and still fits.
    for (ZVertex& v : ring) {
        // Undoes the transform: stored x is world x times 320 / t at any depth, and stored y has
        // its sign flipped too. Adding 120 makes the outline span x from 80 to 160, across the
        // right side near 99.8.
        const float p[3] = {v.x * (TableTan45() / 320.0f) + 120.0f, v.y * (-TableTan45() / 320.0f),
                            100};
        // Assigned in place, so the pointers in the list stay valid.
        v = At(p[0], p[1], p[2]);
    }
    ZVertex** clipped = view->Clip(list.data(), ZClip::KeepBackFaces, 3);
    ASSERT_NE(clipped, nullptr);
    int n = 0;
    for (; clipped[n]; ++n)
        EXPECT_LE(clipped[n]->sx, 640.0f);
    EXPECT_GT(n, 3);
    EXPECT_LE(n, ZView::MaxPolygon);
}

TEST_F(ViewTest, DrawPolygonHonoursInsideAndBackFaceFlags) {
    ZVertex a = At(0, 0, 100), b = At(50, 0, 100), c = At(0, -50, 100);
    ZVertex* back[4] = {&a, &c, &b, nullptr};
    // The third argument is passed to the device untouched; only the second steers clipping and
    // culling.
    view->DrawPolygon(back, 0, 0x1234);
    EXPECT_TRUE(device.polygons.empty()) << "culled";
    view->DrawPolygon(back, ZClip::Inside, 0x1234);
    ASSERT_EQ(device.polygons.size(), 1u) << "32 skips clipping and culling";
    EXPECT_EQ(device.polygons[0].count, 3);
    EXPECT_EQ(device.polygons[0].drawFlags, 0x1234u);
    EXPECT_TRUE(device.polygons[0].terminated);

    // 48: clipped, back face kept.
    ZVertex d = At(-400, 0, 100), e = At(0, -50, 100), f = At(50, 0, 100);
    ZVertex* crossing[4] = {&d, &e, &f, nullptr};
    // Inside alone skips the clipper, but together with KeepBackFaces it does not. The vertex at
    // -400 is therefore cut off and the triangle arrives as a quad.
    view->DrawPolygon(crossing, ZClip::Inside | ZClip::KeepBackFaces, 0);
    ASSERT_EQ(device.polygons.size(), 2u);
    EXPECT_EQ(device.polygons[1].count, 4);
    for (const ZVertex& w : device.polygons[1].vertices)
        EXPECT_GE(w.sx, 0.0f);
}

TEST_F(ViewTest, DrawLine3DClipsAndDrawsAnOpenStrip) {
    const float p0[3] = {0, 0, -100}, p1[3] = {0, 0, 100};
    // The line crosses the near plane, so its first end is replaced by a point at z = 6.4 and the
    // order of the ends is kept. The strip kind is added to the caller's flags.
    view->DrawLine3D(p0, 0xFF0000FF, p1, 0xFFFF0000, ZDraw::NoDepthWrite);
    ASSERT_EQ(device.polygons.size(), 1u);
    const auto& line = device.polygons[0];
    EXPECT_EQ(line.count, 2);
    EXPECT_EQ(line.drawFlags, ZDraw::NoDepthWrite | ZDraw::Kind(ZDraw::KindStrip));
    EXPECT_FLOAT_EQ(line.vertices[0].z, 6.4f);
    EXPECT_EQ(line.vertices[0].sz, 0.0f);
    EXPECT_FLOAT_EQ(line.vertices[1].z, 100.0f);

    const float q0[3] = {0, 0, -100}, q1[3] = {0, 0, -50};
    view->DrawLine3D(q0, 0, q1, 0, 0);
    EXPECT_EQ(device.polygons.size(), 1u) << "entirely behind the camera";
}

TEST_F(ViewTest, DrawIndexedKeepsWholeTrianglesAndAppendsClippedVertices) {
    ZVertex v[5] = {At(0, 0, 100), At(50, 0, 100), At(0, -50, 100), At(400, 0, 100),
                    At(50, -50, 100)};
    // Three triangles: one inside, one crossing the right side through vertex 3, and one naming
    // index 9 in an array of five.
    const uint16_t indices[] = {0, 1, 2, 1, 3, 4, 0, 0, 9};
    view->DrawIndexed(v, 5, indices, 9, ZClip::KeepBackFaces, 77);
    ASSERT_EQ(device.indexed.size(), 1u);
    const auto& d = device.indexed[0];
    EXPECT_EQ(d.drawFlags, 77u);
    // Stops the test before the reads below could run past a shorter list.
    ASSERT_GE(d.indices.size(), 6u);
    EXPECT_EQ(d.indices[0], 0);
    EXPECT_EQ(d.indices[1], 1);
    EXPECT_EQ(d.indices[2], 2);
    // The second triangle loses vertex 3 past the right edge: a quad, two fan triangles, two
    // new vertices after the five inputs. The third triangle points outside the array.
    EXPECT_EQ(d.indices.size(), 9u);
    // Vertex 3 stays in the array, so the indices of the inputs do not shift; it is only no longer
    // referred to.
    EXPECT_EQ(d.vertices.size(), 7u);
    for (uint16_t index : d.indices) {
        ASSERT_LT(index, d.vertices.size());
        EXPECT_NE(index, 3);
        EXPECT_LE(d.vertices[index].sx, 640.0f);
    }
}

TEST_F(ViewTest, BeginFrameClearsAsAsked) {
    view->BeginFrame(-2);
    EXPECT_TRUE(device.frames.empty());
    view->BeginFrame(-1);
    // A colour gives flags 3, while -1 gives flags 2 with colour 0 and a depth of 1.
    view->BeginFrame(0x112233);
    ASSERT_EQ(device.frames.size(), 2u);
    EXPECT_EQ(device.frames[0].colour, 0u);
    EXPECT_EQ(device.frames[0].flags, 2u);
    EXPECT_EQ(device.frames[0].depth, 1.0f);
    EXPECT_EQ(device.frames[1].colour, 0x112233u);
    EXPECT_EQ(device.frames[1].flags, 3u);
    view->EndFrame();
    view->Flush();
    EXPECT_EQ(device.endFrames, 1);
    // A single command shows that Flush sent it and that beginning and ending frames sent none.
    ASSERT_EQ(device.commands.size(), 1u);
    EXPECT_EQ(device.commands[0], ZVideoCommand::Flush);
}

TEST_F(ViewTest, UnprojectInvertsTheCentre) {
    float out[3];
    view->Unproject(320, 240, 50, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 50.0f);
    // The third argument is the depth along the view. 320 to the right of the centre at depth 50
    // gives 320 * t / 320 * 50, about 49.9.
    view->Unproject(640, 240, 50, out);
    EXPECT_NEAR(out[0], TableTan45() * 50.0f, 1e-3);
}

class OrthoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One more than the last coordinate: with 641 by 481 the centre falls on (320, 240) and
        // the right edge on 640.
        device.width = 641;
        device.height = 481;
        scene.video = &device;
        view.reset(static_cast<ZOrthoView*>(scene.CreateView("ortho")));
        view->SetScale(0.5f);
        view->BeginFrame(0x10);
    }
    // ComputeOutcode is not called here, and the projected values are checked only after Clip has
    // run on the vertices.
    ZVertex At(float x, float y, float z) {
        ZVertex v{};
        const float p[3] = {x, y, z};
        view->TransformPoint(p, v);
        return v;
    }
    FakeVideoDevice device;
    ZRenderer scene;
    std::unique_ptr<ZOrthoView> view;
};

TEST_F(OrthoTest, ProjectsAndClipsInTheBox) {
    ASSERT_EQ(device.frames.size(), 1u);
    EXPECT_EQ(device.frames[0].flags, 3u);
    EXPECT_EQ(device.frames[0].colour, 0x10u);
    // The field holds 1, not the 0.5 given to SetScale. At this scale one world unit is 320
    // across, so x = 0.5 lands at 480.
    EXPECT_FLOAT_EQ(view->scale, 1.0f);

    ZVertex a = At(0.5f, 0.25f, 10), b = At(0.75f, 0.25f, 10), c = At(0.5f, -0.25f, 10);
    ZVertex* tri[4] = {&a, &b, &c, nullptr};
    ZVertex** same = view->Clip(tri, ZClip::KeepBackFaces, 3);
    ASSERT_EQ(same, tri);
    EXPECT_FLOAT_EQ(a.sx, 320.0f + 160.0f);
    EXPECT_FLOAT_EQ(a.sy, 240.0f - 80.0f);
    // Depth is linear here, with no division by z: 3.6 / 1593.6 is about 0.0023.
    EXPECT_NEAR(a.sz, (10.0f - 6.4f) / (1600.0f - 6.4f), 1e-6);

    // Past the right side (x > cx) a vertex is cut at exactly sx = 640.
    ZVertex d = At(0.5f, 0.0f, 10), e = At(1.5f, 0.0f, 10), f = At(0.5f, 0.5f, 10);
    ZVertex* crossing[4] = {&d, &e, &f, nullptr};
    ZVertex** clipped = view->Clip(crossing, ZClip::KeepBackFaces, 3);
    ASSERT_NE(clipped, nullptr);
    // x = 1.5 would land at 800, so e is replaced by two vertices on the edge and the triangle
    // becomes a quad.
    int n = 0, onEdge = 0;
    for (; clipped[n]; ++n)
        if (std::fabs(clipped[n]->sx - 640.0f) < 1e-3f)
            ++onEdge;
    EXPECT_EQ(n, 4);
    EXPECT_EQ(onEdge, 2);

    // Behind the box's near side (camera z < 0) everything goes.
    ZVertex g = At(0, 0, -1), h = At(0.1f, 0, -1), i = At(0, 0.1f, -1);
    ZVertex* behind[4] = {&g, &h, &i, nullptr};
    EXPECT_EQ(view->Clip(behind, ZClip::KeepBackFaces, 3), nullptr);
}

} // namespace
