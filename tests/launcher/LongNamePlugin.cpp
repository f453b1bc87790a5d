// A plug-in whose video devices have names at the length the stored choice can hold and past
// it, each with one mode ("WindowMode").
#include <string>

#include "devices/ZDevice.h"

namespace {

class LongDescriptor : public ZVideoDevice {
  public:
    explicit LongDescriptor(std::string name) : name(std::move(name)) {}
    const char* GetName() override { return name.c_str(); }
    const char* GetModeList() override { return "WindowMode\0"; }
    ZVideoDevice* Create(const char*, ZWindowHandle) override { return nullptr; }

  private:
    std::string name;
};

// "name|WindowMode" must stay below 128 bytes: 116 letters fit, 117 do not.
LongDescriptor g_fits(std::string(116, 'f'));
LongDescriptor g_tooLong(std::string(117, 'l'));

} // namespace

extern "C" __attribute__((visibility("default"))) ZVideoDevice* ZEnumVideoDevices(int32_t i) {
    return i == 0 ? &g_fits : i == 1 ? &g_tooLong : nullptr;
}
