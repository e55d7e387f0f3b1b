// quorix-fast-clock: the door as quorix runs it, its steady clock running as
// many times faster as QUORIX_TEST_CLOCK_SPEED says, for the end-to-end tests
// that wait out the idle limit and the caller's time left.
#include "platform/os/exit_chain.h"
#include "shell/entry.h"
#include "tests/support/fast_clock.h"

int main(int Argc, char** Argv) {
    FastClockFromSetting();
    Halt(QuorixMain(Argc, Argv));
}
