/*
 * Turns a plain description of a BBS into the directories and files the door works on, and reads
 * those files back for a test to compare. A test takes the default description, changes its fields
 * and only then writes it, since nothing reaches the disk before the write. Records go out as the
 * encoded images of the store's own record layouts, and come back through the matching decoders.
 * Which host's files are written depends on the description: an ENiGMA½ database, a copied
 * Synchronet tree or the Renegade files.
 */
#include "tests/support/fixture.h"

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "platform/os/files.h"
#include "tests/support/temp_dir.h"

namespace {

// The size is given outright because a record may hold zero bytes, which would end a plain C
// string early.
std::string RecordBytes(const std::uint8_t* Data, std::size_t Size) {
    return std::string(reinterpret_cast<const char*>(Data), Size);
}

// The bytes of a file as it is now; a missing file reads as empty. The name
// is matched without regard to case, as the door matches it.
std::string ExistingBytes(const std::string& Path) {
    std::string Disk = FileDiskPath(Path);
    return PathExists(Disk) ? ReadFileBytes(Disk) : std::string();
}

// Steps through the bytes one whole record at a time; a shorter piece at the end is dropped. With
// records of 10 bytes, 25 bytes give the records at 0 and 10, and the last 5 bytes are left out.
template <typename Record, std::size_t Size, typename Decoder>
std::vector<Record> DecodeAll(const std::string& Bytes, Decoder Decode) {
    std::vector<Record> Result;
    for (std::size_t At = 0; At + Size <= Bytes.size(); At += Size) {
        Result.push_back(Decode(reinterpret_cast<const std::uint8_t*>(Bytes.data() + At)));
    }
    return Result;
}

HostUserRecord UserRecordOf(const FixtureUser& User) {
    HostUserRecord R = HostUserNew();
    R.Name = User.Name;
    R.Text8 = User.Text8;
    R.OptionSet = User.OptionSet;
    R.StatusSet = User.StatusSet;
    R.LetterSet = User.LetterSet;
    R.ShortTotal = User.ShortTotal;
    R.SecurityLevel = User.SecurityLevel;
    R.SecondLevel = User.SecondLevel;
    R.LongTotal = User.LongTotal;
    R.LongValue = User.LongValue;
    // The file is written from the record's image, so the fields set above must be encoded into it
    // last.
    HostUserEncode(R);
    return R;
}

// A given order is taken as it stands, without a look at NoIndex. Otherwise it is built from
// Users: with two users and NoIndex on the first, it is user 1's handle, then user 1's real name.
std::vector<FixtureIndexName> IndexOrder(const FixtureBbs& B) {
    if (!B.IndexNames.empty()) {
        return B.IndexNames;
    }
    std::vector<FixtureIndexName> Order;
    for (std::size_t User = 0; User < B.Users.size(); ++User) {
        if (!B.Users[User].NoIndex) {
            Order.push_back({User, HostIndexName::Handle});
            Order.push_back({User, HostIndexName::RealName});
        }
    }
    return Order;
}

// Adds the names one by one, because the links between the entries depend on the order of adding.
// An entry's user number is the user's place in Users counted from 0, which is also the place of
// his record in USERS.DAT.
std::vector<HostIndexRecord> IndexEntries(const FixtureBbs& B) {
    std::vector<HostIndexRecord> Entries;
    for (const FixtureIndexName& Add : IndexOrder(B)) {
        // at() throws when a test's IndexNames names a user who is not in Users.
        const FixtureUser& User = B.Users.at(Add.User);
        const std::string& Name = Add.Kind == HostIndexName::RealName && !User.RealName.empty()
                                      ? User.RealName
                                      : User.Name;
        HostIndexAddition Done =
            HostIndexAdd(Entries, Name, static_cast<std::uint32_t>(Add.User), Add.Kind);
        if (Done.Outcome != HostIndexOutcome::Added) {
            throw std::runtime_error("fixture: no room in USERS.IDX for " + Name);
        }
        // The entry just added is the last one. Its deleted mark is set after the adding, so the
        // entry has to be encoded again for its image to show it.
        if ((User.StatusSet & HostStatusDeleted) != 0) {
            Entries.back().Deleted = true;
            HostIndexEncode(Entries.back());
        }
    }
    return Entries;
}

// Dir and the name are simply joined, so Dir must end in "/".
void WriteInto(const std::string& Dir, const std::map<std::string, std::string>& Files) {
    for (const auto& [Name, Bytes] : Files) {
        WriteFileBytes(Dir + Name, Bytes);
    }
}

} // namespace

