#pragma once

#include <cstdint>

#include "devices/ZVertex.h"

// Clips polygons against the six planes of a view, one pass per plane that some vertex lies
// outside of. The views differ only in how they make the vertex where an edge crosses a plane,
// which the caller passes in. New vertices come from a ring that is reused RingSize vertices
// later, and the passes alternate between two lists; each kind of view keeps its own clipper.
class ZPolygonClipper {
  public:
    static constexpr int32_t MaxPolygon = 60;
    static constexpr int32_t RingSize = 32;
    static constexpr int32_t PlaneCount = 6;

    // list: null-terminated vertices whose outcodes are set. makeVertex(a, b, plane, bit, v)
    // fills v, the crossing of edge a-b with plane number plane (outcode bit bit), including v's
    // outcode, which may carry bits of later planes. Returns the clipped null-terminated list
    // and its length in count, or null when too little is left (fewer than minimum vertices),
    // the polygon is too long, or the ring would be overrun.
    template <typename MakeVertex>
    ZVertex** Clip(ZVertex** list, int32_t minimum, int32_t& count, MakeVertex&& makeVertex) {
        if (!list)
            return nullptr;
        int32_t n = 0;
        uint8_t anyOut = 0, allOut = 0xFF;
        for (; list[n]; ++n) {
            if (n >= MaxPolygon)
                return nullptr;
            anyOut |= list[n]->outcode;
            allOut &= list[n]->outcode;
        }
        if (n == 0 || allOut)
            return nullptr;

        ZVertex** current = list;
        int32_t made = 0;
        int which = 0;
        // New vertices may carry bits of planes still to come, so the set grows as it goes.
        for (int plane = 0; plane < PlaneCount; ++plane) {
            const uint8_t bit = uint8_t(1u << plane);
            if (!(anyOut & bit))
                continue;
            if (n < minimum)
                return nullptr;
            ZVertex** out = lists[which];
            which ^= 1;
            int32_t m = 0;
            for (int32_t i = 0; i < n; ++i) {
                ZVertex* a = current[i == 0 ? n - 1 : i - 1];
                ZVertex* b = current[i];
                const bool aInside = !(a->outcode & bit);
                const bool bInside = !(b->outcode & bit);
                if (aInside != bInside) {
                    // A ring slot must not be reused while this polygon still points at it.
                    if (m >= MaxPolygon || ++made > RingSize)
                        return nullptr;
                    ZVertex& v = ring[ringNext];
                    ringNext = (ringNext + 1) % RingSize;
                    makeVertex(*a, *b, plane, bit, v);
                    anyOut |= v.outcode;
                    out[m++] = &v;
                }
                if (bInside) {
                    if (m >= MaxPolygon)
                        return nullptr;
                    out[m++] = b;
                }
            }
            out[m] = nullptr;
            current = out;
            n = m;
        }
        if (n < minimum || n == 0)
            return nullptr;
        count = n;
        return current;
    }

  private:
    ZVertex ring[RingSize];
    int32_t ringNext = 0;
    ZVertex* lists[2][MaxPolygon + 1];
};
