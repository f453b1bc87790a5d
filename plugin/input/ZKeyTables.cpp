/*
 * Translates keys between three numberings: SDL scan codes, set-1 scan codes and the engine's key
 * codes. The three lookup tables are built at compile time, and the code-to-scan table is derived
 * from the scan-to-code table, which therefore has to come first. A key event passes through
 * ScanFromSdl when it is recorded and through CodeFromScan when its press is applied; a key-state
 * query goes the other way, through ScanFromCode. The functions only check the range and look up,
 * so they share no changing state.
 */
#include "plugin/input/ZKeyTables.h"

#include <array>

#include <SDL.h>

namespace ZKeys {
namespace {

// Sixteen bits hold both NoCode and the codes up to 152, which a signed byte could not.
struct CodePair {
    int16_t plain = NoCode;
    int16_t shifted = NoCode;
};

// Scan codes not set here keep NoCode in both halves, so a press of such a key changes its key
// state but queues no code; keypad 7, scan 71, is one.
constexpr std::array<CodePair, ScanCount> BuildScanTable() {
    std::array<CodePair, ScanCount> t{};
    auto same = [&t](int scan, int code) { t[scan] = {int16_t(code), int16_t(code)}; };
    auto pair = [&t](int scan, int plain, int shifted) {
        t[scan] = {int16_t(plain), int16_t(shifted)};
    };
    same(0, 0);
    same(1, 27);
    // The digit row starts at scan 2, so index 7 gives scan 9 with '8' plain and '*' shifted.
    const char digits[] = "1234567890";
    const char digitsShifted[] = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i)
        pair(2 + i, digits[i], digitsShifted[i]);
    pair(12, '-', '_');
    pair(13, '=', '+');
    same(14, 8);
    same(15, 9);
    // Letters give the capital's code in both shift states, so a lower-case code is never queued.
    const char top[] = "QWERTYUIOP";
    for (int i = 0; i < 10; ++i)
        same(16 + i, top[i]);
    pair(26, '[', '{');
    pair(27, ']', '}');
    same(28, 13);
    same(29, 128);
    const char middle[] = "ASDFGHJKL";
    for (int i = 0; i < 9; ++i)
        same(30 + i, middle[i]);
    pair(39, ';', ':');
    pair(40, '\'', '"');
    pair(41, '`', '~');
    same(42, 129);
    pair(43, '\\', '|');
    const char bottom[] = "ZXCVBNM";
    for (int i = 0; i < 7; ++i)
        same(44 + i, bottom[i]);
    pair(51, ',', '<');
    pair(52, '.', '>');
    pair(53, '/', '?');
    same(54, 130);
    same(55, 42);
    same(56, 131);
    same(57, 32);
    same(58, 132);
    for (int i = 0; i < 10; ++i)
        same(59 + i, 133 + i);
    same(69, 145);
    same(70, 146);
    same(87, 143);
    same(88, 144);
    // Codes 147-152 do not rise with the scan codes (203 gives 149, 208 gives 148), so each pair
    // is written out.
    same(200, 147);
    same(201, 151);
    same(203, 149);
    same(205, 150);
    same(208, 148);
    same(209, 152);
    return t;
}

constexpr auto kScanToCode = BuildScanTable();

// The passes build on each other: identity first, then the inverted scan table, then fixed entries
// that override both.
constexpr std::array<uint8_t, CodeCount> BuildCodeTable() {
    std::array<uint8_t, CodeCount> t{};
    // By default a code names the scan code with the same number.
    for (int c = 0; c < CodeCount; ++c)
        t[c] = uint8_t(c);
    // A code that a key types, in either shift state, names that key. Only the printable
    // range is inverted: control and special codes have fixed keys below.
    for (int scan = 0; scan < ScanCount; ++scan) {
        // The range test also keeps out NoCode, which as -1 would index before the table.
        for (int code : {kScanToCode[scan].plain, kScanToCode[scan].shifted})
            if (code >= 33 && code <= 126)
                t[code] = uint8_t(scan);
    }
    t[8] = 14;
    t[9] = 15;
    t[13] = 28;
    t[27] = 1;
    t[32] = 57;
    // Shift-8 also types the asterisk; the keypad key is the one that answers for it.
    t[42] = 55;
    // Scan codes for codes 128-152 in order, mirroring the scan table: code 143 takes entry 15,
    // scan 87, the key that queues 143. Change both tables together, or a state query would look
    // at another key than the one that queued the code.
    const uint8_t special[] = {29, 42, 54, 56, 58, 59, 60,  61,  62,  63,  64,  65, 66,
                               67, 68, 87, 88, 69, 70, 200, 208, 203, 205, 201, 209};
    for (int i = 0; i < 25; ++i)
        t[128 + i] = special[i];
    return t;
}

constexpr auto kCodeToScan = BuildCodeTable();

// No key types 'a', so it keeps the default, its own number 97.
static_assert(kCodeToScan['A'] == 30 && kCodeToScan['!'] == 2 && kCodeToScan['a'] == 'a');
static_assert(kCodeToScan[152] == 209 && kCodeToScan['~'] == 41 && kCodeToScan['*'] == 55);

struct SdlScan {
    int16_t sdl;
    uint8_t scan;
};

// Keys beyond the letters, digits and function keys, which SDL numbers in blocks.
constexpr SdlScan kSdlOthers[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100},
    {SDL_SCANCODE_F14, 101},
    {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_INTERNATIONAL2, 112},
    {SDL_SCANCODE_INTERNATIONAL1, 115},
    {SDL_SCANCODE_INTERNATIONAL4, 121},
    {SDL_SCANCODE_INTERNATIONAL5, 123},
    {SDL_SCANCODE_INTERNATIONAL3, 125},
    {SDL_SCANCODE_KP_EQUALS, 141},
    {SDL_SCANCODE_LANG2, 241},
    {SDL_SCANCODE_LANG1, 242},
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_MUTE, 160},
    {SDL_SCANCODE_VOLUMEDOWN, 174},
    {SDL_SCANCODE_VOLUMEUP, 176},
    {SDL_SCANCODE_KP_COMMA, 179},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},
    {SDL_SCANCODE_APPLICATION, 221},
    {SDL_SCANCODE_POWER, 222},
    {SDL_SCANCODE_SLEEP, 223},
};

