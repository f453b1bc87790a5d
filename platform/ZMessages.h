#pragma once

#include <cstdint>

// The engine's window-message codes. They keep the numbers of the original window system, so
// that hooks, saved tables and tests speak of the same messages everywhere.
namespace ZMsg {
constexpr uint32_t Create = 0x0001;
constexpr uint32_t Destroy = 0x0002;
constexpr uint32_t Move = 0x0003; // lParam: x low 16 bits, y high 16 bits (client origin)
constexpr uint32_t Size = 0x0005; // wParam: size kind; lParam: width low, height high
constexpr uint32_t Activate = 0x0006;
constexpr uint32_t SetFocus = 0x0007;
constexpr uint32_t KillFocus = 0x0008;
constexpr uint32_t Paint = 0x000F;
constexpr uint32_t Close = 0x0010;
constexpr uint32_t Quit = 0x0012;
constexpr uint32_t ActivateApp = 0x001C; // wParam: 1 active, 0 inactive
constexpr uint32_t InputLangChange = 0x0051;
constexpr uint32_t KeyDown = 0x0100;
constexpr uint32_t KeyUp = 0x0101;
constexpr uint32_t Char = 0x0102;
constexpr uint32_t SysKeyDown = 0x0104;
constexpr uint32_t SysKeyUp = 0x0105;
constexpr uint32_t ImeStartComposition = 0x010D;
constexpr uint32_t ImeEndComposition = 0x010E;
constexpr uint32_t ImeComposition = 0x010F;
constexpr uint32_t InitDialog = 0x0110;
constexpr uint32_t Timer = 0x0113;
constexpr uint32_t MouseMove = 0x0200;
constexpr uint32_t LButtonDown = 0x0201;
constexpr uint32_t LButtonUp = 0x0202;
constexpr uint32_t RButtonDown = 0x0204;
constexpr uint32_t RButtonUp = 0x0205;
constexpr uint32_t MButtonDown = 0x0207;
constexpr uint32_t MButtonUp = 0x0208;
constexpr uint32_t MouseWheel = 0x020A;
constexpr uint32_t ImeSetContext = 0x0281;
constexpr uint32_t ImeNotify = 0x0282;
constexpr uint32_t ImeControl = 0x0283;
constexpr uint32_t ImeCompositionFull = 0x0284;
constexpr uint32_t ImeChar = 0x0286;
constexpr uint32_t User = 0x0400;

// Size kinds carried in wParam of Size.
constexpr uint32_t SizeRestored = 0;
constexpr uint32_t SizeMinimized = 1;
constexpr uint32_t SizeMaximized = 2;

constexpr int32_t PackXY(int32_t x, int32_t y) {
    return static_cast<int32_t>((static_cast<uint32_t>(x) & 0xFFFFu) |
                                ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}
constexpr int32_t LowWord(int32_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}
constexpr int32_t HighWord(int32_t v) {
    return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF);
}
} // namespace ZMsg
