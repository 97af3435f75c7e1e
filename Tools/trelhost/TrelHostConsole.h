#pragma once

#include <QString>

namespace TrelHost {

// What trelhost asks of the console it runs in. One small file per system implements it
// (TrelHostConsole_unix.cpp, TrelHostConsole_win.cpp), chosen by CMake.

// True when standard error is a terminal, where a progress line may be drawn.
bool StandardErrorIsTerminal();

// The width of the terminal behind standard error in columns, or 0 when it cannot be told.
int StandardErrorColumns();

// From here on the first interrupt (Ctrl-C) only sets a flag, so that trelhost can shut its
// client down before it exits; a second one, a termination (SIGTERM) or a hang-up (SIGHUP)
// ends the process at once, as usual, once the folder named by RemoveOnSignal is gone.
void CatchInterrupt();

// True once an interrupt came after CatchInterrupt.
bool InterruptRequested();

// Standard input from here on gives its bytes as they are (Windows reads it as text otherwise,
// turning CR LF into LF and stopping at Ctrl-Z).
void ReadStandardInputAsBytes();

// The folder that a signal which ends trelhost at once removes first; empty for none.
void RemoveOnSignal(const QString& folder);

} // namespace TrelHost
