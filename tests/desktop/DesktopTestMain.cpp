/*
 * Runs the desktop tests between starting and stopping the test platform they need.
 */
#include "framework/testing/TestPlatform.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!StartTestPlatform(argv[0]))
        return 1;
    const int result = RUN_ALL_TESTS();
    StopTestPlatform();
    return result;
}
