// A recording comes from a file anyone may hand the game: whatever its bytes, the reader refuses
// it or reads it whole, and a recording it reads writes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ZInputRecorder.h"
#include "app/ZRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZRecording recording;
    std::string reason;
    if (!ZParseRecording({data, size}, recording, reason)) {
        if (reason.empty())
            std::abort();
        return 0;
    }
    if (!recording.unfinished) {
        const std::vector<uint8_t> again = ZEncodeRecording(recording);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data))
            std::abort();
    }
    // Played to its end and beyond, with the readers draining what it typed.
    ZInputRecorder replay(&recording.updates);
    for (size_t i = 0; i <= recording.updates.size(); ++i) {
        replay.Update(0);
        for (int32_t code = -2; code < 160; ++code)
            replay.Keyboard()->Query(2, code);
        while (replay.Keyboard()->Query(3, 0) != 0) {
        }
        while (replay.Ime()->Query(3, 0) != 0) {
        }
        replay.Mouse()->Query(0, 1);
        replay.Mouse()->Query(1, 3);
    }
    return 0;
}
