// A test program whose first test exits the process: the other program of the test support's
// exit check. It links the shared main and is never registered with ctest itself.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(ExitsMidRun, First)
{
    std::exit(0);
}

TEST(ExitsMidRun, Second)
{
    SUCCEED();
}
