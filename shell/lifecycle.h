#pragma once
// The door call shared by voting (V), the new user application (N) and the
// callback check (C): start-up, the node flag INUSE.FLG, the intro and closing
// screens, the carrier watch and the orderly endings.
#include <cstdint>
#include <string>
#include <string_view>

#include "store/board.h"

// The caller's identity in votes, comments and applicant matching: the first
// 40 characters of the user name in CHAIN.TXT.
inline constexpr std::size_t CallerNameMax = 40;
extern std::string CallerName;
// The port handed to PortOpen: the port number from CHAIN.TXT.
extern std::uint16_t PortNumber;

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

// The first step of a door call, before the configuration is loaded: keys
// typed from here on are the door's, not the terminal's (no echo during the
// file passes, no Ctrl-C that kills the door mid-write).
void BeginDoorCall();

// Reads CHAIN.TXT from the board's DropDir, opens the port for a remote
// caller and creates INUSE.FLG; Mode is "V", "N" or "C". Board is the call's
// from here on.
void StartDoor(char Mode, const Board& Board);
// The board of the call that CheckCarrier ends (StartDoor sets it).
void UseCallBoard(const Board& Board);

// Creates an empty INUSE.FLG in DataDir unless DataDir holds one; an existing
// flag is left as it is. A flag in the current directory is another's.
void CreateInUseFlag(const Board& Board);
// When DataDir holds a flag, empties and erases it.
void DeleteInUseFlag(const Board& Board);

// NUVINTRO.ANS and NUVFINAL.ANS from DataDir, byte by byte, up to the end of
// the file or a Ctrl-Z; an empty file writes the single byte 26.
void ShowIntro(const Board& Board);
void ShowFinal(const Board& Board);

// The carrier watch of every input wait: when the carrier differs from what
// RemoteActive says, or the terminal of a local call hung up, logs the
// dropped carrier and ends the call. A call that a signal ended is ended
// here too, without a log line.
void CheckCarrier();

// Ends the call: standard cursor, a line end, port closed, INUSE.FLG deleted,
// exit code 1.
[[noreturn]] void ExitDoor(const Board& Board);
// Hangs the caller up once what was written has left the port (five
// seconds at most): DTR low for 100 ms. For a refused applicant and one who
// was voted out.
void HangUpCaller();
// The end of such a call: the standard cursor, the port closed, exit code
// 1; INUSE.FLG stays.
[[noreturn]] void EndHungUpCall();
// Closing screen, credit line and pause, then ExitDoor.
[[noreturn]] void FinishDoor(const Board& Board);
