#pragma once
// The Linux line behind LineOpsLinux (platform/line/line_ops.h): its state in
// one record, passed to each step. Finding and setting it up (and putting it
// back) is line_setup.cpp's; reading, writing and the modem lines are
// line_linux.cpp's, which holds the one line of the program.
#include <csignal>
#include <cstdint>
#include <termios.h>

#include "platform/line/fossil_telnet.h"
#include "platform/line/line_ops.h"
#include "platform/line/line_setting.h"

// One side of the line: where the caller's bytes come from, or go to.
struct LineEnd {
    int Fd = -1;
    bool Tty = false;
    bool Socket = false;
    bool Tcp = false;    // a TCP connection: no Nagle delay while the door has it
    bool Telnet = false; // a TCP connection the door is the telnet endpoint of
};

// What a descriptor had before the line was set up.
struct SavedEnd {
    int Fd;
    int Flags;
    bool HasSettings;
    termios Settings;
    int NoDelay; // TCP_NODELAY as found; -1 on a line that is no TCP connection
};

struct LinuxLine {
    bool Open = false;
    LineEnd In; // usually the same descriptor as Out
    LineEnd Out;
    bool Owned = false;                                // opened here, so closed here
    LineProtocol Protocol = LineProtocol::TelnetOnTcp; // what the setting asked for
    bool Modem = false; // a serial device with modem lines: the carrier is DCD
    bool Dead = false;  // the caller is gone for good: nothing is read or sent
    TelnetFilter Filter;
    // Kept plain, apart from the rest, because the ending signals' handler
    // puts them back too.
    SavedEnd Saved[2];
    volatile std::sig_atomic_t SavedCount = 0;
};

// line_setup.cpp: finds port Index + 1's line for User, saves what its
// descriptors had and sets it up; false (and Line untouched) when there is
// none. Close puts it back once the bytes have left and lets it go;
// RestoreEnds puts the saved settings back (When: TCSANOW, TCSADRAIN), what
// a signal handler may do. HangUp lets a line without modem control go from
// our side: a socket shut down, every other line put back for the BBS that
// still holds it.
bool LinuxLineOpen(LinuxLine& Line, std::uint16_t Index, LineUser User);
void LinuxLineClose(LinuxLine& Line);
void LinuxLineRestoreEnds(LinuxLine& Line, int When);
void LinuxLineHangUp(LinuxLine& Line);
void LinuxLineSetFlowControl(LinuxLine& Line, std::uint8_t Bits);
// The caller is gone for good.
void LinuxLineMarkDead(LinuxLine& Line);
