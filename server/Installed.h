// One implementation of an interface installed for the process, with the interface's own
// default while none is installed.
#pragma once

namespace corvane {

template <typename Interface>
class Installed {
  public:
    // nullptr restores the default. The caller keeps ownership.
    static void Install(Interface* implementation) { Slot() = implementation; }
    static Interface& Current() {
        static Interface none;
        return Slot() != nullptr ? *Slot() : none;
    }

  private:
    static Interface*& Slot() {
        static Interface* implementation = nullptr;
        return implementation;
    }
};

}  // namespace corvane
