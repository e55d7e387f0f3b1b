#pragma once
// The start of a door call shared by voting (V), the new user application
// (N) and the callback check (C): the caller read from the drop file, the
// port opened for a remote caller, the node flag INUSE.FLG, and the intro and
// closing screens. The call's endings are in call/ending.h.
#include "call/call.h"
#include "config/door_settings.h"
#include "config/prompt_file.h"
#include "store/board.h"

// The first step of a door call, before the configuration is loaded: keys
// typed from here on are the door's, not the terminal's (no echo during the
// file passes, no Ctrl-C that kills the door mid-write).
void BeginDoorCall();

// Wires the ports as Settings say, reads the drop file (the board's
// DropDir, or the path `--drop` named) under the board's lock, takes the
// call's time limits (the idle settings, the caller's time left), opens the
// port for a remote caller and creates INUSE.FLG; Mode is "V", "N" or "C".
// The call it makes shows Prompts.
Call StartDoor(char Mode, const Board& Board, const DoorPrompts& Prompts,
               const DoorSettings& Settings);

// The ports' lines as Settings name them, handed to the line's module.
void WireLines(const DoorSettings& Settings);

// Creates an empty INUSE.FLG in DataDir unless DataDir holds one; an existing
// flag is left as it is. A flag in the current directory is another's.
void CreateInUseFlag(const Board& Board);
// When DataDir holds a flag, empties and erases it.
void DeleteInUseFlag(const Board& Board);

// NUVINTRO.ANS and NUVFINAL.ANS from DataDir, byte by byte, up to the end of
// the file or a Ctrl-Z; an empty file writes the single byte 26.
void ShowIntro(const Board& Board, const Call& Call);
void ShowFinal(const Board& Board, const Call& Call);
