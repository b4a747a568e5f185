// What the settings windows need of the main window's system lock: the moment of the operator's
// last action, from which the automatic lock counts idleness.
#pragma once

namespace corvane {

class OperatorActivity {
  public:
    virtual ~OperatorActivity() = default;
    // Sets the last-activity time to now.
    virtual void NoteOperatorActivity() = 0;
};

// Notes activity on `activity` when there is one.
inline void NoteActivity(OperatorActivity* activity) {
    if (activity != nullptr) {
        activity->NoteOperatorActivity();
    }
}

}  // namespace corvane
