// Point traces through the node tree and the collision hulls, and path finding over the
// waypoint graph.
#include <algorithm>
#include <cmath>

#include "map/ZWorldMap.h"

namespace {

// The two trees code their ends differently: -1 is empty space in a clip hull, but in the node
// tree it is ~0, the solid leaf 0.
constexpr int32_t kClipSolid = -2;

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Distance(const float* a, const float* b) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(Dot(d, d));
}

} // namespace

// Walks down from root, taking the front child when the point is strictly in front of the plane
// and the back child otherwise, so a point on a plane counts as behind it. The negative child that
// ends the walk is the complement of the leaf: -5 gives leaf 4.
int32_t ZWorldMap::LeafOfPoint(int32_t root, const float* p) const {
    int32_t node = root;
    while (node >= 0) {
        const ZMapNode& n = nodes[size_t(node)];
        const ZMapPlane& plane = planes[size_t(n.plane)];
        node = n.children[Dot(plane.normal, p) + plane.dist > 0 ? 0 : 1];
    }
    return ~node;
}

// Gives -1 both for a map without nodes and for a point in solid space, so callers need a single
// test before using the result as an index.
int32_t ZWorldMap::GetLeaf(const float* point) const {
    if (nodes.empty())
        return -1;
    int32_t leaf = LeafOfPoint(roots[0], point);
    return leaf == 0 ? -1 : leaf; // leaf 0 is the solid outside
}

// Follows the part t0..t1 of the ray through the subtree and returns the fraction where it first
// meets solid, or t1 if it does not. Fractions refer to the whole displacement at every depth, so
// start and displacement are passed on unchanged. A solid leaf answers t0, the point where the ray
// enters it.
float ZWorldMap::TraceNodes(int32_t node, const float* start, const float* displacement, float t0,
                            float t1) {
    if (node < 0)
        return ~node == 0 ? t0 : t1;
    const ZMapNode& n = nodes[size_t(node)];
    const ZMapPlane& plane = planes[size_t(n.plane)];
    float d = Dot(plane.normal, start) + plane.dist;
    float e = Dot(plane.normal, displacement);
    int32_t nearChild = n.children[d > 0 ? 0 : 1];
    int32_t farChild = n.children[d > 0 ? 1 : 0];
    if (e != 0) {
        // Fraction at which the ray crosses the plane. From 10 units in front, with a displacement
        // of -40 along the normal, it is 10 / 40 = 0.25.
        float t = d / -e;
        if (t >= 0 && t <= t1) {
            // A crossing inside the part splits it, near side first so that the earliest hit wins.
            // A crossing before t0 means this part lies wholly on the far side; one beyond t1,
            // behind the start or absent leaves it on the near side.
            if (t >= t0) {
                float nearResult = TraceNodes(nearChild, start, displacement, t0, t);
                if (nearResult < t)
                    return nearResult;
                float farResult = TraceNodes(farChild, start, displacement, t, t1);
                // The far side is solid right from the crossing, so this node's plane is the
                // surface hit. A ray ending exactly on a plane can set hitNode as well, with
                // fraction 1, so callers must look at the fraction too.
                if (farResult == t)
                    hitNode = node;
                return farResult;
            }
            return TraceNodes(farChild, start, displacement, t0, t1);
        }
    }
    return TraceNodes(nearChild, start, displacement, t0, t1);
}

// The same walk as TraceNodes over the clip nodes; a change to the splitting rules belongs in
// both. Here hitNode is an index into clipNodes, not nodes.
float ZWorldMap::TraceClip(int32_t node, const float* start, const float* displacement, float t0,
                           float t1) {
    if (node < 0)
        return node == kClipSolid ? t0 : t1;
    const ZMapClipNode& n = clipNodes[size_t(node)];
    const ZMapPlane& plane = planes[size_t(n.plane)];
    float d = Dot(plane.normal, start) + plane.dist;
    float e = Dot(plane.normal, displacement);
    int32_t nearChild = n.children[d > 0 ? 0 : 1];
    int32_t farChild = n.children[d > 0 ? 1 : 0];
    if (e != 0) {
        float t = d / -e;
        if (t >= 0 && t <= t1) {
            if (t >= t0) {
                float nearResult = TraceClip(nearChild, start, displacement, t0, t);
                if (nearResult < t)
                    return nearResult;
                float farResult = TraceClip(farChild, start, displacement, t, t1);
                if (farResult == t)
                    hitNode = node;
                return farResult;
            }
            return TraceClip(farChild, start, displacement, t0, t1);
        }
    }
    return TraceClip(nearChild, start, displacement, t0, t1);
}

