// Ending a program's event loop when the system asks the program to end (SIGTERM, SIGINT,
// SIGHUP), so that it closes its files the way it does when its window is closed.
#pragma once

class QDialog;

namespace corvane::platform {

// From now on each of those signals makes the running Qt event loop quit, once the signal
// reaches the main thread. Call it once, with the application object alive; later calls do
// nothing.
void QuitOnTerminationSignals();

// True from the moment such a signal arrives. A signal that comes before the event loop runs
// (while the program starts up) cannot end that loop: the start-up asks this between its steps,
// and the program before it enters the loop.
bool TerminationRequested();

// Runs a modal dialog unless such a signal has come: one that came before (even one an earlier
// processEvents() took up, when no loop ran to end) or comes while it shows rejects it.
int ExecUnlessTerminated(QDialog& dialog);

// Clears a request that has been acted on, with a signal still on its way to the event loop
// (tests).
void ForgetTerminationRequest();

}  // namespace corvane::platform
