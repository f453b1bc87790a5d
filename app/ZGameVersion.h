#pragma once

// Version text shown by --version and in the console.
const char* ZGameVersion();
