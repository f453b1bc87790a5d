// Posing the skeleton, lighting, the per-bone switches and drawing through a view.
#include <cmath>
#include <cstring>

#include "devices/ZVideoDevice.h"
#include "foundation/ZMath.h"
#include "foundation/ZText.h"
#include "model/ZFrameOps.h"
#include "model/ZModel.h"
#include "model/ZPose.h"
#include "render/ZView.h"

namespace {

constexpr float Unset = 666.0f;
constexpr float FlatAxis = 0.00001f;

// "Recursive", in any letter case, stands for every bone of the model, not for one branch of the
// skeleton; a null name never matches.
bool IsRecursive(const char* name) {
    return name && ZEqualsNoCase(name, "Recursive");
}

uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) {
    return (rgb & 0xFFFFFF) | (alpha << 24);
}

// The product is rounded down and held to 0..255: bone opacity 201 on a mesh of opacity 0.5 gives
// 100.5, so 100.
uint32_t MeshAlpha(const ZBone& b, const ZMesh& m) {
    const float a = std::floor(float(b.opacity) * m.opacity);
    return a <= 0 ? 0u : a >= 255 ? 255u : uint32_t(a);
}

} // namespace

// Fills the local frames only; world frames stay old until UpdateFrames. A null pose changes no
// local frame, so a turn set by RotateBone survives, while a pose overwrites it.
void ZModel::SetTransform(const ZPose* pose, const float* rootFrame) {
    if (rootFrame)
        std::memcpy(rootTransform, rootFrame, sizeof rootTransform);
    if (!pose)
        return;
    for (auto& b : bones) {
        const ZPoseEntry* e = pose->Find(b->index, b->name.c_str());
        // A bone the pose leaves out returns to its rest frame; otherwise it would keep the
        // position of an earlier pose.
        if (!e) {
            std::memcpy(b->local, b->rest, sizeof b->rest);
            continue;
        }
        FrameFromQuaternion(b->local, (e->channels & ZPose::Rotation) ? e->q : b->restRotation);
        // The quaternion gives rotation alone, so the rest scale is put back here. r / 3 is the
        // row: entries 3 to 5 take restScale[1].
        for (int r = 0; r < 9; ++r)
            b->local[r] *= b->restScale[r / 3];
        std::memcpy(b->local + 9, (e->channels & ZPose::Translation) ? e->t : b->restTranslation,
                    3 * sizeof(float));
    }
}

// Without a view only the world frames are rebuilt; the camera frames and inView keep the values
// of the last call that had one.
void ZModel::UpdateFrames(const ZView* view) {
    const float* screen = view ? &view->screen[0][0] : nullptr;
    // Parents come before their children in index order.
    for (auto& b : bones) {
        FrameMultiply(b->world, b->local, b->parent ? b->parent->world : rootTransform);
        if (!view)
            continue;
        FrameMultiply(b->camera, b->world, screen);
        b->inView = 1;
        // A radius of 0 skips the test and leaves the bone in view. Otherwise one plane is enough
        // to cull: with radius 3, a centre at distance 5 is out and one at distance 2 stays.
        if (b->boxRadius != 0) {
            float c[3];
            ZCarryPoint(b->world, b->boxCentre, c);
            for (const ZPlane& p : view->planes)
                if (p.Distance(c) > b->boxRadius) {
                    b->inView = 0;
                    break;
                }
        }
    }
}

