// The waypoint graph: computed or read from the ".wyp" side file, walked by FindPath.
#include "map/ZPathFinder.h"

#include <algorithm>
#include <cmath>

#include "map/ZMapMath.h"
#include "map/ZSideFile.h"
#include "map/ZWorldMap.h"
#include "map/ZWorldTracer.h"
#include "render/ZView.h"

namespace {

using ZMapMath::Distance;
using ZMapMath::Dot;
using ZMapMath::Visible;

} // namespace

void ZPathFinder::Clear() {
    waypoints.clear();
    links.clear();
    leafWaypoints.clear();
}

// Reads into local lists and swaps them in only at the end, so a mismatch anywhere leaves the
// current graph as it was. The record order must stay that of Write(): count, positions, leaf
// count, link count, links, link runs, leaf table.
bool ZPathFinder::Read(const std::string& file, const float* positions, int32_t count,
                       int32_t leafCount) {
    const size_t slots = size_t(leafCount) * LeafSlots;
    ZSideFileReader in(file);
    bool match = in.Present() && in.I32() == count;
    // Positions must be equal exactly, without tolerance. Ok() is asked as well, because a failed
    // read gives 0, which would match a coordinate of 0.
    for (int32_t i = 0; match && i < count * 3; ++i)
        match = in.F32() == positions[i] && in.Ok();
    if (match)
        match = in.I32() == leafCount;
    int32_t linkCount = match ? in.I32() : 0;
    // A link takes 6 bytes, an int16_t and a float, so 60 bytes left can hold no more than 10
    // links. This stops a damaged count before the loop.
    match = match && in.Ok() && linkCount >= 0 && size_t(linkCount) <= in.Left() / 6;
    std::vector<ZMapWaypointLink> fileLinks;
    for (int32_t i = 0; match && i < linkCount; ++i) {
        ZMapWaypointLink l{in.I16(), in.F32()};
        match = in.Ok() && l.target >= 0 && l.target < count;
        fileLinks.push_back(l);
    }
    std::vector<ZMapWaypoint> points;
    for (int32_t i = 0; match && i < count; ++i) {
        ZMapWaypoint w{};
        std::copy(positions + 3 * i, positions + 3 * i + 3, w.position);
        w.firstLink = in.I32();
        w.linkCount = in.I16();
        // The sum is made in 64 bits, since it could overflow an int32_t. FindPath() and
        // DrawDebug() index links by this run without checking it again.
        match = in.Ok() && w.firstLink >= 0 && w.linkCount >= 0 &&
                int64_t(w.firstLink) + w.linkCount <= linkCount;
        points.push_back(w);
    }
    std::vector<int16_t> table;
    for (size_t i = 0; match && i < slots; ++i) {
        int16_t w = in.I16();
        match = in.Ok() && w >= -1 && w < count;
        table.push_back(w);
    }
    if (!match)
        return false;
    waypoints.swap(points);
    links.swap(fileLinks);
    leafWaypoints.swap(table);
    return true;
}

// The stages build on each other: pruning needs the full two-way lists, and Store() flattens what
// is left of them. Waypoint indices are kept as int16_t, so count must not exceed 32768.
void ZPathFinder::Compute(const ZWorldMap& map, ZWorldTracer& tracer, const float* positions,
                          int32_t count) {
    SeeFromLeaves(map, tracer, positions, count);
    LinkLists lists = LinkInSight(tracer, positions, count);
    PruneDetours(lists);
    Store(lists, positions);
}

// Works outwards from each waypoint: finds the leaf it lies in, goes through the leaves visible
// from there and enters the waypoint at those whose centre it can see. Leaf 0 is left out and
// keeps its -1 slots.
void ZPathFinder::SeeFromLeaves(const ZWorldMap& map, ZWorldTracer& tracer, const float* positions,
                                int32_t count) {
    // The waypoints each leaf can see.
    const int32_t leafCount = int32_t(map.Leaves().size());
    leafWaypoints.assign(size_t(leafCount) * LeafSlots, -1);
    std::vector<uint8_t> bits;
    for (int32_t i = 0; i < count; ++i) {
        const float* p = positions + 3 * i;
        int32_t leaf = tracer.GetLeaf(p);
        if (leaf < 0)
            continue;
        map.DecodeVisibility(leaf, bits);
        for (int32_t k = 1; k < leafCount; ++k) {
            if (!Visible(bits, k))
                continue;
            const float* centre = map.Leaves()[size_t(k)].centre;
            float d[3] = {centre[0] - p[0], centre[1] - p[1], centre[2] - p[2]};
            if (tracer.TraceRay(p, d) != 1.0f)
                continue;
            int16_t* table = &leafWaypoints[size_t(k) * LeafSlots];
            int32_t slot = -1;
            for (int32_t s = 0; s < LeafSlots && slot < 0; ++s)
                if (table[s] < 0)
                    slot = s;
            // With all 20 slots taken, the entry farthest from the leaf's centre gives way. The
            // new waypoint's own distance is not compared, and among equal distances the lowest
            // slot goes.
            if (slot < 0) {
                float farthest = -1.0f;
                for (int32_t s = 0; s < LeafSlots; ++s) {
                    float dist = Distance(positions + 3 * table[s], centre);
                    if (dist > farthest) {
                        farthest = dist;
                        slot = s;
                    }
                }
            }
            table[slot] = int16_t(i);
        }
    }
}

