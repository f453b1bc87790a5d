#include "plugin/input/ZMouseDevice.h"

#include <cstring>

#include "platform/ZMessages.h"

namespace {
constexpr int kPollAttempts = 4;
}

ZMouseDevice::ZMouseDevice(ZInputSource* source) : device(source) {
    if (device)
        device->Acquire();
}

ZMouseDevice::~ZMouseDevice() {
    delete device;
}

void ZMouseDevice::Append(const ZInputRecord* records, int32_t n) {
    // The ring is emptied by every update, so a read of at most ReadPiece records per call
    // only fills it during one poll; past its size the oldest records are dropped.
    for (int32_t i = 0; i < n; ++i) {
        if (eventWrite - eventRead == RingSize)
            ++eventRead;
        events[eventWrite & (RingSize - 1)] = records[i];
        ++eventWrite;
    }
}

bool ZMouseDevice::Poll() {
    device->Acquire();
    ZInputRecord piece[ReadPiece];
    for (int attempt = 0; attempt < kPollAttempts;) {
        int32_t n = ReadPiece;
        ZInputSource::Status status = device->GetDeviceData(piece, &n);
        if (status == ZInputSource::InputLost || status == ZInputSource::NotAcquired) {
            // Releases that happened while the input was lost were never seen.
            if (status == ZInputSource::InputLost)
                std::memset(buttons, 0, sizeof buttons);
            ++attempt;
            if (device->Acquire() != 0)
                return false;
            continue;
        }
        Append(piece, n);
        // A full piece may leave more behind; the rest follows in the next read.
        if (status == ZInputSource::Ok && n < ReadPiece)
            return true;
    }
    return true;
}

void ZMouseDevice::Update(uint32_t timeMs) {
    if (!device)
        return;
    device->Fetch(timeMs);
    x = y = wheel = 0;
    // Motion is per step: a step that cannot read has not moved, while buttons keep their state.
    if (!Poll())
        return;
    for (int32_t i = eventRead; i != eventWrite; ++i) {
        const ZInputRecord& r = events[i & (RingSize - 1)];
        // Sums wrap rather than overflow, whatever the records hold.
        auto add = [&r](int32_t& sum) {
            sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + r.data);
        };
        if (r.offset == ZMouseOffset::X)
            add(x);
        else if (r.offset == ZMouseOffset::Y)
            add(y);
        else if (r.offset == ZMouseOffset::Wheel)
            add(wheel);
        else if (r.offset >= ZMouseOffset::Button0 && r.offset < ZMouseOffset::Button0 + 4)
            buttons[r.offset - ZMouseOffset::Button0] = (r.data & 0x80) ? 1 : 0;
    }
    eventRead = eventWrite = 0;
}

int32_t ZMouseDevice::Query(int32_t kind, int32_t index) {
    if (kind == 0) {
        if (index == 1)
            return x;
        if (index == 2)
            return y;
        return 0;
    }
    if (kind == 1)
        return index >= 0 && index < 4 ? buttons[index] : 0;
    return 0;
}

int32_t ZMouseDevice::OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    if (message != ZMsg::ActivateApp)
        return 0;
    if (!device)
        return 1;
    if (wParam) {
        device->Acquire();
        x = y = 0;
        std::memset(buttons, 0, sizeof buttons);
    } else {
        device->Unacquire();
    }
    return 1;
}
