// The guard's sight on real maps: between every two spawn spots of a map, the guard standing at
// one sees a player standing at the other exactly when the level's own line between their
// frames is clear: across open floors and through doorways yes, through walls no.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/characters/GuardWorld.h"

namespace dusk::test {
namespace {

using GuardOutsideData = OutsideData;

// The origins of the spots of a class in a ".map" source (file axes, z up).
std::vector<std::vector<float>> Spots(const std::string& mapText, const std::string& className) {
    std::vector<std::vector<float>> out;
    const std::regex entity("\\{[^{}]*\\}");
    const std::regex origin("\"origin\"\\s+\"(-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+)\"");
    for (auto it = std::sregex_iterator(mapText.begin(), mapText.end(), entity);
         it != std::sregex_iterator(); ++it) {
        const std::string e = it->str();
        std::smatch m;
        if (e.find("\"" + className + "\"") == std::string::npos ||
            !std::regex_search(e, m, origin))
            continue;
        out.push_back({std::stof(m[1]), std::stof(m[2]), std::stof(m[3])});
    }
    return out;
}

struct MapCase {
    const char* bsp;
    const char* source;
};

TEST_F(GuardOutsideData, SeesExactlyWhereTheLevelsLineIsClear) {
    const MapCase maps[] = {
        {"maps/bsp29/lqdm2.bsp", "maps/bsp29/lqdm2.map"},
        {"maps/bsp30/lqdm2_hl.bsp", "maps/bsp30/lqdm2_hl.map"},
    };
    for (const MapCase& m : maps) {
        SCOPED_TRACE(m.bsp);
        const auto spots = Spots(ReadFile(TestData(m.source)), "info_player_deathmatch");
        ASSERT_GE(spots.size(), 4u);
        GuardWorld w(TestData(m.bsp));
        ASSERT_NE(w.level, nullptr) << w.error;
        // The spots, and beside each the open places a few steps off along the axes: spots see
        // few other spots, but most of their near places.
        std::vector<std::vector<float>> places;
        for (const auto& spot : spots) {
            places.push_back({spot[0], spot[2] - 23.5f, spot[1]});
            const float steps[4][2] = {{96, 0}, {-96, 0}, {0, 96}, {0, -96}};
            for (const auto& step : steps) {
                const float at[3] = {spot[0] + step[0], spot[2] - 23.5f + 30.0f, spot[1] + step[1]};
                if (w.level->AreaAt(at) >= 0)
                    places.push_back({at[0], at[1] - 30.0f, at[2]});
            }
        }
        int seen = 0, hidden = 0, disagree = 0;
        for (size_t a = 0; a < spots.size(); ++a) {
            const float* g = spots[a].data();
            // Spawn spots stand 24 units above the floor; engine axes are x, z up, y.
            ZObjGuard* guard = w.AddGuard(g[0], g[1], 0, "", g[2] - 23.5f);
            ASSERT_NE(guard, nullptr);
            ASSERT_NE(guard->Model(), nullptr) << "the demo guard's model";
            for (const auto& place : places) {
                if (place[0] == g[0] && place[2] == g[1])
                    continue;
                w.player->SetBodyPosition(place.data());
                const ZObjGuard::Sight s = guard->Look(1);
                float from[3], to[3];
                const float* gf = guard->GetTransform(1);
                std::copy(gf + 9, gf + 12, from);
                const float* pf = w.player->GetTransform(1);
                std::copy(pf + 9, pf + 12, to);
                const float v[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
                const bool clear = w.level->LineTest(from, v) >= 1.0f;
                (s.seen ? seen : hidden)++;
                if (s.seen != clear) {
                    ++disagree;
                    std::printf("spot %zu to %.0f %.0f %.0f: seen %d, line clear %d\n", a, place[0],
                                place[1], place[2], s.seen, clear);
                }
            }
            w.world.DeleteObject(guard, true);
        }
        EXPECT_EQ(disagree, 0);
        EXPECT_GT(seen, 0) << "some spots see each other";
        EXPECT_GT(hidden, 0) << "and walls stand between others";
    }
}

} // namespace
} // namespace dusk::test
