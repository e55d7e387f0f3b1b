#include "platform/os/delay.h"

#include <cerrno>
#include <ctime>

#include "platform/os/idle.h"

void DelayMs(unsigned Milliseconds) {
    // What was written before the wait goes out before it.
    IdleFlushOutput();
    timespec Left{static_cast<time_t>(Milliseconds / 1000),
                  static_cast<long>(Milliseconds % 1000) * 1000000L};
    while (nanosleep(&Left, &Left) != 0 && errno == EINTR) {
    }
}
