/*
 * A keyboard that never has a key: reads give 0 and the poll descriptor is -1.
 */
#include "platform/keyboard.h"

bool LocalKeyPressed() {
    return false;
}
std::uint8_t LocalReadKey() {
    return 0;
}
void KeyboardStart() {}
void KeyboardDetach() {}
void KeyboardRestore() {}
int KeyboardPollFd() {
    return -1;
}
bool KeyboardHasPending() {
    return false;
}
void KeyboardLost() {}
