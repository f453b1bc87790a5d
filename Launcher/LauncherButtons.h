#pragma once

#include <memory>

#include "Launcher/LauncherButton.h"

// The button of a slot (0 to 9) at its position, or null past the last slot.
std::unique_ptr<LauncherButton> LauncherMakeButton(Launcher& owner, int slot);
// The label picture of a slot.
int LauncherButtonLabel(int slot);
