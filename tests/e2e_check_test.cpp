// quorix --check through the real binary, run as cron or a sysop's shell
// runs it: on a good board every line is OK and exit code 0, on a broken one
// the line names what is wrong and the exit code is 1; either way no file of
// the board is changed or made.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/files.h"
#include "store/journal_format.h"
#include "tests/support/enigma_board.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_detached.h"
#include "tests/support/synchronet_board.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A board with one applicant in limbo, his answers and his user record.
FixtureBbs Board(const TempDir& Dir) {
    FixtureBbs B = FixtureDefault(Dir.Path());
    // Jane is both user and applicant, because an applicant with no user record brings a warning.
    // She is pushed last, so a case can take her out again with Users.pop_back().
    B.Users.push_back({.Name = "Jane Doe", .RealName = "Jane Q Doe"});
    B.Applicants = {FixtureApplicant("Jane Doe")};
    // The file is named by the first eight characters of the applicant's name with the space as an
    // underscore: "Jane Doe" gives Jane_Doe, and "Alice Gray" further down gives Alice_Gr.
    B.DataFiles["Jane_Doe.USR"] = "Jane's answers\r\n";
    return B;
}

// Every name under Root with its kind, mode, size, time of change and bytes.
std::map<std::string, std::string> TreeOf(const std::string& Root) {
    // Keyed by path, so two snapshots compare equal whatever order the directories are read in.
    // Root itself gets no entry, but a file made or removed directly in it still shows as a key
    // too many or too few.
    std::map<std::string, std::string> Tree;
    for (const fs::directory_entry& E : fs::recursive_directory_iterator(Root)) {
        struct stat Info {};
        // lstat describes a symbolic link itself and not its target, so a file replaced by a link
        // to the same bytes would still show as a change.
        EXPECT_EQ(::lstat(E.path().c_str(), &Info), 0) << E.path();
        std::string& Item = Tree[E.path().string()];
        // The time of change goes down to nanoseconds so that a rewrite with the same bytes shows
        // too. The access time is left out, because a check that only reads may move it.
        Item = std::to_string(Info.st_mode) + " " + std::to_string(Info.st_size) + " " +
               std::to_string(Info.st_mtim.tv_sec) + "." + std::to_string(Info.st_mtim.tv_nsec);
        // Only regular files have bytes to read here; a directory is compared by its mode, size
        // and time.
        if (S_ISREG(Info.st_mode)) {
            Item += " " + ReadFileBytes(E.path().string());
        }
    }
    return Tree;
}

// Env carries the settings of this one run, such as QUORIX_HOST, LC_ALL or a drive mapping. Output
// and error output come back apart, so a test can demand that Err is empty.
DetachedResult RunCheck(const FixtureBbs& B,
                        std::vector<std::pair<std::string, std::string>> Env = {}) {
    return RunDetached({QUORIX_BINARY, {"--check"}, B.Root, std::move(Env)});
}

// Cuts the report at its line feeds and drops them: "OK a\nOK b\n" gives "OK a" and "OK b", and an
// empty report gives no lines.
std::vector<std::string> LinesOf(const std::string& Out) {
    std::vector<std::string> Lines;
    for (std::size_t At = 0; At < Out.size();) {
        std::size_t End = Out.find('\n', At);
        EXPECT_NE(End, std::string::npos) << "the last line has no line end";
        Lines.push_back(Out.substr(At, End - At));
        At = End + 1;
    }
    return Lines;
}

// The run's output: every item's line, then the count of each verdict.
void ExpectAllOk(const DetachedResult& R) {
    EXPECT_EQ(R.ExitCode, 0) << R.Out;
    EXPECT_EQ(R.Err, "");
    std::vector<std::string> Lines = LinesOf(R.Out);
    // The lower bound keeps a report that broke off early from passing, and being an ASSERT it
    // also guards Lines.back() below against an empty list. It ends this helper only; the calling
    // test goes on.
    ASSERT_GE(Lines.size(), 30u) << R.Out;
    // Stops one line before the end, since the last line is the count and carries no verdict.
    for (std::size_t I = 0; I + 1 < Lines.size(); ++I) {
        EXPECT_TRUE(Lines[I].starts_with("OK    ")) << Lines[I];
    }
    // The count is taken from the report's own lines, so a new item in the check needs no change
    // here. With 31 lines Items is "30" and the last line must read "30 items checked: 30 OK, 0
    // WARN, 0 FAIL".
    const std::string Items = std::to_string(Lines.size() - 1);
    EXPECT_EQ(Lines.back(), Items + " items checked: " + Items + " OK, 0 WARN, 0 FAIL");
}

