// The LAN screen's way to a listed session: the net parser's lobby calls, which the screen makes
// every frame, from a device not yet connected (the game meets the network only when the screen
// opens) to the first listed session. Its peer in the same run is BM_QueryToListedSession, the
// device's own query on a device connected beforehand.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/net/LoopbackDevices.h"
#include "net/ZNetDevice.h"
#include "net/ZObjNetParser.h"

namespace {

void BM_LanScreenQueryToListedSession(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ZNetDevice host;
        uint16_t discovery = 0;
        if (!HostOnLoopback(host, discovery)) {
            state.SkipWithError("no loopback session");
            return;
        }
        // The guest as a game started without a session has it: settings only.
        ZNetDevice guest;
        ZNetSettings s;
        std::strcpy(s.bindAddress, "127.0.0.1");
        std::strcpy(s.queryAddress, "127.0.0.1");
        s.queryAddressChosen = true;
        s.gamePort = 0;
        s.discoveryPort = discovery;
        guest.SetSettings(s);
        ZObjNetParser parser;
        parser.SetDevices(&guest, nullptr);
        state.ResumeTiming();
        while (parser.LobbySessionCount() == 0) {
            parser.LobbyFindSessions();
            host.Receive();
        }
    }
}
BENCHMARK(BM_LanScreenQueryToListedSession)->Iterations(50)->UseRealTime();

} // namespace
