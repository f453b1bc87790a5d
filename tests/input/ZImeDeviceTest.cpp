/*
 * Checks the input method device, which takes text by two ways: messages given to OnMessage and
 * SDL text events. Finished characters wait in a queue that Query(3, 0) empties one value at a
 * time, with 0 for empty, while Query(3, -2) shows the character being composed without removing
 * it. A device ignores input until Reset has enabled it. Plain literals here are CP949 and stand
 * for what the device gives out; u8 literals are the UTF-8 that SDL delivers.
 */
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "platform/ZMessages.h"
#include "platform/ZSdlWindow.h"
#include "plugin/input/ZImeDevice.h"
#include "tests/input/InputTestSupport.h"

namespace {

// A two-byte CP949 character as the queue reports it: lead byte low, trail byte high.
int Packed(const char* cp949) {
    // The casts keep bytes above 127 from being sign-extended, which would spoil the other half.
    // The bytes C7 D1 become 0xD1C7, and a one-byte string gives just its character.
    return static_cast<uint8_t>(cp949[0]) | (static_cast<uint8_t>(cp949[1]) << 8);
}

class ImeTest : public testing::Test {
  protected:
    void SetUp() override {
        ime.reset(static_cast<ZImeDevice*>(prototype.Create("", ZWindowFromSdl(window.Get()))));
        ASSERT_NE(ime, nullptr);
        ime->Reset();
    }
    // Takes values until the 0 that means empty, so the queue is empty afterwards.
    std::vector<int> Drain() {
        std::vector<int> values;
        for (int v; (v = ime->Query(3, 0)) != 0;)
            values.push_back(v);
        return values;
    }

