/*
 * Creates each level from the named map whatever arguments it is passed, and counts the request
 * before the base class tries it, so failures count too.
 */
#include "app/ZLevelMapOption.h"

ZObjBase* ZLevelMapOption::Create(const char*) {
    ++asked;
    const std::string args = "*map " + map;
    return ZObjSchool::Create(args.c_str());
}
