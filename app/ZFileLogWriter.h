#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// Writes the file layer's record of a run ("disk PATH", "pack NAME", "missing NAME",
// "write PATH", one a line) to a file for as long as it lives.
class ZFileLogWriter {
  public:
    ZFileLogWriter() = default;
    ~ZFileLogWriter();
    ZFileLogWriter(const ZFileLogWriter&) = delete;
    ZFileLogWriter& operator=(const ZFileLogWriter&) = delete;

    // False with the reason when the file cannot be made.
    bool Open(const std::string& path, std::string& reason);

  private:
    std::FILE* file = nullptr;
    std::mutex lock; // files are opened by the sound threads too
};
