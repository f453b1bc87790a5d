/*
 * Holds the shared state in a function static, which is built on the first call and so is ready
 * even during static initialisation.
 */
#include "app/ZGameState.h"

ZGameState& ZTheGame() {
    static ZGameState state;
    return state;
}