float ZWorldMap::TraceRay(const float* start, const float* displacement) {
    if (nodes.empty())
        return 1.0f;
    // Reset because the recursion sets it only on a hit, and a node from an earlier trace would
    // otherwise remain.
    hitNode = -1;
    return TraceNodes(roots[0], start, displacement, 0.0f, 1.0f);
}

// Hulls 0 to 2 use the clip tree at roots[1 + hull], so hull 1 starts at roots[2]; any other
// number traces the node tree. outPlane may be null.
float ZWorldMap::TraceHull(const float* start, const float* displacement, int32_t hull,
                           float* outPlane) {
    if (nodes.empty())
        return 1.0f;
    hitNode = -1;
    float fraction;
    int32_t planeIndex = -1;
    if (hull < 0 || hull > 2) {
        fraction = TraceNodes(roots[0], start, displacement, 0.0f, 1.0f);
        if (hitNode >= 0)
            planeIndex = nodes[size_t(hitNode)].plane;
    } else {
        int32_t root = roots[1 + hull];
        if (root < 0)
            return 1.0f; // a hull the map does not have is empty
        fraction = TraceClip(root, start, displacement, 0.0f, 1.0f);
        if (hitNode >= 0)
            planeIndex = clipNodes[size_t(hitNode)].plane;
    }
    // The plane is written only for a hit strictly between start and end; otherwise outPlane keeps
    // what it held. It is copied as stored, so its normal does not necessarily face the start.
    if (outPlane && fraction > 0.0f && fraction < 1.0f && planeIndex >= 0) {
        const ZMapPlane& p = planes[size_t(planeIndex)];
        outPlane[0] = p.normal[0];
        outPlane[1] = p.normal[1];
        outPlane[2] = p.normal[2];
        outPlane[3] = p.dist;
    }
    return fraction;
}

// Exactly 1.0 comes back when nothing solid is met, as the limit is handed down unchanged.
bool ZWorldMap::IsClear(const float* from, const float* to) {
    float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    return TraceRay(from, d) == 1.0f;
}

// Fills bits with one bit for each leaf, bit k for leaf k. An index outside the leaves gives an
// empty set, and bit 0, the solid leaf, is never set.
void ZWorldMap::DecodeVisibility(int32_t leaf, std::vector<uint8_t>& bits) const {
    const size_t leafCount = leaves.size();
    bits.assign((leafCount + 7) / 8, 0);
    if (leaf < 0 || size_t(leaf) >= leafCount)
        return;
    int32_t offset = leaves[size_t(leaf)].visOffset;
    if (offset < 0) {
        // No visibility data: everything may be seen.
        for (size_t k = 1; k < leafCount; ++k)
            bits[k / 8] |= uint8_t(1u << (k % 8));
        return;
    }
    // The row's first bit is leaf 1; a zero byte is followed by a count of 8-leaf groups to
    // skip. Decoding stops at the end of the row and at the end of the data. The row covers
    // leaves 1 to count - 1, its last byte partly: without that byte a map of fewer than nine
    // leaves would see nothing.
    const size_t rowBytes = (leafCount + 6) / 8;
    // at counts bytes read from the data, done the groups of eight leaves covered. They drift
    // apart at zero runs: the bytes 0, 3 move at by 2 and done by 3, skipping 24 leaves.
    size_t at = size_t(offset);
    size_t done = 0;
    while (done < rowBytes && at < visibility.size()) {
        uint8_t b = visibility[at++];
        if (b == 0) {
            if (at >= visibility.size())
                break;
            done += visibility[at++];
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            // Row bit 0 is leaf 1, hence the + 1: bit 2 of the second byte is leaf 8 + 2 + 1 = 11.
            // The test against leafCount drops the padding bits of the last byte.
            size_t target = done * 8 + size_t(k) + 1;
            if ((b & (1u << k)) && target < leafCount)
                bits[target / 8] |= uint8_t(1u << (target % 8));
        }
        ++done;
    }
}

