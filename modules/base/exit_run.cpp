/*
 * Throws on both paths, so control never returns to the caller.
 */
#include "modules/base/exit_run.hpp"

#include <utility>

void exit_run(int status, bool gui_run, std::string reason) {
  if (gui_run) throw ExitPellix{status, std::move(reason)};
  throw ExitStatus{status};
}
