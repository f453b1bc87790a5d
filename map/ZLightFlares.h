#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/ZWorldMapTypes.h"

class ZBillboard;
class ZRenderer;
class ZView;
class ZWorldTracer;

// Light flares: the picture drawn over every light that is on, fading in when nothing is in
// the way and out when something is.
class ZLightFlares {
  public:
    ZLightFlares();
    ~ZLightFlares();

    void SetImage(ZRenderer* renderer, const char* file);
    // Decides for each light that is on and was in view (its leaf marked with this frame), or is
    // still fading, whether the line from the camera to it is free.
    void Update(const std::vector<ZMapLight>& lights, const std::vector<uint16_t>& leafMarks,
                uint16_t frame, ZWorldTracer& tracer, const float* camera);
    void Draw(const std::vector<ZMapLight>& lights, ZView* view, float elapsed);
    float Fade(int32_t light) const {
        return light >= 0 && size_t(light) < fades.size() ? fades[size_t(light)] : 0.0f;
    }

  private:
    std::unique_ptr<ZBillboard> flare;
    std::vector<float> fades;
    std::vector<uint8_t> visible;
};
