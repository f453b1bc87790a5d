#include "plugin/input/ZKeyboardDevice.h"

#include <cstring>

#include "platform/ZMessages.h"
#include "plugin/input/ZKeyTables.h"

namespace {

// Counters only ever grow; adding through unsigned keeps a wrap defined.
int32_t Advance(int32_t counter, int32_t by = 1) {
    return static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(by));
}

// A poll gives up after this many failed reads, for instance while another program has the
// focus; the device then keeps its state until the next step.
constexpr int kPollAttempts = 4;

} // namespace

ZKeyboardDevice::ZKeyboardDevice(ZInputSource* source) : device(source) {
    if (device)
        device->Acquire();
    Empty();
}

ZKeyboardDevice::~ZKeyboardDevice() {
    delete device;
}

void ZKeyboardDevice::Empty() {
    eventWrite = eventRead = 0;
    charWrite = charRead = 0;
    std::memset(keyState, 0, sizeof keyState);
}

void ZKeyboardDevice::Reset() {
    charRead = charWrite;
}

void ZKeyboardDevice::Append(const ZInputRecord* records, int32_t n) {
    while (n > 0) {
        // Copy in pieces that never cross the end of the ring.
        int32_t slot = eventWrite & (RingSize - 1);
        int32_t piece = n < RingSize - slot ? n : RingSize - slot;
        std::memcpy(&events[slot], records, sizeof(ZInputRecord) * static_cast<size_t>(piece));
        eventWrite = Advance(eventWrite, piece);
        records += piece;
        n -= piece;
    }
    // A full ring drops its oldest records rather than overwrite unread ones out of order.
    if (eventWrite - eventRead > RingSize)
        eventRead = eventWrite - RingSize;
}

bool ZKeyboardDevice::Poll() {
    device->Acquire();
    ZInputRecord piece[ReadPiece];
    for (int attempt = 0; attempt < kPollAttempts;) {
        int32_t n = ReadPiece;
        ZInputSource::Status status = device->GetDeviceData(piece, &n);
        if (status == ZInputSource::InputLost) {
            ++attempt;
            device->Acquire();
            Empty();
            continue;
        }
        if (status == ZInputSource::NotAcquired) {
            ++attempt;
            if (device->Acquire() != 0)
                return false;
            continue;
        }
        Append(piece, n);
        if (status == ZInputSource::Ok)
            return true;
    }
    return false;
}

void ZKeyboardDevice::QueueCode(int32_t code) {
    chars[charWrite & (QueueSize - 1)] = code;
    charWrite = Advance(charWrite);
    if (charWrite - charRead > QueueSize)
        charRead = charWrite - QueueSize; // the oldest unread code is lost
}

void ZKeyboardDevice::Apply(uint32_t timeMs) {
    while (eventRead != eventWrite) {
        const ZInputRecord& r = events[eventRead & (RingSize - 1)];
        // A record from after the step being computed waits for its own step. The difference
        // is signed so that the comparison holds across the clock's wrap.
        if (static_cast<int32_t>(r.timeStamp - timeMs) > 0)
            break;
        uint32_t scan = r.offset & 0xFF;
        if (r.data & 0x80) {
            bool shifted = keyState[ZKeys::ScanLeftShift] || keyState[ZKeys::ScanRightShift];
            int32_t code = ZKeys::CodeFromScan(static_cast<int32_t>(scan), shifted);
            if (code != ZKeys::NoCode)
                QueueCode(code);
            keyState[scan] = 1;
        } else {
            keyState[scan] = 0;
        }
        eventRead = Advance(eventRead);
    }
    if (eventRead == eventWrite)
        eventRead = eventWrite = 0;
}

void ZKeyboardDevice::Update(uint32_t timeMs) {
    if (!device)
        return;
    device->Fetch(timeMs);
    Poll();
    Apply(timeMs);
}

int32_t ZKeyboardDevice::Query(int32_t kind, int32_t index) {
    if (kind == 2) {
        if (index == -1)
            return 1;
        int32_t scan = ZKeys::ScanFromCode(index);
        return scan < 0 ? 0 : keyState[scan];
    }
    if (kind == 3) {
        if (index == -1)
            return 1;
        if (index == -2)
            return 0;
        if (charRead == charWrite)
            return 0;
        int32_t code = chars[charRead & (QueueSize - 1)];
        charRead = Advance(charRead);
        return code;
    }
    return 0;
}

int32_t ZKeyboardDevice::OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    if (message != ZMsg::ActivateApp)
        return 0;
    if (!device)
        return 1;
    if (wParam) {
        // Whatever happened while away is dropped: the game comes back to a quiet keyboard.
        device->Acquire();
        Poll();
        Empty();
    } else {
        device->Unacquire();
    }
    return 1;
}
