// The demo data the build packs: every table reads whole with the engine's own readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/ZScriptParser.h"
#include "tests/support/TestSupport.h"
#include "ui/ZActionMap.h"
#include "world/ZColorTable.h"
#include "world/ZItemTable.h"

using namespace dusk::test;

namespace {

std::string DataFile(const char* name) {
    return SourceDir() + "/data/" + name;
}

// Load returns 0 on success. The exact counts catch rows that are skipped or split, which the
// lookups of single names would miss.
TEST(DemoData, TablesReadWhole) {
    ZColorTable colours;
    ASSERT_EQ(colours.Load(DataFile("misc/gui/color.ini").c_str()), 0);
    EXPECT_EQ(colours.Count(), 10);
    EXPECT_EQ(colours.Lookup("color_inventory50%"), 0x80FFFFFFu);
    EXPECT_EQ(colours.Lookup("caption"), 0xFFFFE6A0u);
    EXPECT_EQ(colours.Lookup("경고"), 0xFFFF4040u); // CP949 names

    ZItemTable items;
    ASSERT_EQ(items.Load(DataFile("misc/item.ini").c_str()), 0);
    ASSERT_EQ(items.Count(), 2);
    const ZItemTable::Item* torch = items.Find("손전등");
    // Find gives null for an unknown name, so this has to stop the test before the fields are
    // read.
    ASSERT_NE(torch, nullptr);
    EXPECT_STREQ(torch->icon, "flash");
    EXPECT_STREQ(torch->useScript, "null");
    EXPECT_STREQ(torch->model, "flash.pet");
    ASSERT_NE(items.Find("열쇠"), nullptr);
}

TEST(DemoData, KeySetBindsTheActions) {
    ZActionMap map;
    ASSERT_EQ(map.LoadActionMap(DataFile("misc/keyset.txt").c_str()), 0);
    // The 15 are Escape, Click and the 13 names in the loop below, so an action added to the key
    // file needs this number changed as well.
    EXPECT_EQ(map.ActionCount(), 15);
    const ZActionMap::Action* escape = map.FindAction("Escape");
    ASSERT_NE(escape, nullptr);
    EXPECT_EQ(escape->bindings[0].kind, ZActionMap::KeyState);
    EXPECT_EQ(escape->bindings[0].index, 27);
    const ZActionMap::Action* click = map.FindAction("Click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->bindings[0].kind, ZActionMap::Button);
    EXPECT_EQ(click->bindings[0].index, 0);
    for (const char* name :
         {"Forward", "Back", "LeftMove", "RightMove", "RunMode", "BowToTheGround", "Talk", "Bag",
          "Daily", "Handphone", "Map", "Console", "Look"})
        EXPECT_NE(map.FindAction(name), nullptr) << name;
}

TEST(DemoData, StartScriptRuns) {
    // The text comes in a block that the caller owns and releases with free.
    char* text = ZScriptParser::ReadWholeFile(DataFile("script/_duskhall.scp").c_str());
    ASSERT_NE(text, nullptr);
    ZScriptParser parser;
    EXPECT_TRUE(parser.LoadText(text, "DuskHall"));
    // The text is freed before the lookups, so the parser must not depend on it once LoadText has
    // returned.
    std::free(text);
    // The result is an index, and 0 is a valid one; a negative value means not found. Neither
    // function is called here.
    EXPECT_GE(parser.FindFunction("ScriptMain"), 0);
    EXPECT_GE(parser.FindFunction("Process"), 0);
    ASSERT_NE(parser.FindGlobal("$GameTitle"), nullptr);
    EXPECT_STREQ(parser.FindGlobal("$GameTitle")->Text(), "밤의 학교");
    EXPECT_STREQ(parser.FindGlobal("$Chapter")->Text(), "프롤로그");
    // The globals already hold their values after LoadText, a number in intValue and a string
    // through Text().
    EXPECT_EQ(parser.FindGlobal("$DemoVersion")->intValue, 1);
}

} // namespace
