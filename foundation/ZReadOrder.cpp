/*
 * Decides which disk paths a name stands for. Without an active order, names pass through with
 * only their separators changed. With one, player files keep their own path, while other names
 * must pass the containment check and are then joined to each folder in turn.
 */
#include "foundation/ZReadOrder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/ZDataName.h"

namespace {

// Set once at start-up and read on the main thread only (file access is main-thread work).
bool gActive = false;
ZReadOrder gOrder;

std::string Slashed(const char* name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string Stem(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, so "v1.2/arena" stays whole, while
    // "v1/arena.map" becomes "v1/arena".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool PlayerFile(const std::string& path) {
    const std::string stem = Stem(path);
    // The comparison covers the folder part and is case-sensitive. Empty entries are skipped, as
    // their empty stem would match an empty path.
    for (const std::string& file : gOrder.playerFiles)
        if (!file.empty() && Stem(Slashed(file.c_str())) == stem)
            return true;
    return false;
}

} // namespace

void ZSetReadOrder(ZReadOrder order) {
    gOrder = std::move(order);
    gActive = true;
}

void ZClearReadOrder() {
    gOrder = ZReadOrder();
    gActive = false;
}

bool ZDiskCandidates(const char* name, std::vector<std::string>& candidates) {
    candidates.clear();
    const std::string path = Slashed(name);
    if (!gActive || PlayerFile(path)) {
        candidates.push_back(path);
        return true;
    }
    // Checked after the player files, which may therefore lie outside the folders. A refusal
    // leaves candidates empty.
    if (!ZIsContainedName(name)) {
        std::fprintf(stderr, "data name \"%s\" refused: it climbs out of the game's folders\n",
                     name);
        return false;
    }
    for (const std::string& folder : gOrder.folders)
        candidates.push_back(Join(folder, path));
    return true;
}

std::string ZPackDiskPath(const char* name) {
    const std::string path = Slashed(name);
    if (!gActive || path.empty() || path[0] == '/')
        return path;
    return Join(gOrder.packFolder, path);
}
