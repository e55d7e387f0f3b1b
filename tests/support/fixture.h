#pragma once
// Builds a BBS directory for tests and for the sample BBS: QUORIX.CFG, the
// host's files (through the record layouts of store/), the drop file, the
// prompt file, the NUV file and any screens or data files. Start from
// FixtureDefault, change what the test is about, then FixtureWrite.
//
//     TempDir Dir;
//     FixtureBbs Bbs = FixtureDefault(Dir.Path());
//     Bbs.Users.push_back({.Name = "Jane Doe", .SecurityLevel = 10});
//     Bbs.Applicants.push_back(FixtureApplicant("Jane Doe"));
//     FixtureWrite(Bbs);   // then run the door with Bbs.Root as its directory
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "config/config.h"
#include "store/board.h"
#include "store/board_lock.h"
#include "store/host_index.h"
#include "store/host_records.h"
#include "store/nuv_record.h"
#include "tests/support/enigma_board.h"

// One USERS.DAT record and, unless NoIndex, his two USERS.IDX entries: his
// handle (Name) and his real name. USERS.DAT holds no real-name field the
// door knows of, so RealName goes into the index alone; empty, the index
// takes Name for it too. A user whose StatusSet has the deleted bit has both
// entries marked deleted, as the host marks them.
struct FixtureUser {
    std::string Name{};
    std::string RealName{};
    std::uint8_t SecurityLevel = 10;
    std::uint8_t SecondLevel = 10;
    std::uint16_t StatusSet = 0;
    std::string Text8{};
    HostOptionSet OptionSet{};
    HostLetterSet LetterSet{};
    std::int16_t ShortTotal = 0;
    std::int32_t LongTotal = 0;
    std::int32_t LongValue = 0;
    bool NoIndex = false;
};

// One name added to USERS.IDX: the handle or the real name of Users[User].
struct FixtureIndexName {
    std::size_t User = 0;
    HostIndexName Kind = HostIndexName::Handle;
};

struct FixtureProfile {
    char Letter = 'A';
    ValidationProfile Profile{};
};

struct FixtureBbs {
    std::string Root; // the BBS directory, ending in "/"; QUORIX.CFG goes here
    // The directories the fixture creates and fills (host paths ending in
    // "/"). FixtureDefault puts them under Root and names them in ConfigLines.
    std::string DataDir, ScreenDir, KeepDir, SystemDir, HostDataDir, DropDir;
    // QUORIX.CFG, one entry a line. Defaults: the six directories, YES and NO
    // thresholds 3 and 3, new user level 10, profile A, wait for callback N,
    // enforce blacklist Y.
    std::vector<std::string> ConfigLines;
    // CHAIN.TXT in DropDir; default: 21 lines for the local caller "Sysop".
    // Empty: no CHAIN.TXT.
    std::vector<std::string> ChainLines;
    // DOOR32.SYS in DropDir, written when not empty.
    std::vector<std::string> Door32Lines;
    // DOOR.SYS in DropDir, written when not empty.
    std::vector<std::string> DoorSysLines;
    // nuvstr.ans in DataDir, one prompt a line (11 lines by default).
    std::vector<std::string> Prompts;
    // STRING.DAT in HostDataDir.
    std::string PausePrompt;
    std::string ContinuePrompt;
    // USERS.DAT and USERS.IDX in HostDataDir (default: the sysop alone).
    std::vector<FixtureUser> Users;
    // The order in which the host added the names to USERS.IDX, each entry
    // appended and linked into the tree as the host links it. Empty: each
    // user's handle, then his real name, in USERS.DAT order, leaving out
    // NoIndex users - a board whose users signed up one after another.
    std::vector<FixtureIndexName> IndexNames;
    // RENEGADE.DAT in SystemDir; letters without an entry stay zero.
    std::vector<FixtureProfile> Profiles;
    // quorix.DAT in DataDir, written only when Applicants is not empty or
    // EmptyNuvFile is set (an existing file of no records).
    std::vector<NuvRecord> Applicants;
    bool EmptyNuvFile = false;
    // File name -> bytes, written as given into ScreenDir and DataDir. The
    // default holds small versions of every screen the door shows.
    std::map<std::string, std::string> Screens;
    std::map<std::string, std::string> DataFiles;
    // A board whose users ENiGMA½ keeps, in user.sqlite3 in EnigmaDir (under
    // Root by default): when EnigmaUsers is set, the database holds them and
    // none of the Renegade host files (USERS.DAT, USERS.IDX, STRING.DAT,
    // RENEGADE.DAT) is written. The door is told by FixtureHostSetting.
    std::string EnigmaDir;
    std::optional<std::vector<EnigmaFixtureUser>> EnigmaUsers;
    // A board whose users Synchronet keeps: when SynchronetFrom names a
    // Synchronet tree (ctrl/ and data/user/, tests/support/
    // synchronet_board.h), it is copied to SynchronetDir (under Root by
    // default) and none of the Renegade host files is written.
    std::string SynchronetDir;
    std::string SynchronetFrom;
    // QUORIX.INI beside QUORIX.CFG, its bytes as given; none when unset.
    std::optional<std::string> SettingsFile;
    // The line end of QUORIX.CFG, CHAIN.TXT, DOOR32.SYS and nuvstr.ans: CR LF
    // as a DOS board writes them, or "\n" as a Linux editor or board does.
    std::string LineEnd = "\r\n";
};

