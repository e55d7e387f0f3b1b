#pragma once
// How a door call ends (CallEnding, call/call.h): the entry ends every call
// here, with the ending its workflow returned, and the program then ends
// with the exit code it gives.
//
//   ending        last steps                                       INUSE.FLG  exit code
//   Finish        closing screen, credit line, pause, the exit     deleted    1
//   CarrierLost   "Carrier Lost", the log line, the exit           deleted    1
//   TimedOut      the caller told why, the log line, the exit      deleted    1
//   OutOfTime     the caller told why, the log line, the exit      deleted    1
//   Stopped       the exit                                         deleted    1
//   HungUp        standard cursor, port closed                     stays      1
//   Completed     standard cursor, port closed                     stays      0
#include <string_view>

#include "call/call.h"
#include "store/board.h"

// The credit line that FinishDoor writes before the pause. The first half
// reads "Written by " shaded dark grey, grey, bright white, grey, dark grey.
inline constexpr std::string_view CreditFirstHalf = "\x1b[0;1;30mW"
                                                    "\x1b[0mr"
                                                    "\x1b[0;1mitt"
                                                    "\x1b[0me"
                                                    "\x1b[0;1;30mn by ";
// The second half goes on with the shading over the handle, whose accented
// vowels are code page 437 letters, then the group tag in cyan between two
// dark grey bars, and a reset. No line end follows.
inline constexpr std::string_view CreditSecondHalf = "\x1b[0mM"
                                                     "\x1b[0;1m\xa2"
                                                     "rd"
                                                     "\x1b[0m\xa0"
                                                     "k"
                                                     "\x1b[0;1;30m V"
                                                     "\x1b[0mel"
                                                     "\x1b[0;1ml\xa0"
                                                     "\x1b[0mne"
                                                     "\x1b[0;1;30m |"
                                                     "\x1b[0;36mQel"
                                                     "\x1b[0;1;30m|"
                                                     "\x1b[0m";

// What the caller (and the local screen) is shown when the door ends his
// call for the time, before the port is closed.
inline constexpr std::string_view TimedOutLine = "\r\nNo key came in time: the call ends.\r\n";
inline constexpr std::string_view OutOfTimeLine = "\r\nYour time is up: the call ends.\r\n";

// The exit code an ending gives: 0 for a completed application, 1 for every
// other end of a call.
int CallExitCode(CallEnding Ending);
// Ends the call as Ending says; the exit code it gives.
int EndCall(const Board& Board, const Call& Call, CallEnding Ending);

// The exit: standard cursor, a line end, port closed, INUSE.FLG deleted.
void ExitDoor(const Board& Board);
// Closing screen, credit line and pause, then the exit.
void FinishDoor(const Board& Board, const Call& Call);
// Hangs the caller up once what was written has left the port (five
// seconds at most): DTR low for 100 ms. For a refused applicant and one who
// was voted out, whose calls then end HungUp.
void HangUpCaller();
