#pragma once

// Version text shown by --version and in the console.
const char* ZGameVersion();

// The version and the build (source revision, build type, compiler): what a recording names, so
// that it replays only on the build that made it.
const char* ZBuildIdentity();