// A complete, working BBS under Root (which must end in "/").
FixtureBbs FixtureDefault(const std::string& Root);
// Creates every directory named above and writes every file. Text files
// (QUORIX.CFG, CHAIN.TXT, DOOR32.SYS, nuvstr.ans) end their lines with
// LineEnd.
void FixtureWrite(const FixtureBbs& Bbs);
// The board in the BBS's directories, as the door makes it from QUORIX.CFG,
// and the rules with the default new-user level (10) and profile letter
// ('A'), for tests that call the door's operations without loading it.
Board FixtureBoard(const FixtureBbs& Bbs);
DoorRules FixtureRules();
// Work(Lock) under a lock of Board, committed when Work returns.
template <typename Work> auto FixtureLocked(const Board& Board, Work&& W) {
    BoardLock Lock(Board);
    if constexpr (std::is_void_v<decltype(W(Lock))>) {
        W(Lock);
        Lock.Commit();
    } else {
        auto Result = W(Lock);
        Lock.Commit();
        return Result;
    }
}

// QUORIX_HOST's value for the board's ENiGMA½ database, and the database.
std::string FixtureHostSetting(const FixtureBbs& Bbs);
// The ctrl directory of the board's Synchronet tree.
std::string FixtureSynchronetCtrl(const FixtureBbs& Bbs);
std::string FixtureEnigmaDatabase(const FixtureBbs& Bbs);

// Short stand-ins for the pause prompt ("[P]") and the eleven prompts of
// nuvstr.ans ("P1" to "P11"), so that a caller's bytes read plainly.
void FixtureMarkerPrompts(FixtureBbs& Bbs);

// The 21 lines of a CHAIN.TXT for a caller: line 1 user number, line 2 name,
// line 20 baud (0 = local), line 21 COM port; the other lines plausible.
std::vector<std::string> FixtureChainLines(const std::string& UserName, int UserNumber = 1,
                                           std::int32_t Baud = 0, int ComPort = 0);
// Lines joined with CR LF after each.
std::string FixtureCrLf(const std::vector<std::string>& Lines);
// Lines joined with LineEnd after each.
std::string FixtureLines(const std::vector<std::string>& Lines, const std::string& LineEnd);

// An open applicant as the application stores one: applied at 9:05pm on
// 7/4, no votes, InfoFileName from the first 8 characters of the name with
// blanks turned into "_", plus ".USR".
NuvRecord FixtureApplicant(const std::string& Name);

// The bytes of USERS.IDX as FixtureWrite writes it for Bbs.
std::string FixtureIndexBytes(const FixtureBbs& Bbs);

// The host's files and the NUV file read back as they are now (decoded from
// the raw bytes; a missing file reads as no records).
std::vector<HostUserRecord> FixtureReadUsers(const FixtureBbs& Bbs);
std::vector<HostIndexRecord> FixtureReadIndex(const FixtureBbs& Bbs);
std::vector<NuvRecord> FixtureReadApplicants(const FixtureBbs& Bbs);
// The messages of QUORIX.LOG without their "MM/DD/YYYY HH:MM " prefix; a
// line without that prefix or without its CR LF comes back whole behind
// "?". A missing log holds no lines.
std::vector<std::string> FixtureLogMessages(const FixtureBbs& Bbs);