// Entries left at 0 mark keys that are not reported; ZInputSource drops their events.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> BuildSdlTable() {
    std::array<uint8_t, SDL_NUM_SCANCODES> t{};
    // In alphabetical order, as SDL numbers letters: Q, index 16, gives scan 16, which the scan
    // table turns back into 'Q'.
    const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; ++i)
        t[SDL_SCANCODE_A + i] = letters[i];
    for (int i = 0; i < 10; ++i) // SDL orders the digit row 1-9, 0 as the keys stand
        t[SDL_SCANCODE_1 + i] = uint8_t(2 + i);
    // Stops at F10 because scan 69 belongs to Num Lock; F11 and F12 come from the list above.
    for (int i = 0; i < 10; ++i)
        t[SDL_SCANCODE_F1 + i] = uint8_t(59 + i);
    for (const SdlScan& s : kSdlOthers)
        t[s.sdl] = s.scan;
    return t;
}

constexpr auto kSdlToScan = BuildSdlTable();

} // namespace

// Not a strict inverse of CodeFromScan: shifted scan 9 queues '*' (42), yet code 42 answers with
// scan 55.
int32_t ScanFromCode(int32_t code) {
    if (code < 0 || code >= CodeCount)
        return -1;
    return kCodeToScan[static_cast<size_t>(code)];
}

int32_t CodeFromScan(int32_t scan, bool shifted) {
    if (scan < 0 || scan >= ScanCount)
        return NoCode;
    const CodePair& p = kScanToCode[static_cast<size_t>(scan)];
    return shifted ? p.shifted : p.plain;
}

// The range check comes before the cast, since a negative number would turn into a huge index.
uint8_t ScanFromSdl(int32_t sdlScancode) {
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES)
        return 0;
    return kSdlToScan[static_cast<size_t>(sdlScancode)];
}

} // namespace ZKeys
