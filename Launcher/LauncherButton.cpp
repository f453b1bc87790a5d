/*
 * Animates a button's light: entering steps by 32, lit in one tick; leaving steps by -3, so 32
 * reaches 2 after ten ticks and 0 on the eleventh.
 */
#include "Launcher/LauncherButton.h"

#include "Launcher/Launcher.h"

void LauncherButton::PointerEnter() {
    if (!enabled)
        return;
    step = kEnterStep;
    owner.StartAnimation();
}

void LauncherButton::PointerLeave() {
    if (!enabled)
        return;
    step = kLeaveStep;
    owner.StartAnimation();
}

bool LauncherButton::Advance() {
    if (step == 0)
        return false;
    level += step;
    if (level < 1) {
        level = 0;
        step = 0;
    } else if (level > kLit - 1) {
        level = kLit;
        step = 0;
    }
    return true;
}
