/*
 * Shows messages and questions through FLTK boxes, or through stderr and an environment variable
 * when boxes are switched off.
 */
#include "Launcher/LauncherMessages.h"

#include <FL/fl_ask.H>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Quiet() {
    const char* quiet = std::getenv("DUSK_NO_MESSAGEBOX");
    // A variable that is set but empty counts as not set.
    return quiet && *quiet;
}

} // namespace

void LauncherShowMessage(const std::string& text, const char* caption) {
    if (Quiet()) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text.c_str());
        return;
    }
    fl_message_title(caption ? caption : "");
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    fl_message("%s", text.c_str());
}

bool LauncherConfirm(const std::string& text, const char* caption) {
    if (Quiet()) {
        const char* answer = std::getenv("DUSK_MESSAGEBOX_ANSWER");
        // The match is exact: "OK" in capitals counts as Cancel.
        const bool ok = answer && std::strcmp(answer, "ok") == 0;
        std::fprintf(stderr, "%s: %s [%s]\n", caption ? caption : "", text.c_str(),
                     ok ? "OK" : "Cancel");
        return ok;
    }
    fl_message_title(caption ? caption : "");
    // Button 1 is the default (Enter); Escape and closing answer Cancel.
    return fl_choice("%s", "Cancel", "OK", nullptr, text.c_str()) == 1;
}