// Reads the world frames, so UpdateFrames must come first. Each bone gets at most one light,
// looked up at its box centre. A glowing bone, or a null world, takes the bone's own colour; a
// bone for which no light is found turns black.
void ZModel::Light(ZLightQuery* world) {
    for (auto& b : bones) {
        const ZModelLight* light = nullptr;
        float centre[3];
        ZCarryPoint(b->world, b->boxCentre, centre);
        if (world && !b->glow)
            light = world->LightAt(centre);
        float d[3] = {0, 0, 0};
        if (light) {
            const float toLight[3] = {light->position[0] - centre[0],
                                      light->position[1] - centre[1],
                                      light->position[2] - centre[2]};
            // Into the bone's space: the inverse of the world frame's 3 x 3.
            float inverse[12];
            ZInvertFrame(b->world, inverse);
            ZCarryVector(inverse, toLight, d);
            NormalizeVector(d);
        }
        for (auto& m : b->meshes) {
            const uint32_t alpha = MeshAlpha(*b, *m);
            const ZMeshShape& s = *m->shape;
            for (int32_t v = 0; v < s.vertexCount; ++v) {
                uint32_t rgb;
                if (!world || b->glow) {
                    rgb = b->colour;
                } else if (!light) {
                    rgb = 0;
                } else if (light->shadow == light->lit) {
                    rgb = light->lit;
                } else {
                    // The normals of all vertices, even those moved by other bones, are stored in
                    // the mesh's bone space, so one direction d serves the whole bone.
                    const float* n = &s.normals[size_t(v) * 3];
                    const float k = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
                    if (!(k > 0)) {
                        rgb = light->shadow;
                    } else {
                        // j is the share of the lit colour in 256ths, capped at 255. With k = 0.5
                        // it is 128, and a channel of shadow 64 and lit 192 becomes (64 * 128 +
                        // 192 * 128) / 256 = 128.
                        const uint32_t j = k * 256 >= 255 ? 255u : uint32_t(k * 256);
                        rgb = 0;
                        for (int c = 0; c < 24; c += 8) {
                            const uint32_t sh = (light->shadow >> c) & 255;
                            const uint32_t li = (light->lit >> c) & 255;
                            rgb |= ((sh * (256 - j) + li * j) / 256) << c;
                        }
                    }
                }
                m->colours[size_t(v)] = WithAlpha(rgb, alpha);
            }
        }
    }
}

void ZModel::Render(ZView* view, int32_t update) {
    if (!view)
        return;
    // With update at 0 the camera frames and inView are used as they stand, so they must already
    // come from this view.
    if (update)
        UpdateFrames(view);
    const float* screen = &view->screen[0][0];
    for (auto& b : bones) {
        if (!b->inView || b->hidden)
            continue;
        for (auto& m : b->meshes) {
            const ZMeshShape& s = *m->shape;
            if (s.indices.empty())
                continue;
            if (scratch.size() < size_t(s.vertexCount))
                scratch.resize(size_t(s.vertexCount));
            float r[9] = {};
            // Kinds above 0 build texture coordinates from camera-space normals. The translation
            // is left at zero because normals are directions; only the 3 x 3 part is kept in r.
            if (m->kind > 0) {
                float cam[12];
                const float rot[12] = {view->worldToCamera[0][0],
                                       view->worldToCamera[0][1],
                                       view->worldToCamera[0][2],
                                       view->worldToCamera[1][0],
                                       view->worldToCamera[1][1],
                                       view->worldToCamera[1][2],
                                       view->worldToCamera[2][0],
                                       view->worldToCamera[2][1],
                                       view->worldToCamera[2][2],
                                       0,
                                       0,
                                       0};
                FrameMultiply(cam, b->world, rot);
                std::memcpy(r, cam, sizeof r);
            }
            // Runs on from vertex to vertex and is not reset: blended vertices come first and
            // their influences lie in the same order, so each range begins where the last one
            // ended.
            int32_t inf = 0;
            for (int32_t v = 0; v < s.vertexCount; ++v) {
                ZVertex& out = scratch[size_t(v)];
                const float* p = &s.positions[size_t(v) * 3];
                float cam[3];
                if (v < s.blendedCount) {
                    float world[3] = {0, 0, 0};
                    const int32_t end = s.influenceStart[size_t(v) + 1];
                    for (; inf < end; ++inf) {
                        const ZInfluence& in = s.influences[size_t(inf)];
                        float q[3];
                        ZCarryPoint(bones[size_t(in.bone)]->world, in.position, q);
                        for (int k = 0; k < 3; ++k)
                            world[k] += in.weight * q[k];
                    }
                    ZCarryPoint(screen, world, cam);
                } else if (v < s.otherBoneCount) {
                    // UpdateFrames fills the camera frame even for bones that are hidden or out of
                    // view, so they can still move vertices of a visible mesh.
                    ZCarryPoint(bones[size_t(s.vertexBones[size_t(v)])]->camera, p, cam);
                } else {
                    ZCarryPoint(b->camera, p, cam);
                }
                out.x = cam[0], out.y = cam[1], out.z = cam[2];
                out.colour =
                    v < s.otherBoneCount ? *m->colourSource[size_t(v)] : m->colours[size_t(v)];
                out.reserved = 0;
                out.lu = out.lv = 0;
                // Only kind 0 reads the mesh's own uv, the copy that PlayFaceAnim shifts; the
                // other kinds do not follow those shifts.
                if (m->kind == 0) {
                    out.u = m->uv[size_t(v) * 2];
                    out.v = m->uv[size_t(v) * 2 + 1];
                } else {
                    const float* n = &s.normals[size_t(v) * 3];
                    const float nx = n[0] * r[0] + n[1] * r[3] + n[2] * r[6];
                    const float ny = n[0] * r[1] + n[1] * r[4] + n[2] * r[7];
                    if (m->kind == 1) {
                        out.u = 0.5f + 0.5f * nx;
                        out.v = 0.5f - 0.5f * ny;
                    } else {
                        // Half of the result comes from the normal and half from the loaded
                        // coordinates: nx = 0 with a loaded u of 0.5 gives 0.25 + 0.25 = 0.5.
                        out.u = 0.25f + 0.25f * nx + 0.5f * s.loadedUV[size_t(v) * 2];
                        out.v = 0.25f - 0.25f * ny + 0.5f * s.loadedUV[size_t(v) * 2 + 1];
                    }
                }
                view->ComputeOutcode(out);
            }
            view->DrawIndexed(scratch.data(), s.vertexCount, s.indices.data(),
                              int32_t(s.indices.size()), 0, m->drawFlags);
        }
    }
}

