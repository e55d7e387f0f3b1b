#include "platform/pc/desqview.h"

#include <string>

#include "platform/os/console.h"
#include "platform/pc/multitasker.h"

bool DvPresent = false;

namespace {

// What the last DvDetect found; BeginCritical and EndCritical go by DvActive.
bool DvActive = false;
std::uint16_t DvVersionWord = 0;

} // namespace

bool DvDetect() {
    DvVersionWord = MultitaskerVersion();
    DvActive = DvVersionWord != 0;
    return DvActive;
}

std::uint16_t DvVersion() {
    return DvVersionWord;
}

void BeginCritical() {
    if (DvActive) {
        MultitaskerBeginCritical();
    }
}

void EndCritical() {
    if (DvActive) {
        MultitaskerEndCritical();
    }
}

void DvShowBanner() {
    // The version is major + minor / 100 with two decimals, right-aligned in
    // four places. In hundredths it is exact, also for a minor of 100 or more
    // (2 and 255 give 4.55).
    unsigned Hundredths = (DvVersionWord >> 8) * 100u + (DvVersionWord & 0xFFu);
    std::string Cents = std::to_string(Hundredths % 100);
    std::string Version =
        std::to_string(Hundredths / 100) + "." + (Cents.size() < 2 ? "0" + Cents : Cents);
    if (Version.size() < 4) {
        Version.insert(0, 4 - Version.size(), ' ');
    }
    ConsoleWriteLine("");
    ConsoleWrite("Running Under DESQView ver ");
    ConsoleWriteLine(Version);
}
