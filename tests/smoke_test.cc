/*
 * Checks that trel without arguments prints just the help hint on standard output and exits with
 * 0.
 */
#include <gtest/gtest.h>

#include "run_trel.h"

TEST(Smoke, NoArgumentsPrintsHelpHint)
{
    expect_run({"no arguments", {}, {}, help_hint, "", 0});
}
