#pragma once

#include <cstdint>

// The engine's key codes (0-152) and the keyboard scan codes they are read through. Scan codes
// are the classic set-1 numbers (extended keys with bit 7 set), which the key configuration and
// every menu were written against.
namespace ZKeys {

constexpr int32_t CodeCount = 153;
constexpr int32_t ScanCount = 256;
constexpr int32_t NoCode = -1;

constexpr uint8_t ScanEscape = 1;
constexpr uint8_t ScanLeftShift = 42;
constexpr uint8_t ScanRightShift = 54;

// Scan code whose key state answers a key-state query for an engine key code; -1 outside 0-152.
int32_t ScanFromCode(int32_t code);

// Engine key code a press of the scan code queues, or NoCode when the key queues nothing.
int32_t CodeFromScan(int32_t scan, bool shifted);

// Scan code of an SDL scan code, or 0 for keys the keyboard does not report.
uint8_t ScanFromSdl(int32_t sdlScancode);

} // namespace ZKeys
