#pragma once
// What the sysop set up for the door, loaded once per run: the settings
// (QUORIX.INI and the environment, config/door_settings.h), which host keeps
// the board's users (store/host_setting.h), QUORIX.CFG and the host's two
// prompts (STRING.DAT's on Renegade files), read together inside DESQview's
// critical region (there is no board to lock yet), then the door's prompt
// lines in nuvstr.ans. A setting the door cannot use (host, vote_level,
// decide, notify) stops it with 201, naming the setting.
#include "config/config.h"
#include "config/door_settings.h"
#include "config/prompt_file.h"
#include "store/board.h"

struct DoorSetup {
    Board Files;
    DoorRules Rules;
    DoorPrompts Prompts;
    DoorSettings Settings;
};

// The rules of the settings put into Rules; "" or what is wrong with the
// first setting the door cannot use.
std::string SettingsRules(const DoorSettings& Settings, DoorRules& Rules);
// The host the settings name; "" or what is wrong. With the settings a host
// reads beside it (enigma_groups, host_lock_seconds, Synchronet's SBBSCTRL).
std::string SettingsHost(const DoorSettings& Settings, HostSetting& Host);
HostEnvironment SettingsHostEnvironment(const DoorSettings& Settings);

DoorSetup LoadDoorSetup();