// Each pair is tested once, with j > i, and linked both ways at one cost, so the lists start out
// symmetrical.
ZPathFinder::LinkLists ZPathFinder::LinkInSight(ZWorldTracer& tracer, const float* positions,
                                                int32_t count) {
    // Links between every pair in clear sight of each other.
    LinkLists lists(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j) {
            const float* a = positions + 3 * i;
            const float* b = positions + 3 * j;
            if (!tracer.IsClear(a, b))
                continue;
            float cost = Distance(a, b);
            lists[size_t(i)].push_back(ZMapWaypointLink{int16_t(j), cost});
            lists[size_t(j)].push_back(ZMapWaypointLink{int16_t(i), cost});
        }
    return lists;
}

// Link i-d goes when some h is linked to both and 0.8 x (d-h + h-i) is not above its cost. A link
// of 100 goes for a detour of 60 + 60, as 0.8 x 120 = 96, but stays for 70 + 60, which gives 104.
// Only links still in the lists count as detours.
void ZPathFinder::PruneDetours(LinkLists& lists) {
    const int32_t count = int32_t(lists.size());
    // A link goes when a detour through a third waypoint is hardly longer.
    auto costTo = [&](int32_t from, int32_t to) -> float {
        for (const ZMapWaypointLink& l : lists[size_t(from)])
            if (l.target == to)
                return l.cost;
        // Negative means no link. 0 would not do, because two waypoints at the same place are
        // linked at cost 0.
        return -1.0f;
    };
    auto unlink = [&](int32_t from, int32_t to) {
        auto& list = lists[size_t(from)];
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].target == to) {
                list[k] = list.back();
                list.pop_back();
                return;
            }
    };
    for (int32_t i = 0; i < count; ++i) {
        bool again = true;
        while (again) {
            again = false;
            for (size_t k = 0; k < lists[size_t(i)].size() && !again; ++k) {
                ZMapWaypointLink link = lists[size_t(i)][k];
                int32_t d = link.target;
                for (const ZMapWaypointLink& onward : lists[size_t(d)]) {
                    int32_t h = onward.target;
                    if (h == i)
                        continue;
                    float back = costTo(h, i);
                    if (back >= 0.0f && 0.8f * (onward.cost + back) <= link.cost) {
                        unlink(i, d);
                        unlink(d, i);
                        // The scan starts over from the first link: unlink() has changed both
                        // lists being walked, so neither k nor onward may be used any further.
                        again = true;
                        break;
                    }
                }
            }
        }
    }
}

void ZPathFinder::Store(const LinkLists& lists, const float* positions) {
    const int32_t count = int32_t(lists.size());
    waypoints.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        ZMapWaypoint& w = waypoints[size_t(i)];
        std::copy(positions + 3 * i, positions + 3 * i + 3, w.position);
        // The lists are laid end to end: with links empty at first, sizes 2, 0 and 3 give
        // firstLink 0, 2 and 2.
        w.firstLink = int32_t(links.size());
        w.linkCount = int16_t(lists[size_t(i)].size());
        links.insert(links.end(), lists[size_t(i)].begin(), lists[size_t(i)].end());
    }
}

// Fields go out one by one, without struct padding, which gives a link the 6 bytes Read() counts
// on. leafCount must be the one leafWaypoints was made for, as Read() expects LeafSlots entries
// per leaf.
bool ZPathFinder::Write(const std::string& file, int32_t leafCount) const {
    ZSideFileWriter out;
    out.Put<int32_t>(int32_t(waypoints.size()));
    for (const ZMapWaypoint& w : waypoints)
        for (float p : w.position)
            out.Put<float>(p);
    out.Put<int32_t>(leafCount);
    out.Put<int32_t>(int32_t(links.size()));
    for (const ZMapWaypointLink& l : links) {
        out.Put<int16_t>(l.target);
        out.Put<float>(l.cost);
    }
    for (const ZMapWaypoint& w : waypoints) {
        out.Put<int32_t>(w.firstLink);
        out.Put<int16_t>(w.linkCount);
    }
    for (int16_t w : leafWaypoints)
        out.Put<int16_t>(w);
    return out.Save(file);
}

