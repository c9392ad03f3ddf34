#include <gtest/gtest.h>

#include "run_trel.h"

TEST(Smoke, NoArgumentsPrintsHelpHint)
{
    scratch_dir dir;
    auto r = run_trel({}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, help_hint);
    EXPECT_EQ(r.err, "");
}
