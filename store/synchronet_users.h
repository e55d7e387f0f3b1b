#pragma once
// A Synchronet board's user base on disk (QUORIX_HOST=synchronet:CTRL):
// where its files are, their layouts checked before anything is read for a
// change, name.dat read under Synchronet's shared whole-file lock, a user's
// record read under its read lock, and the user of a name found as
// Synchronet finds him. Every lock is Synchronet's own (store/
// synchronet_locks.h), tried for the board's time limit.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/files.h"
#include "store/host_setting.h"
#include "store/synchronet_ini.h"
#include "store/synchronet_records.h"

inline constexpr std::string_view SbbsMainIniName = "main.ini";

// user.tab and name.dat in the data directory's user/, node.dab and
// main.ini in the ctrl directory.
struct SbbsFiles {
    std::string Users, Names, Nodes, MainIni;
};
SbbsFiles SbbsFilesOf(const HostSetting& Host);

// main.ini read; a stop (error 2) when it is not there.
SbbsMainIni SbbsReadMainIniOf(const HostSetting& Host);

// Stops the door (error 100, naming the file and what is wrong, nothing
// written) when the open file is not of whole records of its kind.
void SbbsCheckUsersLayout(const PlatformFile& Users);
void SbbsCheckNamesLayout(const PlatformFile& Names);
void SbbsCheckNodesLayout(const PlatformFile& Nodes);

// name.dat whole, read under a shared whole-file lock (its layout checked).
std::string SbbsReadNames(const std::string& Path, int WaitMs);

// Record Number's 1000 bytes (the file's layout checked), under a read
// lock on them unless the caller holds one; false when the file ends
// before it.
bool SbbsReadRecordBytes(const PlatformFile& Users, std::uint32_t Number, std::string& Bytes);
bool SbbsReadRecordLocked(const PlatformFile& Users, std::uint32_t Number, int WaitMs,
                          std::string& Bytes);
// The record decoded; a stop (error 100, nothing written) naming the user
// when it is not as Synchronet writes it.
SbbsRecord SbbsDecodeOrStop(const PlatformFile& Users, std::uint32_t Number,
                            std::string_view Bytes);
