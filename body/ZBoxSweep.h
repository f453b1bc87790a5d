#pragma once

// Sweeps against a box given in the space of a frame (three rows and a translation): the bound
// boxes and script regions of a body's model nodes.

// The point in the frame's own space.
void ZBoxLocalPoint(const float* frame, const float* point, float* local);
// The fraction (0..1, 1 when nothing is hit) at which a sphere of radius moving from start by
// move first touches box (min x y z, max x y z in the frame's space) grown by the radius; the
// world normal of the face touched goes to normal. A start already inside is not stopped.
float ZSweepBox(const float* frame, const float* box, const float* start, const float* move,
                float radius, float* normal);
