#pragma once

// The modal "Device Setting" dialog over the plug-ins of the current directory. Returns 1 when
// "Set" stored a choice, 2 when the dialog was cancelled or closed.
int LauncherRunDeviceDialog();