// Also sets hidden, so an alpha above 0 shows a bone that HideBone had hidden. The new alpha is
// written into the existing colours, which keeps their lighting without another call to Light.
void ZModel::SetOpacityOne(ZBone* b, int32_t alpha) {
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    b->opacity = uint8_t(alpha);
    b->hidden = alpha == 0;
    for (auto& m : b->meshes) {
        // A mesh whose own opacity is below 1 does not reach 255 even on a fully opaque bone, and
        // so stays deferred.
        const uint32_t a = MeshAlpha(*b, *m);
        // Meshes whose mark defers them stay deferred.
        if (a == 255 && !(m->textureFlags & ZDraw::Deferred))
            m->drawFlags &= ~ZDraw::Deferred;
        else
            m->drawFlags |= ZDraw::Deferred;
        for (uint32_t& c : m->colours)
            c = WithAlpha(c, a);
    }
}

void ZModel::SetOpacity(const char* name, int32_t alpha) {
    if (IsRecursive(name)) {
        SetOpacityAll(alpha);
        return;
    }
    if (ZBone* b = FindBone(name))
        SetOpacityOne(b, alpha);
}

void ZModel::SetOpacityAll(int32_t alpha) {
    for (auto& b : bones)
        SetOpacityOne(b.get(), alpha);
}

void ZModel::ShowBone(const char* name) {
    if (ZBone* b = FindBone(name))
        b->hidden = 0;
}

// Only this bone's meshes disappear. Render tests each bone's own flag, so child bones are still
// drawn, and UpdateFrames still moves them.
void ZModel::HideBone(const char* name) {
    if (ZBone* b = FindBone(name))
        b->hidden = 1;
}

void ZModel::SetGlow(const char* name, uint8_t on) {
    if (IsRecursive(name)) {
        for (auto& b : bones)
            b->glow = on;
    } else if (ZBone* b = FindBone(name)) {
        b->glow = on;
    }
}

