#pragma once

#include <cstdint>

// Run state of the script interpreter: the statement loops end as soon as they see Stop.
enum ZRunState : int32_t {
    kRunNormal = 0,
    kRunChangingScript = 1, // a script change is loading the new script
    kRunStop = 2,           // the running function ends: a script change happened
};
