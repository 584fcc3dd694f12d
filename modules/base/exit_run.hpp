#pragma once
// How a run ends early: library code never ends the process; it throws one of these records,
// and the entry that started the run (the command line's main or the window's run thread)
// catches it.

#include <string>

// Ends a run with an exit status; thrown by library code and caught by the entry's main.
struct ExitStatus {
  int status = 0;
};

// Ends a run started from the window application quietly, at the points where a command-line
// run ends the process. The console has already said why; `reason` says it again in a few words
// for the window (empty when the stop gives none).
struct ExitPellix {
  int status = 0;
  std::string reason = {};
};

// Ends the run with `status`: throws ExitPellix (carrying `reason`) in a window-started run,
// ExitStatus otherwise.
[[noreturn]] void exit_run(int status, bool gui_run, std::string reason = {});