// Fills points with x, y, z triples leading to the target, without the start itself. An unblocked
// line gives just the target. Otherwise the waypoint graph is searched backwards, from the target
// to the start, so that following the parents yields the points in walking order.
bool ZWorldMap::FindPath(const float* from, const float* to, std::vector<float>& points) {
    points.clear();
    if (IsClear(from, to)) {
        points.insert(points.end(), to, to + 3);
        return true;
    }
    const int32_t startLeaf = GetLeaf(from);
    const int32_t endLeaf = GetLeaf(to);
    if (startLeaf < 0 || endLeaf < 0 || waypoints.empty() || leafWaypoints.empty())
        return false;
    const int32_t n = int32_t(waypoints.size());
    const int32_t goal = n; // the extra entry stands for the start point
    std::vector<float> cost(size_t(n) + 1, 0.0f);
    std::vector<int32_t> parent(size_t(n) + 1, -1);
    std::vector<int32_t> open;
    std::vector<uint8_t> taken(size_t(n) + 1, 0);

    // Offers b a cost through a; a = -1 stands for the target, where the search begins. A cost of
    // 0 means not reached yet, so only the first offer adds b to the open list, and later cheaper
    // ones just update it.
    auto relax = [&](int32_t a, int32_t b, float c) {
        float total = a < 0 ? c : c + cost[size_t(a)];
        if (cost[size_t(b)] != 0.0f && cost[size_t(b)] <= total)
            return;
        bool first = cost[size_t(b)] == 0.0f;
        cost[size_t(b)] = total;
        parent[size_t(b)] = a;
        if (first)
            open.push_back(b);
    };

    // Waypoints from the start leaf's slots that the start can see. The search has to arrive at
    // one of them to connect to the start.
    std::vector<int32_t> candidates;
    for (int32_t k = 0; k < LeafWaypointSlots; ++k) {
        int16_t w = leafWaypoints[size_t(startLeaf) * LeafWaypointSlots + size_t(k)];
        if (w >= 0 && w < n && IsClear(from, waypoints[size_t(w)].position))
            candidates.push_back(w);
    }
    // Once a candidate is reached, it is linked to the start and leaves the list. With 100 from
    // the target to a waypoint, a link of 50 to the candidate and 30 on to the start, the goal
    // costs 180.
    auto takeCandidate = [&](int32_t w) {
        auto it = std::find(candidates.begin(), candidates.end(), w);
        if (it == candidates.end())
            return;
        relax(w, goal, Distance(waypoints[size_t(w)].position, from));
        candidates.erase(it);
    };
    for (int32_t k = 0; k < LeafWaypointSlots; ++k) {
        int16_t w = leafWaypoints[size_t(endLeaf) * LeafWaypointSlots + size_t(k)];
        if (w < 0 || w >= n || !IsClear(to, waypoints[size_t(w)].position))
            continue;
        relax(-1, w, Distance(to, waypoints[size_t(w)].position));
        takeCandidate(w);
    }
    // Expands the cheapest open waypoint each time. The search ends when every candidate has been
    // reached, nothing is left to expand, or the start entry itself is the cheapest.
    while (!candidates.empty()) {
        int32_t best = -1;
        size_t bestAt = 0;
        for (size_t i = 0; i < open.size(); ++i) {
            int32_t w = open[i];
            if (taken[size_t(w)])
                continue;
            if (best < 0 || cost[size_t(w)] < cost[size_t(best)]) {
                best = w;
                bestAt = i;
            }
        }
        if (best < 0 || best == goal)
            break;
        (void)bestAt;
        taken[size_t(best)] = 1;
        const Waypoint& wp = waypoints[size_t(best)];
        for (int32_t l = 0; l < wp.linkCount; ++l) {
            const WaypointLink& link = waypointLinks[size_t(wp.firstLink + l)];
            if (link.target < 0 || link.target >= n)
                continue;
            relax(best, link.target, link.cost);
            takeCandidate(link.target);
        }
    }
    // Still 0 when no candidate was reached, which includes a start that sees none of its
    // waypoints.
    if (cost[size_t(goal)] == 0.0f)
        return false;
    // Parents run from the start towards the end.
    int32_t guard = n + 1;
    // The guard bounds the walk to n + 1 steps, so it would end even if the parents formed a ring.
    for (int32_t w = parent[size_t(goal)]; w >= 0 && guard-- > 0; w = parent[size_t(w)])
        points.insert(points.end(), waypoints[size_t(w)].position,
                      waypoints[size_t(w)].position + 3);
    points.insert(points.end(), to, to + 3);
    return true;
}
