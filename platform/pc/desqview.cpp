#include "platform/pc/desqview.h"

#include <string>

#include "platform/os/console.h"
#include "platform/pc/multitasker.h"

bool DvPresent = false;

namespace {

// What the last DvDetect found; BeginCritical and EndCritical go by DvActive.
struct DvState {
    bool DvActive = false;
    std::uint16_t DvVersionWord = 0;
};

DvState Dv;

} // namespace

bool DvDetect() {
    Dv.DvVersionWord = MultitaskerVersion();
    Dv.DvActive = Dv.DvVersionWord != 0;
    return Dv.DvActive;
}

std::uint16_t DvVersion() {
    return Dv.DvVersionWord;
}

void BeginCritical() {
    if (Dv.DvActive) {
        MultitaskerBeginCritical();
    }
}

void EndCritical() {
    if (Dv.DvActive) {
        MultitaskerEndCritical();
    }
}

void DvShowBanner() {
    // The version is major + minor / 100 with two decimals, right-aligned in
    // four places. In hundredths it is exact, also for a minor of 100 or more
    // (2 and 255 give 4.55).
    unsigned Hundredths = (Dv.DvVersionWord >> 8) * 100u + (Dv.DvVersionWord & 0xFFu);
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
