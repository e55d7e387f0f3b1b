#pragma once
// What the sysop set up for the door, loaded once per run: QUORIX.CFG and
// the host's two prompts in STRING.DAT, read together inside DESQview's
// critical region (there is no board to lock yet), then the door's prompt
// lines in nuvstr.ans.
#include "config/config.h"
#include "config/prompt_file.h"
#include "store/board.h"

struct DoorSetup {
    Board Files;
    DoorRules Rules;
    DoorPrompts Prompts;
};

DoorSetup LoadDoorSetup();