std::vector<std::string> FixtureChainLines(const std::string& UserName, int UserNumber,
                                           std::int32_t Baud, int ComPort) {
    return {
        std::to_string(UserNumber), // user number
        UserName,                   // alias
        UserName,                   // real name
        "",                         // call sign
        "30",                       // age
        "M",                        // sex
        "0",                        // gold
        "01/01/95",                 // last call date
        "80",                       // screen width
        "25",                       // screen height
        "255",                      // security level
        "1",                        // co-sysop
        "1",                        // sysop
        "1",                        // ANSI
        Baud > 0 ? "1" : "0",       // remote
        "3600",                     // seconds left
        "C:\\BBS\\GFILES\\",        // text files directory
        "C:\\BBS\\DATA\\",          // data directory
        "SYSOP.LOG",                // log file
        std::to_string(Baud),       // baud, 0 for the local keyboard
        std::to_string(ComPort),    // COM port
    };
}

std::string FixtureCrLf(const std::vector<std::string>& Lines) {
    return FixtureLines(Lines, "\r\n");
}

// The last line gets its end too. An empty string still makes a line of its own, so the lines
// after it keep their numbers; no lines at all give an empty text.
std::string FixtureLines(const std::vector<std::string>& Lines, const std::string& LineEnd) {
    std::string Text;
    for (const std::string& Line : Lines) {
        Text += Line;
        Text += LineEnd;
    }
    return Text;
}

// The file name is cut from the name already shortened to NuvNameMax: "Jane Doe" gives
// "Jane_Doe.USR", and "Christopher" gives "Christop.USR".
NuvRecord FixtureApplicant(const std::string& Name) {
    NuvRecord R = NuvNew();
    R.Name = Name.substr(0, NuvNameMax);
    R.AppliedTime = "9:05pm";
    R.AppliedDate = "7/4";
    std::string Base = R.Name.substr(0, 8);
    for (char& Ch : Base) {
        if (Ch == ' ') {
            Ch = '_';
        }
    }
    R.InfoFileName = Base + ".USR";
    NuvEncode(R);
    return R;
}

FixtureBbs FixtureDefault(const std::string& Root) {
    FixtureBbs B;
    B.Root = Root;
    B.DataDir = Root + "DATA/";
    B.ScreenDir = Root + "SCREENS/";
    B.KeepDir = Root + "KEEP/";
    B.SystemDir = Root + "SYSTEM/";
    B.HostDataDir = Root + "HOSTDATA/";
    B.DropDir = Root + "DROP/";
    B.EnigmaDir = Root + "enigma/db/";
    B.SynchronetDir = Root + "sbbs/";
    // The directories are copied in as text here. A test that changes DataDir or another of them
    // later must change its line here too, or QUORIX.CFG will name a different directory from the
    // one the fixture fills.
    B.ConfigLines = {B.DataDir, B.ScreenDir, B.KeepDir, B.SystemDir, B.HostDataDir, B.DropDir,
                     "3",       "3",         "10",      "A",         "N",           "Y"};
    B.ChainLines = FixtureChainLines("Sysop");
    // The empty eighth prompt is still written as a line, which keeps the three after it in their
    // places.
    B.Prompts = {
        "|10No applicants are waiting for your vote.",
        "|07None of the applicants you voted on is still waiting.",
        "|15How your votes stand:",
        "|11Your comment:",
        "|12The users of this board have voted you out.",
        "|10The users of this board have voted you in. Welcome!",
        "|14The vote on your application is still open.",
        "",
        "|15Saving your application...",
        "|08-----------------------------------------",
        "|08-----------------------------------------",
    };
    B.PausePrompt = "|15[Press any key]";
    B.ContinuePrompt = "|14Go on voting? ";
    B.Users = {
        {.Name = "Sysop", .RealName = "Sam Keller", .SecurityLevel = 255, .SecondLevel = 255}};
    ValidationProfile A;
    A.NewLevel = 20;
    A.NewSecondLevel = 20;
    A.NewLetterSet = {0x02, 0x00, 0x00, 0x00}; // the letter A
    A.NewOptionSet = {0x01, 0x00, 0x00};
    A.MergeOptions = true;
    A.NewText8 = "VALID";
    B.Profiles = {{'A', A}};
    B.Screens = {
        {"NUVMENU.ANS", "Applicants waiting for your vote: $ $ $\r\n"},
        {"NUVVOTE.ANS", "Applicant: ]  applied % on ^\r\n"
                        "Yes ! No @ Abstain #\r\n"
                        "$\r\n$\r\n"
                        "Your vote (Y/N/A): &\r\n"
                        "Leave a comment (Y/N)? *\r\n"},
        {"NUVcheck.ANS", "Application of ]: Yes ! No @ Abstain #\r\n$\r\n$\r\n"},
        {"NUVINFO1.ANS", "Name: *\r\nReal name: *\r\nCalling from: *\r\n"},
        {"NUVINFO2.ANS", "Name: *\r\nReal name: *\r\nCalling from: *\r\n"},
        {"NUVLOGOF.ANS", "This board does not take your application.\r\n"},
    };
    B.DataFiles = {
        {"NUVINTRO.ANS", "New user voting\r\n"},
        {"NUVFINAL.ANS", "Thank you for voting\r\n"},
    };
    return B;
}

