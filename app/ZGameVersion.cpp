#include "app/ZGameVersion.h"

const char* ZGameVersion() {
    return "DuskHall 0.1";
}
