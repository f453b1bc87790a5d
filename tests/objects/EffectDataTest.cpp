// Every file the effect objects open is in the demo data the build made: a missing one would
// leave its effect silently invisible.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "body/ZBlobShadow.h"
#include "body/ZBodyFlare.h"
#include "body/ZBreathPuffs.h"
#include "foundation/ZFile.h"
#include "objects/ZObjFlash.h"
#include "objects/ZObjGas.h"
#include "objects/ZParticleKinds.h"
#include "render/ZBitmap.h"
#include "render/ZRenderer.h"
#include "tests/support/TestSupport.h"

namespace dusk::test {
namespace {

// The words after each key in a text ("*image FILE", "*filename FILE").
std::vector<std::string> WordsAfter(const std::string& text, const std::string& key) {
    std::vector<std::string> out;
    // The key matches wherever it occurs, and each search resumes one character past the last hit,
    // so repeated keys each give a word, in text order.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t start = at + key.size();
        while (start < text.size() && text[start] == ' ')
            ++start;
        size_t end = start;
        // A word also ends at a quote or backslash, because a name can be the last thing inside a
        // quoted script string: from `*image a/b.bmp"` only a/b.bmp is kept.
        while (end < text.size() && text[end] != ' ' && text[end] != '"' && text[end] != '\\' &&
               text[end] != '\r' && text[end] != '\n')
            ++end;
        // A key with no word behind it adds nothing, so no empty name reaches the open check.
        if (end > start)
            out.push_back(text.substr(start, end - start));
    }
    return out;
}

// The handle is owned here and released on return; only whether the open succeeded matters.
bool Opens(const std::string& name) {
    std::unique_ptr<ZFile> f(ZOpenFile(name.c_str(), kFileReadBlock));
    return f != nullptr;
}

TEST(EffectData, EveryFileTheEffectsOpenIsInTheDemoData) {
    // The pack has to be mounted before the first open, since the names below are looked up in it.
    ZMountPack("duskhall.nop");
    std::vector<std::string> names = {
        ZObjFlash::kConeTexture,   ZBodyFlare::kSprite,    ZBlobShadow::kRound,
        ZBlobShadow::kRectangular, ZBreathPuffs::kTexture, ZObjGas::kTexture,
        ZParticleKinds::kFile,
    };
    for (const char* f : ZObjFlash::kFlareImages)
        names.push_back(f);
    // The pictures and particle textures the demo's script gives its effects.
    const std::string script = ReadFile(SourceDir() + "/data/script/_duskhall.scp");
    ASSERT_FALSE(script.empty());
    // Counted apart from the fixed names: if the keys stopped matching, the loop would add nothing
    // and the test would still pass on the constants alone.
    size_t fromScript = 0;
    for (const char* key : {"*image", "*filename"})
        for (const std::string& n : WordsAfter(script, key)) {
            names.push_back(n);
            ++fromScript;
        }
    EXPECT_GE(fromScript, 2u) << "the demo shows a wallpaper and particles";
    ZRenderer renderer; // decodes, with no device
    for (const std::string& n : names) {
        EXPECT_TRUE(Opens(n)) << n << " is missing from the demo data";
        // The length test comes first because size() - 4 is unsigned and would wrap for a shorter
        // name, making compare throw. Files with other endings are only checked for opening.
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".bmp") == 0) {
            std::unique_ptr<ZBitmap> image = renderer.LoadImage(n.c_str());
            ASSERT_NE(image, nullptr) << n << " does not decode";
            EXPECT_GE(image->Width(), 16) << n;
            EXPECT_GE(image->Height(), 16) << n;
        }
    }
    ZUnmountPacks();
}

TEST(EffectData, TheDemoParticleKindsReadWhole) {
    ZMountPack("duskhall.nop");
    ZParticleKinds kinds;
    std::string reason;
    EXPECT_TRUE(kinds.Load(ZParticleKinds::kFile, &reason)) << reason;
    EXPECT_GE(kinds.Count(), 2);
    // Find answers 0 for an unknown name too, so the index alone would prove nothing; comparing
    // the name at that index shows the kind is really there.
    EXPECT_EQ(std::string(kinds.At(kinds.Find("steam")).name), "steam");
    ZUnmountPacks();
}

} // namespace
} // namespace dusk::test