    InputWindow window;
    ZImeDevice prototype;
    // Declared last so that the device is destroyed before the window it was created on.
    std::unique_ptr<ZImeDevice> ime;
};

TEST(ImePrototype, NameModesAndCreation) {
    ZImeDevice prototype;
    EXPECT_STREQ(prototype.GetName(), "Ime");
    EXPECT_STREQ(prototype.GetModeList(), "");
    std::unique_ptr<ZInputDevice> made(prototype.Create("whatever", nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetName(), "Ime");
    EXPECT_NE(made->GetMessageHook(), nullptr);
}

// OnMessage returns 0 for a character whether or not the device is enabled, so only the queue
// shows that it was taken. The text event also reaches the fixture's own enabled device, which
// does not affect this one.
TEST_F(ImeTest, MessagesReachOnlyAnEnabledDevice) {
    std::unique_ptr<ZImeDevice> fresh(static_cast<ZImeDevice*>(prototype.Create("", nullptr)));
    EXPECT_FALSE(fresh->Enabled());
    EXPECT_EQ(fresh->OnMessage(ZMsg::ImeStartComposition, 0, 0), 0);
    EXPECT_EQ(fresh->OnMessage(ZMsg::Char, 'a', 0), 0);
    PushTextInput(Utf8(u8"가"));
    EXPECT_EQ(fresh->Query(3, 0), 0);
    fresh->Reset();
    EXPECT_TRUE(fresh->Enabled());
    EXPECT_EQ(fresh->OnMessage(ZMsg::Char, 'a', 0), 0);
    EXPECT_EQ(fresh->Query(3, 0), 'a');
}

TEST_F(ImeTest, CharacterMessagesKeepPrintableAndControlCodes) {
    // Adding 0u makes the letters unsigned, as a braced list in a for loop needs a single type. Of
    // these codes 9, 31 and all from 123 up are dropped.
    for (uint32_t c :
         {8u, 9u, 13u, 27u, 31u, 32u, 'a' + 0u, 'Z' + 0u, 122u, 123u, 124u, 125u, 126u, 127u, 200u})
        EXPECT_EQ(ime->OnMessage(ZMsg::Char, c, 0), 0);
    EXPECT_EQ(Drain(), (std::vector<int>{8, 13, 27, 32, 'a', 'Z', 122}));
}

// A result of 1 means the device has dealt with the message. For ImeNotify it depends on wParam:
// the four named codes give 1, another code gives 0.
TEST_F(ImeTest, MessageResults) {
    struct Case {
        uint32_t message, wParam;
        int32_t handled;
    } cases[] = {
        {ZMsg::ImeStartComposition, 0, 1},
        {ZMsg::ImeEndComposition, 0, 1},
        {ZMsg::ImeComposition, 0, 1},
        {ZMsg::ImeSetContext, 1, 0},
        {ZMsg::ImeNotify, ZIme::NotifyChangeCandidate, 1},
        {ZMsg::ImeNotify, ZIme::NotifyCloseCandidate, 1},
        {ZMsg::ImeNotify, ZIme::NotifyOpenCandidate, 1},
        {ZMsg::ImeNotify, ZIme::NotifySetOpenStatus, 1},
        {ZMsg::ImeNotify, 0x000B, 0},
        {ZMsg::ImeControl, 0, 1},
        {ZMsg::ImeCompositionFull, 0, 1},
        {ZMsg::InputLangChange, 0, 0},
        {ZMsg::KeyDown, 0, 0},
        {ZMsg::ActivateApp, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ime->OnMessage(c.message, c.wParam, 0), c.handled) << std::hex << c.message;
}

TEST_F(ImeTest, ResultsPackTwoBytesLeadLow) {
    const char* han = "한"; // CP949 in this build
    // Guards the encoding of the literals: in UTF-8 this syllable would take three bytes and the
    // values below would not hold.
    ASSERT_EQ(std::strlen(han), 2u);
    ime->PushResult(han);
    ime->PushResult("ab");  // only ever two bytes
    ime->PushResult("xyz"); // the third byte is not taken
    ime->PushResult("");
    ime->PushResult(nullptr);
    EXPECT_EQ(Drain(), (std::vector<int>{Packed(han), 'a', 'b', 'x', 'y'}));
    EXPECT_EQ(Packed(han), 0xD1C7);
    // Storing the value in memory order gives the CP949 bytes back.
    ime->PushResult(han);
    int v = ime->Query(3, 0);
    char bytes[3] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8), 0};
    EXPECT_STREQ(bytes, han);
}

// Of 600 two-byte characters 512 stay and 88 are lost. The limit counts characters, so none is
// split into a lone lead or trail byte.
TEST_F(ImeTest, QueueKeepsWholeCharactersWhenFull) {
    for (int i = 0; i < 600; ++i)
        ime->PushResult("가");
    std::vector<int> values = Drain();
    EXPECT_EQ(values.size(), 512u);
    for (int v : values)
        ASSERT_EQ(v, Packed("가"));
}

TEST_F(ImeTest, CompositionKeepsAtMostTwoBytes) {
    EXPECT_EQ(ime->Query(3, -1), 1);
    EXPECT_EQ(ime->Query(3, -2), 0);
    ime->SetComposition("하", nullptr);
    EXPECT_EQ(ime->Query(3, -2), Packed("하"));
    // Two syllables are four bytes, over the limit of two, so the text is ignored as a whole and
    // not cut to its first syllable.
    ime->SetComposition("한글", nullptr);
    EXPECT_EQ(ime->Query(3, -2), Packed("하")) << "longer text keeps the previous one";
    ime->SetComposition(nullptr, nullptr);
    EXPECT_EQ(ime->Query(3, -2), Packed("하"));
    ime->SetComposition("q", nullptr);
    EXPECT_EQ(ime->Query(3, -2), 'q');
    EXPECT_EQ(ime->Query(2, -1), 0);
}

TEST_F(ImeTest, KoreanTextThroughComposition) {
    // Typing "한글" with a Korean input method: the syllable grows while it is composed, and
    // finishing it hands over the result.
    PushTextEditing(Utf8(u8"ㅎ"));
    EXPECT_TRUE(ime->Composing());
    EXPECT_EQ(ime->Query(3, -2), Packed("ㅎ"));
    PushTextEditing(Utf8(u8"하"));
    PushTextEditing(Utf8(u8"한"));
    EXPECT_EQ(ime->Query(3, -2), Packed("한"));
    EXPECT_EQ(ime->Query(3, 0), 0) << "nothing is typed while composing";
    // The finished syllable goes to the queue and waits there while the next one is composed.
    PushTextInput(Utf8(u8"한"));
    PushTextEditing(Utf8(u8"그"));
    EXPECT_EQ(ime->Query(3, -2), Packed("그"));
    PushTextEditing(Utf8(u8"글"));
    PushTextInput(Utf8(u8"글"));
    // An empty editing text ends the composition but leaves the queued results alone.
    PushTextEditing("");
    EXPECT_FALSE(ime->Composing());
    EXPECT_EQ(ime->Query(3, -2), 0);
    EXPECT_EQ(Drain(), (std::vector<int>{Packed("한"), Packed("글")}));
}

// Taking the letters, the space and the exclamation mark here too would enter them twice.
TEST_F(ImeTest, OneTextEventWithSeveralCharactersFeedsThemOneByOne) {
    // Plain characters of the same text come as character messages; the text event brings
    // only what the input method composed.
    PushTextInput(Utf8(u8"가a나 b다!"));
    EXPECT_EQ(Drain(), (std::vector<int>{Packed("가"), Packed("나"), Packed("다")}));
}

TEST_F(ImeTest, TextCp949CannotHoldIsDropped) {
    // An emoji, a Thai letter and a stray byte between syllables.
    PushTextInput(Utf8(u8"가\U0001F600나\u0E01") + "\x80" + Utf8(u8"다"));
    EXPECT_EQ(Drain(), (std::vector<int>{Packed("가"), Packed("나"), Packed("다")}));
    PushTextEditing(Utf8(u8"\U0001F600"));
    EXPECT_FALSE(ime->Composing());
    // With the emoji dropped, the remaining syllable fits the two-byte limit and becomes the
    // composition.
    PushTextEditing(Utf8(u8"\U0001F600한"));
    EXPECT_EQ(ime->Query(3, -2), Packed("한"));
}

TEST_F(ImeTest, KeyEventsTypeNothing) {
    // Control characters come as character messages too, never from the keys themselves.
    PushKey(SDL_SCANCODE_BACKSPACE, true);
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_A, true);
    EXPECT_EQ(ime->Query(3, 0), 0);
}

// The fixture has already called Reset once, so this also shows that a repeated call discards what
// was queued since.
TEST_F(ImeTest, ResetEmptiesTheQueue) {
    ime->PushResult("z");
    ime->Reset();
    EXPECT_EQ(ime->Query(3, 0), 0);
    EXPECT_EQ(ime->Query(0, 0), 0);
}

} // namespace