// Each case goes through the same order: change the fixture, write it, run what comes before the
// check, take the snapshot, check, compare. A new case has to leave one open applicant and a YES
// threshold of 3, because the lines looked for at the end are the same for every case.
TEST(E2eCheck, AGoodBoardIsAllOkAndNothingIsWritten) {
    struct Case {
        std::string What;
        std::function<void(FixtureBbs&)> Set;       // before FixtureWrite
        std::function<void(const FixtureBbs&)> Run; // after it, before the check
        std::vector<std::pair<std::string, std::string>> Env;
    };
    const Case Cases[] = {
        {"fresh, no lock file yet", [](FixtureBbs&) {}, [](const FixtureBbs&) {}, {}},
        // After a pass the lock file is there, and the check reads under it.
        {"after a pass",
         [](FixtureBbs&) {},
         [](const FixtureBbs& B) {
             // A failed ASSERT here returns from the lambda alone, so the check still runs
             // afterwards, but the test is already marked as failed.
             ASSERT_EQ(PtyRunProgram(PtyCommand(QUORIX_BINARY, {"/M"}, B.Root)).ExitCode, 0);
         },
         {}},
        // Relative directories written the DOS way, a DOS drive mapped,
        // Linux line ends, a DOOR32.SYS for the drop file.
        {"moved from DOS",
         [](FixtureBbs& B) {
             B.ConfigLines[0] = "data\\";
             // With QUORIX_DRIVE_C set to "." below, this must lead to KEEP under the board's
             // root, where the check runs.
             B.ConfigLines[2] = "C:\\KEEP\\";
             B.LineEnd = "\n";
             // Without its lines no CHAIN.TXT is written, which leaves DOOR32.SYS as the drop file
             // the check has to find.
             B.ChainLines.clear();
             B.Door32Lines = {"2",        "-1", "38400", "Board", "2", "Jane Q Doe",
                              "Jane Doe", "10", "60",    "1",     "1"};
         },
         [](const FixtureBbs&) {},
         {{"QUORIX_DRIVE_C", "."}}},
        // The 31 lines of an older DOOR.SYS for the drop file.
        {"a DOOR.SYS board",
         [](FixtureBbs& B) {
             B.ChainLines.clear();
             B.DoorSysLines = std::vector<std::string>(31, "0");
             B.DoorSysLines[0] = "COM1:";
             B.DoorSysLines[1] = "19200";
             B.DoorSysLines[9] = "Jane Doe";
         },
         [](const FixtureBbs&) {},
         {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TempDir Dir;
        FixtureBbs B = Board(Dir);
        C.Set(B);
        FixtureWrite(B);
        C.Run(B);
        // Taken after C.Run, because a maintenance pass writes to the board itself and only the
        // check's own changes may count.
        const std::map<std::string, std::string> Before = TreeOf(B.Root);
        DetachedResult R = RunCheck(B, C.Env);
        ExpectAllOk(R);
        // In the fresh case this also shows that the check makes no lock file, since a new name
        // would be a new key in the map.
        EXPECT_EQ(TreeOf(B.Root), Before);
        EXPECT_NE(R.Out.find("OK    QUORIX.CFG line 7: YES threshold 3\n"), std::string::npos);
        // The drop file read, named with its path.
        const std::size_t Caller = R.Out.find(": caller ");
        ASSERT_NE(Caller, std::string::npos) << R.Out;
        // Goes back from ": caller " to the start of its line. If that were the first line of the
        // report, rfind would give npos, and adding 1 wraps it to 0, the right start.
        const std::size_t Line = R.Out.rfind('\n', Caller) + 1;
        const std::string Read = R.Out.substr(Line, Caller - Line);
        // The verdict and its padding take six characters, so the item's name runs from 6 to the
        // first colon. For a line that begins "OK    CHAIN.TXT:" the colon is at 15, the name is
        // the 9 characters CHAIN.TXT, and the text before ": caller " must end in /DROP/CHAIN.TXT.
        // This way one test fits all three kinds of drop file.
        EXPECT_TRUE(Read.ends_with("/DROP/" + Read.substr(6, Read.find(':') - 6))) << Read;
        // Expected after the maintenance pass too, so that pass has to leave Jane's record open.
        EXPECT_NE(R.Out.find("OK    quorix.DAT: 1 record: 1 open, 0 decided and waiting for the "
                             "callback, 0 closed, writable\n"),
                  std::string::npos)
            << R.Out;
    }
}

TEST(E2eCheck, TheSampleBoardIsAllOk) {
    TempDir Dir;
    const std::string Bbs = Dir / "BBS/";
    // The board is built by the sample tool from the sources' sample directory, not by the
    // fixture. An ASSERT, because checking a half-made board would say nothing about the sample.
    ASSERT_EQ(PtyRunProgram(
                  PtyCommand(QUORIX_SAMPLE_TOOL, {std::string(QUORIX_SOURCE_DIR) + "/sample", Bbs}))
                  .ExitCode,
              0);
    ExpectAllOk(RunDetached({QUORIX_BINARY, {"--check"}, Bbs, {}}));
}

// A journal a run left when it was killed inside its group: Jane's case
// closed, not yet made.
void LeaveJournal(const FixtureBbs& B) {
    // The entry names the same path that stat reads below, so the path and the identity in the
    // journal belong to one file.
    const std::string Nuv = FileDiskPath(B.DataDir + "quorix.DAT");
    struct stat Info {};
    ASSERT_EQ(::stat(Nuv.c_str(), &Info), 0);
    // Kind keeps its default. Device, inode and size are those of the file as it stands, so the
    // entry describes this very file and not just one of the same name.
    JournalEntry E;
    E.Path = Nuv;
    E.Device = Info.st_dev;
    E.Inode = Info.st_ino;
    E.Size = static_cast<std::uint64_t>(Info.st_size);
    // The file with its one record is 4686 bytes long (the case that adds 100 bytes expects 4786),
    // so this byte lies inside Jane's record, three from the end.
    E.Offset = 4683;
    // Built by count, because a std::string made from the literal "\0" would stop at the zero and
    // be empty. Old and New must be one byte each for this change.
    E.Old = std::string(1, '\0');
    E.New = "\x01";
    WriteFileBytes(B.DataDir + "QUORIX.JNL", JournalBytes({E}));
}

// Each case breaks one thing on an otherwise good board and expects exactly one FAIL line for it.
// A fault that makes a second item fail does not fit this table.
TEST(E2eCheck, EachFaultIsALineAndTheCheckGoesOn) {
    struct Case {
        std::string What;
        // Set changes the fixture before it is written, for faults in a file's lines; Break works
        // on the files afterwards, for what the fixture cannot express, such as a missing
        // directory, a file cut short or a mode.
        std::function<void(FixtureBbs&)> Set;
        std::function<void(const FixtureBbs&)> Break;
        std::string Line; // the start of the report's one FAIL line
        std::string Also; // and what it goes on to say, after the board's own path
        // Set where the fault is a permission, which does not hold root back: the directory would
        // be writable after all and the expected FAIL would not come.
        bool RootDefeats = false;
        // The items after the fault are still checked, up to the last.
        bool GoesOn = true;
    };
    const Case Cases[] = {
        {"a missing directory", [](FixtureBbs&) {},
         [](const FixtureBbs& B) { fs::remove_all(B.KeepDir); },
         "FAIL  QUORIX.CFG line 3: KeepDir ", "KEEP/ does not exist: make it, or correct the line"},
        {"an unwritable directory", [](FixtureBbs&) {},
         [](const FixtureBbs& B) { ::chmod(B.KeepDir.c_str(), 0555); },
         "FAIL  QUORIX.CFG line 3: KeepDir ", "KEEP/ is not writable by this user", true},
        {"a threshold out of range", [](FixtureBbs& B) { B.ConfigLines[6] = "300"; },
         [](const FixtureBbs&) {},
         "FAIL  QUORIX.CFG line 7: YES threshold 300 is not 0 to 255 (every mode stops at "
         "start-up with error 201)",
         ""},
        {"a threshold that is no number", [](FixtureBbs& B) { B.ConfigLines[7] = "three"; },
         [](const FixtureBbs&) {}, "FAIL  QUORIX.CFG line 8: NO threshold: read a number from ",
         "QUORIX.CFG, line 8: invalid number (the door stops with error 106)"},
        {"a drive letter without its setting",
         [](FixtureBbs& B) { B.ConfigLines[2] = "D:\\KEEP\\"; }, [](const FixtureBbs&) {},
         "FAIL  QUORIX.CFG line 3: KeepDir D:\\KEEP\\: drive D: has no QUORIX_DRIVE_D setting "
         "(every mode stops at start-up with error 15)",
         ""},
        {"a lower-case profile letter", [](FixtureBbs& B) { B.ConfigLines[9] = "a"; },
         [](const FixtureBbs&) {}, "FAIL  QUORIX.CFG line 10: validation profile 'a' is lower case",
         "write A"},
        {"a remote caller on a port without a line",
         [](FixtureBbs& B) { B.ChainLines = FixtureChainLines("Sysop", 1, 2400, 5); },
         [](const FixtureBbs&) {},
         "FAIL  QUORIX_COM5: not set: a remote call ends at once with \"No line for the caller\"",
         ""},
        {"a missing screen", [](FixtureBbs& B) { B.Screens.erase("NUVVOTE.ANS"); },
         [](const FixtureBbs&) {}, "FAIL  NUVVOTE.ANS: the voting booth (/V): ",
         "SCREENS/NUVVOTE.ANS is not there (the door stops at it with error 2)"},
        {"nuvstr.ans missing", [](FixtureBbs&) {},
         [](const FixtureBbs& B) { fs::remove(B.DataDir + "nuvstr.ans"); },
         "FAIL  nuvstr.ans: ", "DATA/nuvstr.ans is not there (every mode stops at start-up"},
        {"STRING.DAT shorter than its record", [](FixtureBbs&) {},
         [](const FixtureBbs& B) { WriteFileBytes(B.HostDataDir + "STRING.DAT", "short"); },
         "FAIL  STRING.DAT: read ", "(the door stops with error 100)"},
        {"a drop file with a word for the port", [](FixtureBbs& B) { B.ChainLines[20] = "COM1"; },
         [](const FixtureBbs&) {}, "FAIL  CHAIN.TXT: read a number from ",
         "CHAIN.TXT, line 21: invalid number (the door stops with error 106) at the start of "
         "every call"},
        {"USERS.DAT of a foreign size", [](FixtureBbs&) {},
         [](const FixtureBbs& B) {
             // 3 * 562 is 1686 bytes. One record of 1567 fits and 119 bytes are left over, so the
             // size alone gives the file away.
             WriteFileBytes(B.HostDataDir + "USERS.DAT", std::string(3 * 562, 'A'));
         },
         "FAIL  USERS.DAT: 1686 bytes, not a whole number of 1567-byte records", ""},
        {"USERS.IDX with a bad length byte", [](FixtureBbs&) {},
         [](const FixtureBbs& B) {
             // Only one byte of the index is changed and its size stays, so the check has to find
             // the fault in the contents.
             std::string Index = ReadFileBytes(B.HostDataDir + "USERS.IDX");
             Index[45] = 40;
             WriteFileBytes(B.HostDataDir + "USERS.IDX", Index);
         },
         "FAIL  USERS.IDX: has a name length of 40 in entry 2", ""},
        {"a NUV file ending inside a record", [](FixtureBbs&) {},
         [](const FixtureBbs& B) {
             // One whole record of 4686 bytes and the first 100 of a second make the 4786 bytes in
             // the expected line.
             std::string Nuv = ReadFileBytes(B.DataDir + "quorix.DAT");
             WriteFileBytes(B.DataDir + "quorix.DAT", Nuv + Nuv.substr(0, 100));
         },
         "FAIL  quorix.DAT: 4786 bytes, ending inside record 2", "restore it from a backup"},
        {"a journal waiting", [](FixtureBbs&) {}, LeaveJournal,
         "FAIL  QUORIX.JNL: waits in DataDir with 1 change of a run that stopped half-way",
         "the door's next run (quorix /M) finishes them"},
        {"RENEGADE.DAT missing", [](FixtureBbs&) {},
         [](const FixtureBbs& B) { fs::remove(B.SystemDir + "RENEGADE.DAT"); },
         "FAIL  RENEGADE.DAT: ", "is not there: validating an applicant stops with error 2"},
        {"no QUORIX.CFG", [](FixtureBbs&) {},
         [](const FixtureBbs& B) { fs::remove(B.Root + "QUORIX.CFG"); },
         "FAIL  QUORIX.CFG: not in ",
         "run quorix --check in the directory the BBS runs the door in", false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        if (C.RootDefeats && ::geteuid() == 0) {
            continue; // root writes wherever it likes
        }
        TempDir Dir;
        FixtureBbs B = Board(Dir);
        C.Set(B);
        FixtureWrite(B);
        C.Break(B);
        // Taken after the damage, so the comparison below shows that the check repairs nothing: a
        // missing directory stays missing and a waiting journal stays where it is.
        const std::map<std::string, std::string> Before = TreeOf(B.Root);
        DetachedResult R = RunCheck(B);
        EXPECT_EQ(R.ExitCode, 1) << R.Out;
        EXPECT_EQ(R.Err, "");
        // One FAIL, the fault's.
        std::vector<std::string> Fails;
        for (const std::string& Line : LinesOf(R.Out)) {
            // The closing count also has the word FAIL in it but starts with a number, so it is
            // not collected.
            if (Line.starts_with("FAIL")) {
                Fails.push_back(Line);
            }
        }
        // An ASSERT, since the lines below read Fails[0].
        ASSERT_EQ(Fails.size(), 1u) << R.Out;
        EXPECT_TRUE(Fails[0].starts_with(C.Line)) << Fails[0];
        // The search starts behind the part already matched, so Also must be found in the rest of
        // the line. What lies between the two is left open, as it holds the temporary directory's
        // path.
        EXPECT_NE(Fails[0].find(C.Also, C.Line.size()), std::string::npos) << Fails[0];
        if (C.GoesOn) {
            // BLAKLIST.TXT stands for the items after the fault: its OK line shows that the check
            // did not end at the FAIL. Without QUORIX.CFG this line is not asked for.
            EXPECT_NE(R.Out.find("\nOK    BLAKLIST.TXT: "), std::string::npos) << R.Out;
        }
        // The space in front keeps a count such as "11 FAIL" from matching.
        EXPECT_NE(R.Out.find(" 1 FAIL\n"), std::string::npos);
        // Has to come before the chmod below, because the snapshot holds each mode and the
        // directory made unwritable would no longer compare equal.
        EXPECT_EQ(TreeOf(B.Root), Before);
        ::chmod(B.KeepDir.c_str(), 0755);
    }
}

// Things that work but look wrong: WARN, and the exit code stays 0.
TEST(E2eCheck, WhatLooksWrongIsAWarning) {
    struct Case {
        std::string What;
        // Called before the board is written, like Set in the tests above. There is no step after
        // the writing, so a warning that needs a damaged file has no place in this table.
        std::function<void(FixtureBbs&)> Set;
        std::string Line;
    };
    // The threshold of 60 shows the line between the verdicts: it is within 0 to 255, so start-up
    // accepts it, but with at most 50 votes it cannot be reached. The 300 in the test before is
    // out of range and a FAIL.
    const Case Cases[] = {
        {"no drop file yet", [](FixtureBbs& B) { B.ChainLines.clear(); },
         "WARN  drop file: DropDir holds no CHAIN.TXT, DOOR32.SYS or DOOR.SYS yet"},
        {"a directory line without its last separator",
         [](FixtureBbs& B) { B.ConfigLines[5] = B.DropDir + "CHAIN.TXT"; },
         "WARN  QUORIX.CFG line 6: DropDir "},
        {"an applicant gone from USERS.DAT", [](FixtureBbs& B) { B.Users.pop_back(); },
         "WARN  quorix.DAT record 1: Jane Doe is not in USERS.DAT"},
        {"a threshold no vote reaches", [](FixtureBbs& B) { B.ConfigLines[6] = "60"; },
         "WARN  QUORIX.CFG line 7: YES threshold 60: no applicant gets more than 50 votes"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TempDir Dir;
        FixtureBbs B = Board(Dir);
        C.Set(B);
        FixtureWrite(B);
        DetachedResult R = RunCheck(B);
        EXPECT_EQ(R.ExitCode, 0) << R.Out;
        // The line feed in front ties the match to the start of a line, which also means the
        // warning cannot be the first line of the report.
        EXPECT_NE(R.Out.find("\n" + C.Line), std::string::npos) << R.Out;
        // Exactly one warning, so a change that makes a second item complain fails here too.
        EXPECT_NE(R.Out.find(" 1 WARN, 0 FAIL\n"), std::string::npos) << R.Out;
    }
}

// A name the NUV file holds in code page 437, on a board whose path is
// UTF-8: a UTF-8 terminal gets both as it shows them, the C locale the
// bytes as they are.
TEST(E2eCheck, NamesInTheCodePageAndPathsInUtf8OnAUtf8Terminal) {
    TempDir Dir;
    // The two bytes c3 b6 are the letter ö in UTF-8. The directory is made first, as the fixture's
    // root lies inside it.
    fs::create_directory(Dir / "b\xc3\xb6rd");
    FixtureBbs B = FixtureDefault(Dir / "b\xc3\xb6rd/");
    B.Users.push_back({.Name = "Jane Doe", .RealName = "Jane Q Doe"});
    // The byte 94 is ö in code page 437. This applicant is left out of Users on purpose: the
    // warning about him is the line that prints his name.
    B.Applicants = {FixtureApplicant("J\x94rg Berg")};
    FixtureWrite(B);
    const std::string Warning = " is not in USERS.DAT";
    const DetachedResult Utf8 = RunCheck(B, {{"LC_ALL", "C.UTF-8"}});
    // The name's one byte 94 has to come out as c3 b6, while the path, which already holds c3 b6,
    // must pass unchanged and not be converted a second time.
    EXPECT_NE(Utf8.Out.find("record 1: J\xc3\xb6rg Berg" + Warning), std::string::npos) << Utf8.Out;
    EXPECT_NE(Utf8.Out.find("/b\xc3\xb6rd/"), std::string::npos) << Utf8.Out;
    const DetachedResult Plain = RunCheck(B, {{"LC_ALL", "C"}});
    // Under the C locale nothing is converted, so one report holds the name in code page 437 and
    // the path in UTF-8.
    EXPECT_NE(Plain.Out.find("record 1: J\x94rg Berg" + Warning), std::string::npos) << Plain.Out;
    EXPECT_NE(Plain.Out.find("/b\xc3\xb6rd/"), std::string::npos) << Plain.Out;
}

// On ENiGMA½'s user database the Renegade files are not needed: the check
// names the host and whether its database can be used.
TEST(E2eCheck, AnEnigmaBoardNeedsNoRenegadeFiles) {
    TempDir Dir;
    FixtureBbs B = Board(Dir);
    FixtureWrite(B);
    for (const std::string& File : {B.HostDataDir + "USERS.DAT", B.HostDataDir + "USERS.IDX",
                                    B.HostDataDir + "STRING.DAT", B.SystemDir + "RENEGADE.DAT"}) {
        // Removed after FixtureWrite has made them and before the snapshot, so their absence is
        // part of the state the check must leave alone.
        std::filesystem::remove(FileDiskPath(File));
    }
    TempDir EnigmaDir; // beside the board, which must stay as it was
    const std::string Enigma = EnigmaDir / "enigma/";
    std::filesystem::create_directories(Enigma);
    // Jane is the board's one applicant, so she gets a user record on this host as well.
    EnigmaFixtureWrite(Enigma + "user.sqlite3", {{.Name = "Jane Doe"}});
    const std::map<std::string, std::string> Before = TreeOf(B.Root);
    DetachedResult R = RunCheck(B, {{"QUORIX_HOST", "enigma:" + Enigma}});
    ExpectAllOk(R);
    EXPECT_NE(R.Out.find("OK    host: "), std::string::npos) << R.Out;
    EXPECT_EQ(R.Out.find("USERS.DAT"), std::string::npos) << R.Out;
    // The last use of this snapshot: from here on the test changes the board itself, first by
    // removing CHAIN.TXT.
    EXPECT_EQ(TreeOf(B.Root), Before);
    // ENiGMA½ writes no CHAIN.TXT and removes its door32.sys after each door
    // run, so a board between calls is all OK. The report follows the
    // locale: UTF-8 under a UTF-8 one, code page 437 (the board's files' own)
    // otherwise.
    std::filesystem::remove(FileDiskPath(B.DropDir + "CHAIN.TXT"));
    // Both strings are the ½ of the host's name, c2 bd in UTF-8 and ab in code page 437, so the
    // same two lines are looked for in either encoding.
    for (const auto& [Locale, Half] : {std::pair{"C.UTF-8", "\xc2\xbd"}, std::pair{"C", "\xab"}}) {
        SCOPED_TRACE(Locale);
        R = RunCheck(B, {{"QUORIX_HOST", "enigma:" + Enigma}, {"LC_ALL", Locale}});
        ExpectAllOk(R);
        const std::string EnigmaName = std::string("ENiGMA") + Half;
        EXPECT_NE(
            R.Out.find("\nOK    host: " + EnigmaName + " database " + Enigma + "user.sqlite3"),
            std::string::npos)
            << R.Out;
        EXPECT_NE(R.Out.find("\nOK    drop file: DropDir holds no DOOR32.SYS now: " + EnigmaName +
                             " writes door32.sys for each door run and removes it when the "
                             "door ends\n"),
                  std::string::npos)
            << R.Out;
    }
    // So is the node's door32.sys that --drop names, or its directory.
    for (const std::string& Drop : {B.DropDir + "door32.sys", B.DropDir}) {
        SCOPED_TRACE(Drop);
        // Calls RunDetached itself, because RunCheck passes no argument but --check. The file
        // named by the first Drop does not exist at this point, and that must still be OK.
        R = RunDetached({QUORIX_BINARY,
                         {"--check", "--drop", Drop},
                         B.Root,
                         {{"QUORIX_HOST", "enigma:" + Enigma}}});
        ExpectAllOk(R);
        EXPECT_NE(R.Out.find("\nOK    drop file: --drop " + Drop), std::string::npos) << R.Out;
        EXPECT_NE(R.Out.find(" writes door32.sys for each door run and removes it when the door "
                             "ends\n"),
                  std::string::npos)
            << R.Out;
    }
    // A database without ENiGMA½'s tables.
    std::filesystem::remove(Enigma + "user.sqlite3");
    // The old database was just removed, so this leaves one that can be opened but has a foreign
    // table only. The FAIL must come from what it contains, not from a missing file.
    EnigmaFixtureExec(Enigma + "user.sqlite3", "CREATE TABLE other (x)");
    R = RunCheck(B, {{"QUORIX_HOST", "enigma:" + Enigma}});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Out.find("FAIL  host: "), std::string::npos) << R.Out;
    // A setting the door cannot read.
    R = RunCheck(B, {{"QUORIX_HOST", "synchronet"}});
    // The value names a host but has no colon and directory after it, unlike the "enigma:"
    // settings above. The FAIL is therefore expected on the setting itself and not on a "host:"
    // line.
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Out.find("FAIL  QUORIX_HOST: "), std::string::npos) << R.Out;
}

// On a Synchronet board: main.ini, the quick-validation set QUORIX.CFG
// line 10 names, the user base's layouts and Synchronet's locks; the
// Renegade files are not needed, and nothing of Synchronet's is changed.
TEST(E2eCheck, ASynchronetBoardIsCheckedAsSynchronetKeepsIt) {
    TempDir Dir;
    FixtureBbs B = FixtureDefault(Dir.Path());
    B.SynchronetFrom = SbbsReference("board");
    B.ConfigLines[8] = "5";
    B.ConfigLines[9] = "1";
    B.Applicants = {FixtureApplicant("Alice Gray")};
    B.DataFiles["Alice_Gr.USR"] = "Alice's answers\r\n";
    FixtureWrite(B);
    const std::map<std::string, std::string> Before = TreeOf(B.Root);
    // Used for every run of this test. The copies of B below keep its directories, so the setting
    // stays right for them.
    const std::pair<std::string, std::string> Host = {"QUORIX_HOST",
                                                      "synchronet:" + FixtureSynchronetCtrl(B)};
    DetachedResult R = RunCheck(B, {Host});
    ExpectAllOk(R);
    for (const char* Line :
         {"OK    QUORIX.CFG line 10: quick-validation set 1\n",
          "OK    host: Synchronet user base of ",
          "OK    [valset]: quick-validation set 1 gives level 20, 1048576 credits, 30 days more\n",
          "OK    user.tab: 6 records of 1000 bytes, writable, no lock of Synchronet's held\n",
          "OK    name.dat: 6 slots of 27 bytes, writable, no lock of Synchronet's held\n",
          "OK    node.dab: 4 nodes of 15 bytes, writable, no lock of Synchronet's held\n",
          "OK    user.tab records: 6 users as Synchronet writes them, 1 of them deleted\n"}) {
        EXPECT_NE(R.Out.find(Line), std::string::npos) << Line << R.Out;
    }
    EXPECT_EQ(R.Out.find("USERS.DAT"), std::string::npos) << R.Out;
    EXPECT_EQ(TreeOf(B.Root), Before);

    struct Case {
        const char* What;
        // With a line number, Value replaces that line of QUORIX.CFG. With 0, a Value that is not
        // empty names a file to remove from the ctrl directory.
        int Line; // of QUORIX.CFG, from 1; 0: none
        std::string Value;
        bool HoldRecord;
        std::string Says;
        int Exit;
    };
    const Case Cases[] = {
        {"a new-user level other than main.ini's", 9, "10", false, "WARN  main.ini: user base in ",
         0},
        {"a set main.ini lacks", 10, "7", false, "FAIL  [valset]: main.ini has no [valset:7]", 1},
        {"a profile letter", 10, "A", false, "FAIL  QUORIX.CFG line 10: not a digit 0 to 9", 1},
        {"no main.ini in the ctrl directory", 0, "main.ini", false,
         "FAIL  main.ini: " + FixtureSynchronetCtrl(B) + "main.ini is not there", 1},
        {"a writer holding user.tab", 0, "", true,
         "WARN  user.tab: 6 records of 1000 bytes, writable; another program holds a write lock",
         0},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        // Works on a copy, so a line changed for one case does not stay for the next.
        FixtureBbs C = B;
        if (K.Line != 0) {
            C.ConfigLines[static_cast<std::size_t>(K.Line - 1)] = K.Value;
        }
        // Writes the board again in the same directory for each case. The last case relies on it:
        // main.ini was removed in the case before, and it expects exit code 0.
        FixtureWrite(C);
        if (K.Line == 0 && !K.Value.empty()) {
            std::filesystem::remove(FixtureSynchronetCtrl(C) + K.Value);
        }
        // With records of 1000 bytes, 2000 and 1000 are the start and length of the third one.
        // Holder is made in every case and let go at once where no lock is wanted. It has to live
        // until RunCheck returns, so that the check meets the lock while it is held.
        SbbsLockHolder Holder(C.SynchronetDir + "data/user/user.tab", 2000, 1000, K.HoldRecord);
        if (!K.HoldRecord) {
            Holder.Release();
        }
        R = RunCheck(C, {Host});
        EXPECT_EQ(R.ExitCode, K.Exit) << R.Out;
        EXPECT_NE(R.Out.find("\n" + K.Says), std::string::npos) << R.Out;
    }
}

} // namespace
