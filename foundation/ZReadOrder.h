#pragma once

#include <string>
#include <vector>

// Where the file layer finds names on disk. The game sets it once at start-up from the
// platform's data paths; until then (tools, tests) a name is opened as given, relative to the
// current directory, and a relative pack name is mounted from there.
struct ZReadOrder {
    // Searched in order before the packs; "" is the current directory.
    std::vector<std::string> folders;
    // Where a relative pack name is mounted from; "" is the current directory.
    std::string packFolder;
    // Files the player named on the command line: they, and the files beside them with the same
    // name before the extension (a map's side files), are read where they lie.
    std::vector<std::string> playerFiles;
};

void ZSetReadOrder(ZReadOrder order);
// Back to names as given.
void ZClearReadOrder();

// How ZOpenFile looks a name up on disk: the candidate paths in order, separators "/". False
// (with a line on stderr) when the name is refused: a data name that climbs out of the folders
// is looked up neither on disk nor in the packs.
bool ZDiskCandidates(const char* name, std::vector<std::string>& candidates);
// The path a relative pack name is mounted from.
std::string ZPackDiskPath(const char* name);
