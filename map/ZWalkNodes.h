#pragma once

#include <vector>

// Reads a level's walk nodes (".wnd"): positions, three floats each. A missing file, or a node
// count that the file cannot hold, gives no nodes (false).
bool ZReadWalkNodes(const char* path, std::vector<float>& positions);
