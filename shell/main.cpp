/*
 * Passes the result of QuorixMain to Halt as the program's last step.
 */
#include "platform/os/exit_chain.h"
#include "shell/entry.h"

int main(int Argc, char** Argv) {
    Halt(QuorixMain(Argc, Argv));
}
