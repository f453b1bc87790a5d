#pragma once

#include <string>

// One running instance of a program per name. The first process to take the name holds it until
// it ends; a later one that finds it taken tells the holder (so that it can come to the front)
// and should end.
class ZSingleInstance {
  public:
    explicit ZSingleInstance(const std::string& name);
    ~ZSingleInstance();
    ZSingleInstance(const ZSingleInstance&) = delete;
    ZSingleInstance& operator=(const ZSingleInstance&) = delete;

    // True when this process holds the name (also when the name could not be checked at all:
    // a program is never kept from running by this).
    bool First() const { return first; }
    // A descriptor that becomes readable when a later instance called; -1 when there is none.
    int WakeHandle() const { return listener; }
    // Takes the calls waiting without blocking; true when there was at least one.
    bool TakeCalls();

  private:
    bool first = true;
    int listener = -1;
};
