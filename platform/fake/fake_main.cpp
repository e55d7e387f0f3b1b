// The main of quorix_fake_tests and quorix_script_tests: the console, clock
// and multitasker stand-ins are swapped in before the first test, so every
// test of these programs sees them, whether or not it resets them.
#include <gtest/gtest.h>

#include "platform/fake/fakes.h"

int main(int Argc, char** Argv) {
    FakeInstall();
    ::testing::InitGoogleTest(&Argc, Argv);
    return RUN_ALL_TESTS();
}
