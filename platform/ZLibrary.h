#pragma once

// Loading plug-in libraries at run time.
using ZLibraryHandle = void*;

// Loads a library by file name. A name without a folder is looked for in the current directory
// (not on the system's library path). Null when it cannot be loaded.
ZLibraryHandle ZLoadLibrary(const char* path);
// The address of an exported symbol, null when the library has none of that name.
void* ZGetLibrarySymbol(ZLibraryHandle library, const char* name);
void ZFreeLibrary(ZLibraryHandle library);
// Why the last ZLoadLibrary failed, as the system says it (empty when it did not say).
const char* ZLibraryError();
