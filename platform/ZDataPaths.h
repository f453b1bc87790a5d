#pragma once

#include <string>
#include <vector>

#include "foundation/ZReadOrder.h"

// Where the game's relative names lie on this machine: "data/...", the pack "duskhall.nop",
// the plug-ins of "the current directory", "save/zsav%d.sav", "capture/dusk%03d.bmp".
//
// Run from a folder that holds the game's files (the build folder, --data DIR) everything is
// read from and written to that folder. Run as installed, reads look in the player's overlay
// folder ($XDG_DATA_HOME/duskhall), then in the installed data folder, then in the pack; the
// plug-ins come from the installed plug-in folder; every write goes below the overlay, and the
// installed tree is never written.
class ZDataPaths {
  public:
    // Everything in folder; "" or "." is the current directory, and names stay relative to it.
    static ZDataPaths InFolder(const std::string& folder);
    // Installed under prefix; overlay is the player's folder ("" when the player has none).
    static ZDataPaths Installed(const std::string& prefix, const std::string& overlay);

    bool IsInstalled() const { return installed; }
    // The installed data folder, or the game's folder.
    const std::string& DataFolder() const { return dataFolder; }
    const std::string& PluginFolder() const { return pluginFolder; }
    // The folder writes go below: the overlay, or the game's folder ("" for the current one).
    const std::string& WriteFolder() const { return writeFolder; }

    // The file layer's lookup for these folders, with the files the player named on the
    // command line read where they lie.
    ZReadOrder ReadOrder(const std::vector<std::string>& playerFiles = {}) const;

    // The path a write of a relative name goes to (relative to the current directory when the
    // game runs in it). False, with a reason naming the full path, when the name climbs out of
    // its folder or the write would land in the installed tree.
    bool WritePath(const char* name, std::string& path, std::string* reason = nullptr) const;
    // WritePath, and the folders the file goes in are made.
    bool PrepareWrite(const char* name, std::string& path, std::string* reason = nullptr) const;

  private:
    bool installed = false;
    std::string prefix;
    std::string dataFolder;
    std::string pluginFolder;
    std::string writeFolder;
};

// The rule that tells an installed game from one run in place: the program is
// <prefix>/bin/<name> and <prefix>/share/duskhall/duskhall.nop exists. The overlay is
// $XDG_DATA_HOME/duskhall, or $HOME/.local/share/duskhall (a relative XDG_DATA_HOME is ignored,
// as the base-directory rules ask). In place, the folder is currentFolder.
ZDataPaths ZFindDataPaths(const std::string& program, const std::string& currentFolder,
                          const char* xdgDataHome, const char* home);
// ZFindDataPaths for the running program (its own file, the current directory, the
// environment).
ZDataPaths ZDataPathsOfThisProgram();

// The paths of the running program: the ones given to ZUseDataPaths, else found once with
// ZDataPathsOfThisProgram.
const ZDataPaths& ZTheDataPaths();
// Makes paths the running program's and hands their read order to the file layer.
void ZUseDataPaths(const ZDataPaths& paths, const std::vector<std::string>& playerFiles = {});