namespace {

// The records of USERS.DAT stand in the order of Users, which the user numbers in USERS.IDX count
// on.
void WriteRenegadeFiles(const FixtureBbs& B) {
    HostStringRecord Strings = HostStringNew();
    HostStringSetPausePrompt(Strings, B.PausePrompt);
    HostStringSetContinuePrompt(Strings, B.ContinuePrompt);
    WriteFileBytes(B.HostDataDir + "STRING.DAT", RecordBytes(Strings.Image.data(), HostStringSize));

    std::string Users;
    for (const FixtureUser& User : B.Users) {
        HostUserRecord R = UserRecordOf(User);
        Users += RecordBytes(R.Image.data(), HostUserSize);
    }
    WriteFileBytes(B.HostDataDir + "USERS.DAT", Users);
    WriteFileBytes(B.HostDataDir + "USERS.IDX", FixtureIndexBytes(B));

    HostSystemRecord System = HostSystemNew();
    for (const FixtureProfile& P : B.Profiles) {
        HostProfilePut(System, P.Letter, P.Profile);
    }
    WriteFileBytes(B.SystemDir + "RENEGADE.DAT", RecordBytes(System.Image.data(), HostSystemSize));
}

} // namespace

// Creates the directories first, then writes the files into them. Nothing is removed: a second
// write into the same Root with ChainLines now empty leaves the earlier CHAIN.TXT in place.
void FixtureWrite(const FixtureBbs& B) {
    for (const std::string* Dir : {&B.Root, &B.DataDir, &B.ScreenDir, &B.KeepDir, &B.SystemDir,
                                   &B.HostDataDir, &B.DropDir}) {
        std::filesystem::create_directories(*Dir);
    }
    WriteFileBytes(B.Root + "QUORIX.CFG", FixtureLines(B.ConfigLines, B.LineEnd));
    if (B.SettingsFile) {
        WriteFileBytes(B.Root + "QUORIX.INI", *B.SettingsFile);
    }
    if (!B.ChainLines.empty()) {
        WriteFileBytes(B.DropDir + "CHAIN.TXT", FixtureLines(B.ChainLines, B.LineEnd));
    }
    if (!B.Door32Lines.empty()) {
        WriteFileBytes(B.DropDir + "DOOR32.SYS", FixtureLines(B.Door32Lines, B.LineEnd));
    }
    if (!B.DoorSysLines.empty()) {
        WriteFileBytes(B.DropDir + "DOOR.SYS", FixtureLines(B.DoorSysLines, B.LineEnd));
    }
    WriteFileBytes(B.DataDir + "nuvstr.ans", FixtureLines(B.Prompts, B.LineEnd));

    // EnigmaUsers counts as set even when its list is empty, which gives a database without users.
    if (B.EnigmaUsers) {
        EnigmaFixtureWrite(FixtureEnigmaDatabase(B), *B.EnigmaUsers);
    } else if (!B.SynchronetFrom.empty()) {
        std::filesystem::create_directories(B.SynchronetDir);
        // Overwriting lets the same board be written again over an earlier copy.
        std::filesystem::copy(B.SynchronetFrom, B.SynchronetDir,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        // The copied files take the permissions of their source, so a tree kept read-only would
        // give files that cannot be written; the owner's write bit is added to each entry.
        for (const auto& E : std::filesystem::recursive_directory_iterator(B.SynchronetDir)) {
            std::filesystem::permissions(E.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        }
    } else {
        WriteRenegadeFiles(B);
    }

    // No applicants and no EmptyNuvFile means no file; EmptyNuvFile alone gives a file of zero
    // bytes.
    if (!B.Applicants.empty() || B.EmptyNuvFile) {
        std::string Nuv;
        // Works on a copy, as B is const, and encodes it anew so that fields a test changed after
        // FixtureApplicant reach the image.
        for (NuvRecord R : B.Applicants) {
            NuvEncode(R);
            Nuv += RecordBytes(R.Image.data(), NuvRecordSize);
        }
        WriteFileBytes(B.DataDir + NuvFileName, Nuv);
    }
    // Written last, so a DataFiles entry named like the prompt file or the NUV file is written
    // after the one made above.
    WriteInto(B.ScreenDir, B.Screens);
    WriteInto(B.DataDir, B.DataFiles);
}

// Builds the whole index again from the description without reading the disk, so a test can hold
// it against the file after the door has run. Throws as IndexEntries does.
std::string FixtureIndexBytes(const FixtureBbs& B) {
    std::string Bytes;
    for (const HostIndexRecord& Entry : IndexEntries(B)) {
        Bytes += RecordBytes(Entry.Image.data(), HostIndexSize);
    }
    return Bytes;
}

std::vector<HostUserRecord> FixtureReadUsers(const FixtureBbs& B) {
    return DecodeAll<HostUserRecord, HostUserSize>(ExistingBytes(B.HostDataDir + "USERS.DAT"),
                                                   HostUserDecode);
}

std::vector<HostIndexRecord> FixtureReadIndex(const FixtureBbs& B) {
    return DecodeAll<HostIndexRecord, HostIndexSize>(ExistingBytes(B.HostDataDir + "USERS.IDX"),
                                                     HostIndexDecode);
}

std::vector<NuvRecord> FixtureReadApplicants(const FixtureBbs& B) {
    return DecodeAll<NuvRecord, NuvRecordSize>(ExistingBytes(B.DataDir + NuvFileName), NuvDecode);
}

// Looks at SynchronetFrom alone; without it the answer is the ENiGMA½ value, even for a Renegade
// board, so call it only for a board of one of the other two hosts.
std::string FixtureHostSetting(const FixtureBbs& Bbs) {
    if (!Bbs.SynchronetFrom.empty()) {
        return "synchronet:" + FixtureSynchronetCtrl(Bbs);
    }
    return "enigma:" + Bbs.EnigmaDir;
}

std::string FixtureSynchronetCtrl(const FixtureBbs& Bbs) {
    return Bbs.SynchronetDir + "ctrl/";
}

std::string FixtureEnigmaDatabase(const FixtureBbs& Bbs) {
    return Bbs.EnigmaDir + "user.sqlite3";
}

// Changes only the description, so call it before FixtureWrite. ContinuePrompt keeps its text.
void FixtureMarkerPrompts(FixtureBbs& Bbs) {
    Bbs.PausePrompt = "[P]";
    Bbs.Prompts = {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11"};
}

Board FixtureBoard(const FixtureBbs& Bbs) {
    return BoardOf({.DataDir = Bbs.DataDir,
                    .ScreenDir = Bbs.ScreenDir,
                    .KeepDir = Bbs.KeepDir,
                    .HostSystemDir = Bbs.SystemDir,
                    .HostDataDir = Bbs.HostDataDir,
                    .DropDir = Bbs.DropDir});
}

// These values match the default ConfigLines but are not read from them; a test that changes the
// level or the letter there must change the rules as well.
DoorRules FixtureRules() {
    DoorRules Rules;
    Rules.NewUserLevel = 10;
    Rules.ProfileLetter = 'A';
    return Rules;
}

std::vector<std::string> FixtureLogMessages(const FixtureBbs& B) {
    std::vector<std::string> Messages;
    std::string Text = ExistingBytes(B.DataDir + "QUORIX.LOG");
    // Matches 17 characters: ten of date, a blank, five of time and a blank. "07/04/1995 21:05
    // Started" gives "Started". Only the shape is checked, not whether the date exists.
    static const std::regex Dated("[01][0-9]/[0-3][0-9]/[0-9]{4} [0-2][0-9]:[0-5][0-9] ");
    std::size_t At = 0;
    while (At < Text.size()) {
        std::size_t End = Text.find("\r\n", At);
        // A last line without its CR LF ends the loop, marked with "?" even when its date is good.
        if (End == std::string::npos) {
            Messages.push_back("?" + Text.substr(At));
            break;
        }
        std::string Line = Text.substr(At, End - At);
        bool Good = Line.size() >= 17 && std::regex_match(Line.substr(0, 17), Dated);
        Messages.push_back(Good ? Line.substr(17) : "?" + Line);
        // Steps over the CR LF. After the last line At equals the size, so no empty message is
        // added at the end.
        At = End + 2;
    }
    return Messages;
}
