#pragma once

#include <string>

// The launcher's message boxes. With DUSK_NO_MESSAGEBOX set (tests, scripted runs) the text goes
// to stderr as "caption: text" and the call returns at once; a question is then answered by
// DUSK_MESSAGEBOX_ANSWER ("ok", anything else is Cancel).
void LauncherShowMessage(const std::string& text, const char* caption);
bool LauncherConfirm(const std::string& text, const char* caption);
