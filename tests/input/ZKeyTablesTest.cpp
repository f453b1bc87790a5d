/*
 * Checks the tables that translate between SDL keys, scan codes and the engine's key codes, in
 * both directions. A key press goes from an SDL key to a scan code and from there, depending on
 * shift, to an engine code; a query goes back from an engine code to the scan code of its key.
 * Sample rows pin down the single steps, and a final sweep over SDL's keys shows that the steps
 * fit together.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "plugin/input/ZKeyTables.h"

namespace {

// One key: its scan code and the engine codes expected without and with shift.
struct ScanCase {
    int scan;
    int plain;
    int shifted;
};

// Letters give their capital in both columns, so the code does not tell the case: scan 30 is 'A'
// either way, while scan 2 is '1' or '!'. Keys without a character use codes from 128 up.
TEST(ZKeyTables, ScanCodesQueueTheirPlainAndShiftedCodes) {
    const ScanCase cases[] = {
        {0, 0, 0},       {1, 27, 27},     {2, '1', '!'},   {3, '2', '@'},   {10, '9', '('},
        {11, '0', ')'},  {12, '-', '_'},  {13, '=', '+'},  {14, 8, 8},      {15, 9, 9},
        {16, 'Q', 'Q'},  {25, 'P', 'P'},  {26, '[', '{'},  {27, ']', '}'},  {28, 13, 13},
        {29, 128, 128},  {30, 'A', 'A'},  {38, 'L', 'L'},  {39, ';', ':'},  {40, '\'', '"'},
        {41, '`', '~'},  {42, 129, 129},  {43, '\\', '|'}, {44, 'Z', 'Z'},  {50, 'M', 'M'},
        {51, ',', '<'},  {52, '.', '>'},  {53, '/', '?'},  {54, 130, 130},  {55, '*', '*'},
        {56, 131, 131},  {57, ' ', ' '},  {58, 132, 132},  {59, 133, 133},  {68, 142, 142},
        {69, 145, 145},  {70, 146, 146},  {87, 143, 143},  {88, 144, 144},  {200, 147, 147},
        {201, 151, 151}, {203, 149, 149}, {205, 150, 150}, {208, 148, 148}, {209, 152, 152},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(ZKeys::CodeFromScan(c.scan, false), c.plain) << "scan " << c.scan;
        EXPECT_EQ(ZKeys::CodeFromScan(c.scan, true), c.shifted) << "scan " << c.scan;
    }
}

// The last two, -1 and 256, lie just outside the 256 scan codes and must be answered without
// reading past the table.
TEST(ZKeyTables, OtherKeysQueueNothing) {
    for (int scan : {71, 78, 83, 156, 157, 184, 199, 207, 210, 211, 255, -1, 256})
        EXPECT_EQ(ZKeys::CodeFromScan(scan, false), ZKeys::NoCode) << "scan " << scan;
}

// Both columns lead back to the same key: '1' and '!' give scan 2. '*' gives 55, the key that
// types it without shift.
TEST(ZKeyTables, CodesNameTheKeyThatTypesThem) {
    const std::pair<int, int> cases[] = {
        {8, 14},
        {9, 15},
        {13, 28},
        {27, 1},
        {32, 57},
        {'A', 30},
        {'H', 35},
        {'Z', 44},
        {'1', 2},
        {'!', 2},
        {'0', 11},
        {')', 11},
        {'@', 3},
        {'*', 55},
        {'_', 12},
        {'+', 13},
        {'{', 26},
        {'}', 27},
        {':', 39},
        {'"', 40},
        {'~', 41},
        {'|', 43},
        {'<', 51},
        {'?', 53},
        {128, 29},
        {129, 42},
        {130, 54},
        {131, 56},
        {132, 58},
        {133, 59},
        {142, 68},
        {143, 87},
        {144, 88},
        {145, 69},
        {146, 70},
        {147, 200},
        {148, 208},
        {149, 203},
        {150, 205},
        {151, 201},
        {152, 209},
        // Codes no key types name the scan code of the same number: lower-case letters are
        // not letter keys.
        {97, 97},
        {122, 122},
        {0, 0},
        {5, 5},
        {127, 127},
    };
    for (auto [code, scan] : cases)
        EXPECT_EQ(ZKeys::ScanFromCode(code), scan) << "code " << code;
    // 152 is the highest code with a key; 153 and negative codes give -1, which is no scan code.
    EXPECT_EQ(ZKeys::ScanFromCode(-1), -1);
    EXPECT_EQ(ZKeys::ScanFromCode(153), -1);
}

// A key can have a scan code and still queue nothing, as right Ctrl does with 157. An unknown key
// gives 0.
TEST(ZKeyTables, SdlKeysMapToTheirScanCodes) {
    const std::pair<SDL_Scancode, int> cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},       {SDL_SCANCODE_1, 2},      {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_A, 30},           {SDL_SCANCODE_H, 35},     {SDL_SCANCODE_Q, 16},
        {SDL_SCANCODE_Z, 44},           {SDL_SCANCODE_M, 50},     {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_RSHIFT, 54},      {SDL_SCANCODE_F1, 59},    {SDL_SCANCODE_F10, 68},
        {SDL_SCANCODE_F12, 88},         {SDL_SCANCODE_UP, 200},   {SDL_SCANCODE_PAGEDOWN, 209},
        {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (auto [sdl, scan] : cases)
        EXPECT_EQ(ZKeys::ScanFromSdl(sdl), scan) << SDL_GetScancodeName(sdl);
    // Every scan code that queues an engine code can be reached from some SDL key.
    bool reached[256] = {};
    // The result is used as an index unchecked, so ScanFromSdl has to stay within 0 to 255 for the
    // whole range of SDL scancodes.
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl)
        reached[ZKeys::ScanFromSdl(sdl)] = true;
    // Starts at 1 because 0 is the answer for an unknown key; reaching it would prove nothing.
    for (int scan = 1; scan < 256; ++scan) {
        if (ZKeys::CodeFromScan(scan, false) != ZKeys::NoCode) {
            EXPECT_TRUE(reached[scan]) << "scan " << scan;
        }
    }
}

} // namespace
