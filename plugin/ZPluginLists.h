#pragma once

#include <vector>

#include "devices/ZDevice.h"

// The plug-in's descriptor lists, one per device kind, built on first use (probing the video
// drivers needs a hidden window, and a program that only lists devices should not pay for the
// other kinds). Each kind's builder lives with its devices.
void ZBuildVideoDescriptors(std::vector<ZVideoDevice*>& list);
void ZBuildAudioDescriptors(std::vector<ZAudioDevice*>& list);
void ZBuildInputDescriptors(std::vector<ZInputDevice*>& list);
