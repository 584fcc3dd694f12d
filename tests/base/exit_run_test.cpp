/*
 * Checks that the kind of run picks the exception type exit_run throws.
 */
#include "modules/base/exit_run.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UtilsExitRun, ThrowsByRunKind) {
  try {
    exit_run(3, false);
  } catch (const ExitStatus& exit) {
    EXPECT_EQ(exit.status, 3);
  }
  EXPECT_THROW(exit_run(0, true), ExitPellix);
}

}  // namespace
