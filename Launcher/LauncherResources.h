#pragma once

#include <cstdint>
#include <span>

// The launcher's pictures, kept in the program as Windows BMP files (8 bits per pixel with a
// palette) under their resource numbers. The painter draws them at build time.
namespace LauncherResourceId {
constexpr int Background = 121;
constexpr int StartGame = 177;
constexpr int DeviceSetting = 176;
constexpr int SystemCheck = 178;
constexpr int Readme = 179;
constexpr int HomePage = 180;
constexpr int LatestVersion = 181;
constexpr int Uninstall = 182;
constexpr int Credits = 183;
constexpr int Exit = 184;
constexpr int InstallGame = 185;
constexpr int Close = 140;
} // namespace LauncherResourceId

// The stored BMP of a resource, empty when the program holds none of that number.
std::span<const uint8_t> LauncherResource(int id);
