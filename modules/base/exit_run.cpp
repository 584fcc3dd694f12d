#include "modules/base/exit_run.hpp"

void exit_run(int status, bool gui_run) {
  if (gui_run) throw ExitPellix{status};
  throw ExitStatus{status};
}
