#pragma once
// The call the door serves for the BBS: who is calling and on which port,
// what the drop file says, the prompts the call shows, the line's state, the
// call's time limits, and what the voting mode keeps between its screens.
// The entry owns it, made by StartDoor (call/lifecycle.h), and passes it
// down.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "call/call_clock.h"
#include "config/chain_file.h"
#include "config/prompt_file.h"
#include "term/door_output.h"

// The caller's identity in votes, comments and applicant matching: the first
// 40 characters of the user name in the drop file.
inline constexpr std::size_t CallerNameMax = 40;

// An applicant the caller is still to vote on, with the number of his record.
struct VoteQueueEntry {
    std::string Name;
    std::uint32_t Number = 0;
};

struct Call {
    CallerRecord Caller;    // the drop file's facts
    std::string Name;       // the caller's identity (CallerNameMax)
    std::uint16_t Port = 0; // the port handed to PortOpen
    DoorLine Line;          // whether the caller's line takes part
    DoorPrompts Prompts;    // the host's two and the door's table
    CallLimits Limits;      // the idle limit and the caller's time left
    // Whether he has been told his time is nearly up: once a call, at
    // whichever wait it falls in, so the waits, which are handed the call
    // to read, note it here.
    mutable TimeLeftWarning TimeLeftWarned = TimeLeftWarning::NotYet;
    char VoteLetter = 0; // the most recent vote's letter, the byte 0 before the first
    std::vector<VoteQueueEntry> VoteQueue; // in NUV file order
};

// How a call ends, and so what the door does last and the exit code the
// program ends with (call/ending.h).
enum class CallEnding {
    Finish,      // the closing screen, the credit line and a pause, then the exit:
                 // the end of /V and /C, and "N" at the vote menu
    CarrierLost, // "Carrier Lost" and the log line, then the exit
    TimedOut,    // no key within the idle limit and its warning: the caller is
                 // told, the log line, then the exit
    OutOfTime,   // the caller's time by the drop file is up: the same
    Stopped,     // the BBS asked the door to end the call: the exit
    HungUp,      // the door hung the caller up: the standard cursor and the port
                 // closed, INUSE.FLG left in place
    Completed,   // /N's own end: the same, with exit code 0
};
// What a step of a call came to: empty while the call goes on, else how it
// ends; the step's caller then returns that at once.
using CallStep = std::optional<CallEnding>;
