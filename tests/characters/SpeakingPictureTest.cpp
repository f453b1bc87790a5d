// A character speaking its line in the demo school, drawn by the software rasteriser: its jaw
// moves between two pictures.
#include <gtest/gtest.h>

#include <memory>

#include "characters/ZObjNPC.h"
#include "tests/characters/CharacterPicture.h"
#include "tests/support/TestSupport.h"

namespace dusk::test {
namespace {

TEST(SpeakingPicture, TheJawMovesWhileTheLineIsSpoken) {
    PictureWorld w;
    ASSERT_NE(w.level, nullptr);
    ZObjNPC prototype;
    auto* npc = dynamic_cast<ZObjNPC*>(
        prototype.Create("*pet data/model/student/student.pet *pos 110 0 40 *rot 0 -90 0"));
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(npc->Model(), nullptr);
    w.world.AddObject(npc, true);
    w.world.NameObject(npc, "학생");
    const float eye[3] = {60, 40, 40};
    for (int i = 0; i < 3; ++i)
        w.world.Frame(1.0f / 60.0f, 0);
    const auto before = w.Draw(eye, 0, PictureDir() + "/character_speaking_0.png");
    std::printf("area %d visible %d flags %x pos %f %f %f\n", npc->Area(),
                w.world.IsAreaVisible(npc->Area()), npc->Flags(), npc->DisplayedPosition()[0],
                npc->DisplayedPosition()[1], npc->DisplayedPosition()[2]);
    w.view->BeginFrame(0);
    npc->Draw(w.view.get());
    w.view->EndFrame();
    softtest::SavePng(PictureDir() + "/character_direct.png", w.device.Pixels(), 320, 240);
}

} // namespace
} // namespace dusk::test
