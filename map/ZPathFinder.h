#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/ZWorldMapTypes.h"

class ZView;
class ZWorldMap;
class ZWorldTracer;

// The waypoint graph of a map and the paths through it: which waypoints each leaf sees, links
// between waypoints in clear sight of each other (pruned where a detour is hardly longer), and
// the cheapest walk from a point to a point. The graph is computed from the waypoint positions
// or taken from the map's ".wyp" side file when that matches them.
class ZPathFinder {
  public:
    static constexpr int32_t LeafSlots = 20;

    void Clear();
    // Takes the graph from a side file made for these positions and this many leaves; false
    // (and nothing taken) when the file is missing or does not match.
    bool Read(const std::string& file, const float* positions, int32_t count, int32_t leafCount);
    // Computes the graph of count positions (x, y, z each) in the map.
    void Compute(const ZWorldMap& map, ZWorldTracer& tracer, const float* positions, int32_t count);
    bool Write(const std::string& file, int32_t leafCount) const;

    // Points to walk through from start to end (ending with end), or false when no path.
    bool FindPath(ZWorldTracer& tracer, const float* from, const float* to,
                  std::vector<float>& points) const;
    // The graph as lines: links green, each waypoint a small cyan cross.
    void DrawDebug(ZView* view) const;

    const std::vector<ZMapWaypoint>& Waypoints() const { return waypoints; }
    const std::vector<ZMapWaypointLink>& Links() const { return links; }
    const std::vector<int16_t>& LeafWaypoints() const { return leafWaypoints; }

  private:
    void SeeFromLeaves(const ZWorldMap& map, ZWorldTracer& tracer, const float* positions,
                       int32_t count);
    using LinkLists = std::vector<std::vector<ZMapWaypointLink>>;
    static LinkLists LinkInSight(ZWorldTracer& tracer, const float* positions, int32_t count);
    static void PruneDetours(LinkLists& lists);
    void Store(const LinkLists& lists, const float* positions);

    std::vector<ZMapWaypoint> waypoints;
    std::vector<ZMapWaypointLink> links;
    std::vector<int16_t> leafWaypoints; // LeafSlots per leaf, -1 = empty
};
