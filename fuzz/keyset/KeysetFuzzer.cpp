// The keyset reader on arbitrary bytes, followed by a few steps of evaluation and a lookup of
// every action read.
#include <cstddef>
#include <cstdint>

#include "devices/ZInputDevice.h"
#include "foundation/ZDiskFile.h"
#include "ui/ZActionMap.h"

namespace {

// Answers every query, so that all bindings are evaluated.
class EchoDevice : public ZInputDevice {
  public:
    int32_t Query(int32_t kind, int32_t index) override { return (kind ^ index) & 1; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    EchoDevice keyboard;
    EchoDevice mouse;
    ZActionMap map;
    map.SetDevices(&keyboard, &mouse);
    ZMemFile file(data, static_cast<int32_t>(size));
    map.ReadActionMap(&file);
    for (int step = 0; step < 3; ++step)
        map.UpdateActions(1 / 60.f, step & 1);
    for (int32_t i = 0; i < map.ActionCount(); ++i) {
        const ZActionMap::Action& action = map.ActionAt(i);
        if (map.GetActionState(nullptr, action.name, 1) > 3)
            __builtin_trap();
    }
    return 0;
}