// When the end is not in direct sight, the search spreads from the end back towards the start,
// cheapest waypoint first, so the parents can later be followed from the start without reversing
// them. It stops once each waypoint the start can use has been reached, or when nothing open can
// help.
bool ZPathFinder::FindPath(ZWorldTracer& tracer, const float* from, const float* to,
                           std::vector<float>& points) const {
    points.clear();
    if (tracer.IsClear(from, to)) {
        points.insert(points.end(), to, to + 3);
        return true;
    }
    const int32_t startLeaf = tracer.GetLeaf(from);
    const int32_t endLeaf = tracer.GetLeaf(to);
    if (startLeaf < 0 || endLeaf < 0 || waypoints.empty() || leafWaypoints.empty())
        return false;
    const int32_t n = int32_t(waypoints.size());
    const int32_t goal = n; // the extra entry stands for the start point
    // A cost of 0 marks an entry not reached yet; relax() relies on this to put an entry into open
    // only once.
    std::vector<float> cost(size_t(n) + 1, 0.0f);
    std::vector<int32_t> parent(size_t(n) + 1, -1);
    std::vector<int32_t> open;
    std::vector<uint8_t> taken(size_t(n) + 1, 0);

    auto relax = [&](int32_t a, int32_t b, float c) {
        // a is -1 for a waypoint reached straight from the end point, which has no entry of its
        // own.
        float total = a < 0 ? c : c + cost[size_t(a)];
        if (cost[size_t(b)] != 0.0f && cost[size_t(b)] <= total)
            return;
        bool first = cost[size_t(b)] == 0.0f;
        cost[size_t(b)] = total;
        parent[size_t(b)] = a;
        // A cheaper way found later only changes the cost: open is searched in full each time, so
        // its order does not matter.
        if (first)
            open.push_back(b);
    };

    std::vector<int32_t> candidates;
    for (int32_t k = 0; k < LeafSlots; ++k) {
        int16_t w = leafWaypoints[size_t(startLeaf) * LeafSlots + size_t(k)];
        if (w >= 0 && w < n && tracer.IsClear(from, waypoints[size_t(w)].position))
            candidates.push_back(w);
    }
    auto takeCandidate = [&](int32_t w) {
        auto it = std::find(candidates.begin(), candidates.end(), w);
        if (it == candidates.end())
            return;
        // A candidate is offered to the goal once, when it is first reached, with the cost it has
        // then. relax() must therefore have run for w before.
        relax(w, goal, Distance(waypoints[size_t(w)].position, from));
        candidates.erase(it);
    };
    for (int32_t k = 0; k < LeafSlots; ++k) {
        int16_t w = leafWaypoints[size_t(endLeaf) * LeafSlots + size_t(k)];
        if (w < 0 || w >= n || !tracer.IsClear(to, waypoints[size_t(w)].position))
            continue;
        relax(-1, w, Distance(to, waypoints[size_t(w)].position));
        takeCandidate(w);
    }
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
        // Once the goal is the cheapest open entry, a way through any other open entry could not
        // be cheaper.
        if (best < 0 || best == goal)
            break;
        (void)bestAt;
        taken[size_t(best)] = 1;
        const ZMapWaypoint& wp = waypoints[size_t(best)];
        for (int32_t l = 0; l < wp.linkCount; ++l) {
            const ZMapWaypointLink& link = links[size_t(wp.firstLink + l)];
            if (link.target < 0 || link.target >= n)
                continue;
            relax(best, link.target, link.cost);
            takeCandidate(link.target);
        }
    }
    if (cost[size_t(goal)] == 0.0f)
        return false;
    // Parents run from the start towards the end.
    int32_t guard = n + 1;
    // With parent[goal] = 4, parent[4] = 2 and parent[2] = -1, the points are those of 4, then 2.
    // The guard bounds the walk should the parents ever form a ring.
    for (int32_t w = parent[size_t(goal)]; w >= 0 && guard-- > 0; w = parent[size_t(w)])
        points.insert(points.end(), waypoints[size_t(w)].position,
                      waypoints[size_t(w)].position + 3);
    points.insert(points.end(), to, to + 3);
    return true;
}

void ZPathFinder::DrawDebug(ZView* view) const {
    if (!view)
        return;
    constexpr uint32_t kLink = 0xFF00FF00u, kAxis = 0xFF00FFFFu;
    constexpr float kAxisLength = 10.0f;
    for (const ZMapWaypoint& w : waypoints) {
        for (int32_t k = 0; k < w.linkCount; ++k) {
            const ZMapWaypointLink& link = links[size_t(w.firstLink + k)];
            if (link.target >= 0 && size_t(link.target) < waypoints.size())
                view->DrawLine3D(w.position, kLink, waypoints[size_t(link.target)].position, kLink,
                                 0);
        }
        // The camera's right and up axes through the waypoint.
        for (const float* axis : {view->right, view->up}) {
            float a[3], b[3];
            for (int c = 0; c < 3; ++c) {
                // Half the length goes to each side, so with unit axes a cross spans 10 units and
                // turns with the camera.
                a[c] = w.position[c] - axis[c] * kAxisLength * 0.5f;
                b[c] = w.position[c] + axis[c] * kAxisLength * 0.5f;
            }
            view->DrawLine3D(a, kAxis, b, kAxis, 0);
        }
    }
}
