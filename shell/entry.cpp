#include "shell/entry.h"

int QuorixMain(int, char**) {
    return 0;
}
void ShowUsage() {}
void DisplayPipeFile(std::string_view) {}