void ZModel::ToggleGlow(const char* name) {
    if (ZBone* b = FindBone(name))
        b->glow = !b->glow;
}

// The top byte is dropped because alpha comes from the opacities. The colour shows after the next
// Light call, and there only on glowing bones or with a null world.
void ZModel::SetBoneColour(const char* name, uint32_t colour) {
    if (IsRecursive(name)) {
        for (auto& b : bones)
            b->colour = colour & 0xFFFFFF;
    } else if (ZBone* b = FindBone(name)) {
        b->colour = colour & 0xFFFFFF;
    }
}

// Starts from the rest frame rather than the current local one, so repeated calls replace each
// other and do not add up. UpdateFrames has to run before the turn shows.
void ZModel::RotateBone(const char* name, float angle, int32_t axis, const float* pivot) {
    ZBone* b = FindBone(name);
    if (!b || axis < 0 || axis > 2)
        return;
    float rot[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // The pivot is taken to the origin before the turn and brought back after it. It is given in
    // the bone's own space, since rot is applied ahead of the rest frame.
    if (pivot)
        rot[9] = -pivot[0], rot[10] = -pivot[1], rot[11] = -pivot[2];
    RotateFrame(rot, angle, uint8_t(axis));
    if (pivot)
        rot[9] += pivot[0], rot[10] += pivot[1], rot[11] += pivot[2];
    FrameMultiply(b->local, rot, b->rest);
}

void ZModel::PlayFaceAnim(const char* name) {
    // Coordinates move by the difference from the current offset, so playing the same animation
    // twice changes nothing. Going from offset 0.25 to 0.5 takes a u of 0.3 to 0.55.
    auto shift = [](ZMesh& m, int32_t handle, const float* offset) {
        m.texture = handle;
        m.drawFlags = (m.drawFlags & ~ZDraw::TextureMask) | (uint32_t(handle) & ZDraw::TextureMask);
        const float du = offset[0] - m.offset[0], dv = offset[1] - m.offset[1];
        m.offset[0] = offset[0];
        m.offset[1] = offset[1];
        if (du != 0 || dv != 0)
            for (size_t i = 0; i + 1 < m.uv.size(); i += 2)
                m.uv[i] += du, m.uv[i + 1] += dv;
    };
    if (name) {
        ZFaceAnim* f = FindFaceAnim(name);
        if (!f)
            return;
        for (ZMesh* m : f->meshes)
            shift(*m, f->texture, f->offset);
        return;
    }
    // A null name restores the loaded texture and offset, but only on the meshes listed by the
    // default animation.
    if (ZFaceAnim* f = FindFaceAnim(DefaultFaceAnim))
        for (ZMesh* m : f->meshes)
            shift(*m, m->loadedTexture, m->loadedOffset);
}

// Measures the world frames as last updated, hidden bones included. A model without vertices
// leaves the box inverted, with lows of 666 and highs of -666.
void ZModel::GetBounds(float box[6]) const {
    for (int k = 0; k < 3; ++k) {
        box[k] = Unset;
        box[3 + k] = -Unset;
    }
    for (auto& b : bones) {
        for (auto& m : b->meshes) {
            const ZMeshShape& s = *m->shape;
            for (int32_t v = 0; v < s.vertexCount; ++v) {
                // A blended vertex is placed by its first bone alone, so for such vertices the box
                // is only approximate once the bones leave their rest pose.
                const float* frame = v < s.otherBoneCount
                                         ? bones[size_t(s.vertexBones[size_t(v)])]->world
                                         : b->world;
                float p[3];
                ZCarryPoint(frame, &s.positions[size_t(v) * 3], p);
                for (int k = 0; k < 3; ++k) {
                    box[k] = std::fmin(box[k], p[k]);
                    box[3 + k] = std::fmax(box[3 + k], p[k]);
                }
            }
        }
        for (int k = 0; k < 3; ++k)
            if (box[k] == box[3 + k])
                box[3 + k] = box[k] + FlatAxis;
    }
}
