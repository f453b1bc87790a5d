#pragma once

#include <cstdint>
#include <string>

#include "objects/ZObjSchool.h"

// The level prototype used while a map is named on the command line: every level the scripts
// create loads that map in place of their own, so a run loads one map, and the scripts' level
// (its name, its place in the world) is the option's.
class ZLevelMapOption final : public ZObjSchool {
  public:
    explicit ZLevelMapOption(std::string map) : map(std::move(map)) {}

    ZObjBase* Create(const char* args) override;
    // Levels asked for so far, made or not (a map that failed once is not loaded again).
    int32_t Asked() const { return asked; }

  private:
    std::string map;
    int32_t asked = 0;
};
