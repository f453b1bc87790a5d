// Point traces through the node tree and the collision hulls.
#include "map/ZWorldTracer.h"

#include "map/ZMapMath.h"
#include "map/ZWorldMap.h"

namespace {

constexpr int32_t kClipSolid = -2;

using ZMapMath::Dot;

} // namespace

int32_t ZWorldTracer::LeafOfPoint(int32_t root, const float* p) const {
    const std::vector<ZMapNode>& nodes = map.Nodes();
    const std::vector<ZMapPlane>& planes = map.Planes();
    int32_t node = root;
    while (node >= 0) {
        const ZMapNode& n = nodes[size_t(node)];
        const ZMapPlane& plane = planes[size_t(n.plane)];
        node = n.children[Dot(plane.normal, p) + plane.dist > 0 ? 0 : 1];
    }
    return ~node;
}

int32_t ZWorldTracer::GetLeaf(const float* point) const {
    if (map.Nodes().empty())
        return -1;
    int32_t leaf = LeafOfPoint(map.RootNode(), point);
    return leaf == 0 ? -1 : leaf; // leaf 0 is the solid outside
}

// The point trace over [t0, t1] of start + t x displacement, shared by the node tree and the
// clip hulls: they differ only in their node records and in which leaf value is solid.
template <typename Node, typename IsSolid>
float TracePoint(const std::vector<Node>& tree, const std::vector<ZMapPlane>& planes,
                 IsSolid isSolid, int32_t& hitNode, int32_t node, const float* start,
                 const float* displacement, float t0, float t1) {
    if (node < 0)
        return isSolid(node) ? t0 : t1;
    const Node& n = tree[size_t(node)];
    const ZMapPlane& plane = planes[size_t(n.plane)];
    const float d = Dot(plane.normal, start) + plane.dist;
    const float e = Dot(plane.normal, displacement);
    const int32_t nearChild = n.children[d > 0 ? 0 : 1];
    const int32_t farChild = n.children[d > 0 ? 1 : 0];
    auto trace = [&](int32_t child, float from, float to) {
        return TracePoint(tree, planes, isSolid, hitNode, child, start, displacement, from, to);
    };
    if (e != 0) {
        const float t = d / -e;
        if (t >= 0 && t <= t1) {
            if (t < t0)
                return trace(farChild, t0, t1);
            // The far side is looked at only when the near side is free up to the plane.
            const float nearResult = trace(nearChild, t0, t);
            if (nearResult < t)
                return nearResult;
            const float farResult = trace(farChild, t, t1);
            if (farResult == t)
                hitNode = node;
            return farResult;
        }
    }
    return trace(nearChild, t0, t1);
}

float ZWorldTracer::TraceNodes(int32_t node, const float* start, const float* displacement,
                               float t0, float t1) {
    // Leaf 0 is the solid outside.
    return TracePoint(
        map.Nodes(), map.Planes(), [](int32_t leaf) { return ~leaf == 0; }, hitNode, node, start,
        displacement, t0, t1);
}

float ZWorldTracer::TraceClip(int32_t node, const float* start, const float* displacement, float t0,
                              float t1) {
    return TracePoint(
        map.ClipNodes(), map.Planes(), [](int32_t contents) { return contents == kClipSolid; },
        hitNode, node, start, displacement, t0, t1);
}

float ZWorldTracer::TraceRay(const float* start, const float* displacement) {
    if (map.Nodes().empty())
        return 1.0f;
    hitNode = -1;
    return TraceNodes(map.RootNode(), start, displacement, 0.0f, 1.0f);
}

float ZWorldTracer::TraceHull(const float* start, const float* displacement, int32_t hull,
                              float* outPlane) {
    const std::vector<ZMapNode>& nodes = map.Nodes();
    if (nodes.empty())
        return 1.0f;
    hitNode = -1;
    float fraction;
    int32_t planeIndex = -1;
    if (hull < 0 || hull > 2) {
        fraction = TraceNodes(map.RootNode(), start, displacement, 0.0f, 1.0f);
        if (hitNode >= 0)
            planeIndex = nodes[size_t(hitNode)].plane;
    } else {
        int32_t root = map.HullRoot(hull);
        if (root < 0)
            return 1.0f; // a hull the map does not have is empty
        fraction = TraceClip(root, start, displacement, 0.0f, 1.0f);
        if (hitNode >= 0)
            planeIndex = map.ClipNodes()[size_t(hitNode)].plane;
    }
    if (outPlane && fraction > 0.0f && fraction < 1.0f && planeIndex >= 0) {
        const ZMapPlane& p = map.Planes()[size_t(planeIndex)];
        outPlane[0] = p.normal[0];
        outPlane[1] = p.normal[1];
        outPlane[2] = p.normal[2];
        outPlane[3] = p.dist;
    }
    return fraction;
}

bool ZWorldTracer::IsClear(const float* from, const float* to) {
    float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    return TraceRay(from, d) == 1.0f;
}
