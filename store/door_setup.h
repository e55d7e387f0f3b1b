#pragma once
// What the sysop set up for the door, loaded once per run: which host keeps
// the board's users (QUORIX_HOST, store/host_setting.h), QUORIX.CFG and the
// host's two prompts (STRING.DAT's on Renegade files), read together inside
// DESQview's critical region (there is no board to lock yet), then the
// door's prompt lines in nuvstr.ans. A QUORIX_HOST the door cannot read
// stops it with 201, naming the setting.
#include "config/config.h"
#include "config/prompt_file.h"
#include "store/board.h"

struct DoorSetup {
    Board Files;
    DoorRules Rules;
    DoorPrompts Prompts;
};

DoorSetup LoadDoorSetup();
