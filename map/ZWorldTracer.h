#pragma once

#include <cstdint>

class ZWorldMap;

// Point traces through a map's node tree and collision hulls, and the leaf of a point. A trace
// remembers the node whose plane it stopped on.
class ZWorldTracer {
  public:
    explicit ZWorldTracer(const ZWorldMap& map) : map(map) {}

    // Leaf index below root that holds p (the node tree; 0 is the solid outside).
    int32_t LeafOfPoint(int32_t root, const float* p) const;
    // Leaf index of a point, or -1 in solid.
    int32_t GetLeaf(const float* point) const;
    // Fraction of the displacement that is free, through the node tree.
    float TraceRay(const float* start, const float* displacement);
    // hull -1 is the point hull of the node tree; 0, 1, 2 the collision hulls. outPlane gets the
    // plane hit (normal and distance) when the trace stops short.
    float TraceHull(const float* start, const float* displacement, int32_t hull, float* outPlane);
    bool IsClear(const float* from, const float* to);
    // The node whose plane the last trace stopped on, or -1.
    int32_t HitNode() const { return hitNode; }

  private:
    float TraceNodes(int32_t node, const float* start, const float* displacement, float t0,
                     float t1);
    float TraceClip(int32_t node, const float* start, const float* displacement, float t0,
                    float t1);

    const ZWorldMap& map;
    int32_t hitNode = -1;
};
