#pragma once

// A private scratch folder for fuzz targets whose loaders read only from a path. Each input's
// files are removed after its run (Clear) and the folder itself when the process ends, so that a
// long run does not fill the disk.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

class FuzzScratch {
  public:
    FuzzScratch() {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "dusk-fuzz-XXXXXX").string();
        if (const char* made = mkdtemp(pattern.data()))
            folder = made;
        if (folder.empty())
            std::abort();
    }
    ~FuzzScratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;

    const std::string& Folder() const { return folder; }
    std::string File(const std::string& name) const { return folder + "/" + name; }

    // Removes everything in the folder except the named file (a fixed companion input).
    void Clear(const std::string& keep = {}) const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (keep.empty() || entry.path().filename() != keep)
                std::filesystem::remove_all(entry.path(), ec);
    }

  private:
    std::string folder;
};
