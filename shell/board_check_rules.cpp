/*
 * Turns facts already gathered about the board's files into findings for the sysop, each with an
 * item, a verdict and a sentence of advice. The functions take bytes, numbers and flags as
 * parameters and open no file themselves. They share no changing state, so the order they are
 * called in matters only for the order of the report. Most of them judge one item and return its
 * finding or text, trying the cases from the most basic fault to the sound value. The finished
 * list then goes to CheckReport for the text and to CheckExitCode for the process result.
 */
#include "shell/board_check_rules.h"

#include <algorithm>
#include <array>

#include "config/config.h"
#include "nuv/vote_rules.h"
#include "platform/os/text_file.h"

namespace {

// Voting stops at the 50th voter, so no count of votes goes past 50.
constexpr std::int64_t MostVotes = NuvVoterCount;
// The door reads QUORIX.CFG up to its 12th line, and keeps 255 characters of
// each.
constexpr int ConfigLines = 12;
// Compared with "greater than": a line of exactly 255 characters, its line end not counted, is
// still whole.
constexpr std::size_t LineMax = 255;
// The prompt lines the door shows: 1 to 7 and 9 to 11.
constexpr int PromptLinesUsed = 11;

std::string ConfigItem(int Line) {
    return "QUORIX.CFG line " + std::to_string(Line);
}

// A character of a line as the sysop can read it back.
std::string Shown(char Ch) {
    // Space, control characters and bytes from 127 up are given by number, since quoted they would
    // be invisible or differ by code page. Where char is signed, bytes above 127 are negative and
    // fail the first test; where it is unsigned, they fail the second.
    if (Ch > ' ' && Ch < 127) {
        return std::string("'") + Ch + "'";
    }
    // Without the cast through unsigned char, a byte such as 0xE9 would print as -23 where char is
    // signed, instead of 233.
    return "character " + std::to_string(static_cast<unsigned char>(Ch));
}

// Zero takes the plural, as in "0 lines"; only a count of exactly 1 takes One.
std::string Counted(std::uint64_t Count, std::string_view One, std::string_view Many) {
    return std::to_string(Count) + " " + std::string(Count == 1 ? One : Many);
}

std::string Joined(const std::vector<std::string>& Parts) {
    std::string Text;
    for (std::size_t I = 0; I < Parts.size(); ++I) {
        // The first part is tested before the last, so a single part gets no "and" in front. Three
        // parts give "CR LF, LF and CR".
        Text += I == 0 ? "" : I + 1 == Parts.size() ? " and " : ", ";
        Text += Parts[I];
    }
    return Text;
}

// The words are padded to six characters, so the items start in the same column whatever the
// verdict.
std::string_view VerdictWord(CheckVerdict Verdict) {
    switch (Verdict) {
    case CheckVerdict::Ok:
        return "OK    ";
    case CheckVerdict::Warn:
        return "WARN  ";
    case CheckVerdict::Fail:
        // Leaves the switch for the return below it, so the function has a return value on every
        // path, even for a value that is no enumerator.
        break;
    }
    return "FAIL  ";
}

} // namespace

std::string CheckReport(const std::vector<CheckFinding>& Findings) {
    std::string Text;
    // Indexed by the verdict's numeric value, so Ok, Warn and Fail must stay 0, 1 and 2 in that
    // order. Another verdict would need a larger array and its own place in the summary line.
    std::array<int, 3> Counts{};
    for (const CheckFinding& F : Findings) {
        Text += std::string(VerdictWord(F.Verdict)) + F.Item + ": " + F.Text + "\n";
        ++Counts[static_cast<std::size_t>(F.Verdict)];
    }
    // The summary is written for an empty list too: "0 items checked: 0 OK, 0 WARN, 0 FAIL".
    Text += Counted(Findings.size(), "item", "items") + " checked: " + std::to_string(Counts[0]) +
            " OK, " + std::to_string(Counts[1]) + " WARN, " + std::to_string(Counts[2]) + " FAIL\n";
    return Text;
}

// Warnings leave the code at 0, and so does an empty list; a single FAIL anywhere makes it 1.
int CheckExitCode(const std::vector<CheckFinding>& Findings) {
    return std::any_of(Findings.begin(), Findings.end(),
                       [](const CheckFinding& F) { return F.Verdict == CheckVerdict::Fail; })
               ? 1
               : 0;
}

std::string CheckStopText(const CheckStop& Stop) {
    return Stop.What + " (the door stops with error " + std::to_string(Stop.Code) + ")";
}

std::vector<CheckFinding> ConfigShapeFindings(std::string_view Bytes) {
    // Lines end as the door's reader ends them: at CR LF, CR or LF; a Ctrl-Z
    // ends the file.
    Bytes = Bytes.substr(0, Bytes.find(TextEndOfFile));
    bool CrLf = false, Cr = false, Lf = false;
    int Lines = 0;
    int EmptyAfterLfCr = 0; // the first line that an LF and a CR after it make empty
    std::vector<int> Long;
    // Index of the current line's first byte, so at a line end I - Start is the line's length
    // without that end.
    std::size_t Start = 0;
    for (std::size_t I = 0; I < Bytes.size(); ++I) {
        const char Ch = Bytes[I];
        if (Ch != '\r' && Ch != '\n') {
            continue;
        }
        ++Lines;
        if (I - Start > LineMax) {
            Long.push_back(Lines);
        }
        if (Ch == '\r' && I + 1 < Bytes.size() && Bytes[I + 1] == '\n') {
            CrLf = true;
            // Steps over the LF of a CR LF pair. Otherwise the next turn would count it as the end
            // of another, empty line.
            ++I;
        } else if (Ch == '\r') {
            Cr = true;
        } else {
            Lf = true;
            if (I + 1 < Bytes.size() && Bytes[I + 1] == '\r' && EmptyAfterLfCr == 0) {
                EmptyAfterLfCr = Lines + 1;
            }
        }
        Start = I + 1;
    }
    // Text after the last line end counts as a line, but a line end that closes the file opens no
    // further one: "a" CR LF is one line, "a" CR LF "b" is two.
    if (Start < Bytes.size()) {
        ++Lines;
        if (Bytes.size() - Start > LineMax) {
            Long.push_back(Lines);
        }
    }

    std::vector<std::string> Ends;
    if (CrLf) {
        Ends.push_back("CR LF");
    }
    if (Lf) {
        Ends.push_back("LF");
    }
    if (Cr) {
        Ends.push_back("CR");
    }
    std::string Counts = Counted(static_cast<std::uint64_t>(Lines), "line", "lines") + ", " +
                         (Ends.empty() ? "no line ends" : Joined(Ends) + " line ends");
    if (Lines > ConfigLines) {
        Counts += " (the door reads the first 12)";
    }
    std::vector<CheckFinding> Found;
    // An emptied line past the 12th shifts nothing the door reads, so it is passed over. The
    // warning carries the same counts as the OK finding and takes its place, so they are reported
    // once.
    if (EmptyAfterLfCr != 0 && EmptyAfterLfCr <= ConfigLines) {
        Found.push_back(CheckWarn("QUORIX.CFG",
                                  Counts + ": an LF with a CR after it is two line ends, so line " +
                                      std::to_string(EmptyAfterLfCr) +
                                      " is empty and every line after it moves down one; save the "
                                      "file with CR LF or LF line ends"));
    } else {
        Found.push_back(CheckOk("QUORIX.CFG", Counts));
    }
    for (int Line : Long) {
        if (Line <= ConfigLines) {
            Found.push_back(CheckWarn(ConfigItem(Line),
                                      "longer than 255 characters: the door reads its first 255"));
        }
    }
    if (Lines < ConfigLines) {
        Found.push_back(CheckWarn("QUORIX.CFG", Lines == 0
                                                    ? "empty: every line takes its default (below)"
                                                    : "ends after line " + std::to_string(Lines) +
                                                          ": the lines after it take their "
                                                          "defaults (below)"));
    }
    return Found;
}

// A stop is judged first because there is then no number to judge. A missing line comes next,
// since its 0 would otherwise be reported as if the sysop had written it. Only then is the value
// itself looked at: 1 to 50 is OK, 0 and 51 to 255 warn, and anything else fails.
CheckFinding ThresholdFinding(int Line, std::string_view Which, const ConfigNumberReading& Read) {
    const std::string What = std::string(Which) + " threshold";
    // Which must be exactly "YES" for the validating threshold; any other text gets the wording
    // for voting out.
    const std::string Deed = Which == "YES" ? "validates him" : "votes him out";
    const std::string Write = "; write a number of votes from 1 to 50";
    if (Read.Stop) {
        return CheckFail(ConfigItem(Line), What + ": " + CheckStopText(*Read.Stop) + Write);
    }
    if (!Read.Present) {
        return CheckWarn(ConfigItem(Line),
                         What +
                             ": the file ends before this line, so it is 0 and an "
                             "applicant's first vote, whatever it is, " +
                             Deed + Write);
    }
    const std::string Value = What + " " + std::to_string(Read.Value);
    // Comes before the test against 50, so 300 is reported as stopping the door and not merely as
    // a threshold out of reach.
    if (Read.Value < 0 || Read.Value > 255) {
        return CheckFail(ConfigItem(Line),
                         Value + " is not 0 to 255 (every mode stops at start-up with error 201)" +
                             Write);
    }
    if (Read.Value == 0) {
        return CheckWarn(ConfigItem(Line),
                         Value + ": an applicant's first vote, whatever it is, " + Deed + Write);
    }
    if (Read.Value > MostVotes) {
        return CheckWarn(ConfigItem(Line), Value +
                                               ": no applicant gets more than 50 votes (a record "
                                               "holds 50 voters), so it is never reached" +
                                               Write);
    }
    return CheckOk(ConfigItem(Line), Value);
}

// Unlike a threshold, a number outside 0 to 255 only warns here: the door runs on, but its next
// pass takes every applicant's level as changed. With -1 every real level looks raised, with 256
// every one looks lowered; 0 and 255 themselves are OK.
CheckFinding NewUserLevelFinding(const ConfigNumberReading& Read) {
    const std::string Write = "; write the security level applicants hold in limbo";
    if (Read.Stop) {
        return CheckFail(ConfigItem(9), "new-user level: " + CheckStopText(*Read.Stop) + Write);
    }
    if (!Read.Present) {
        return CheckWarn(ConfigItem(9),
                         "new-user level: the file ends before this line, so it is 0" + Write);
    }
    const std::string Value = "new-user level " + std::to_string(Read.Value);
    if (Read.Value < 0) {
        return CheckWarn(ConfigItem(9), Value +
                                            " is below every security level (0 to 255): the next "
                                            "pass marks every applicant validated, as if you had "
                                            "raised his level" +
                                            Write);
    }
    if (Read.Value > 255) {
        return CheckWarn(ConfigItem(9), Value +
                                            " is above every security level (0 to 255): the next "
                                            "pass marks every applicant voted out, as if you had "
                                            "lowered his level" +
                                            Write);
    }
    return CheckOk(ConfigItem(9), Value);
}

CheckFinding ProfileLetterFinding(char First) {
    if (First >= 'A' && First <= 'Z') {
        return CheckOk(ConfigItem(10), std::string("validation profile ") + First);
    }
    const std::string Stops =
        ": validating an applicant stops with error 201; write a letter A to Z";
    if (First == TextEndOfFile) {
        return CheckFail(ConfigItem(10),
                         "validation profile: the file ends before this line" + Stops);
    }
    if (First == '\r') {
        return CheckFail(ConfigItem(10), "validation profile: the line is empty" + Stops);
    }
    // Kept apart from the other wrong characters so that the advice can name the letter to write:
    // 'c' - 'a' + 'A' gives 'C'.
    if (First >= 'a' && First <= 'z') {
        return CheckFail(ConfigItem(10),
                         "validation profile " + Shown(First) +
                             " is lower case, and the door takes the letter as it "
                             "stands: validating an applicant stops with error 201; "
                             "write " +
                             std::string(1, static_cast<char>(First - 'a' + 'A')));
    }
    return CheckFail(ConfigItem(10),
                     "validation profile " + Shown(First) + " is not a letter A to Z" + Stops);
}

CheckFinding SwitchFinding(int Line, std::string_view Meaning, char First) {
    const std::string What(Meaning);
    if (First == 'Y' || First == 'y') {
        return CheckOk(ConfigItem(Line), What + ": yes");
    }
    if (First == 'N' || First == 'n') {
        return CheckOk(ConfigItem(Line), What + ": no");
    }
    const std::string Write = ", so no; write Y or N";
    if (First == TextEndOfFile) {
        return CheckWarn(ConfigItem(Line), What + ": the file ends before this line" + Write);
    }
    if (First == '\r') {
        return CheckWarn(ConfigItem(Line), What + ": the line is empty" + Write);
    }
    return CheckWarn(ConfigItem(Line), What + ": " + Shown(First) + " is not Y" + Write);
}

// Dir is filled in whatever the line holds, so the caller has a directory to go on with; Warning
// stays empty when the line is taken whole. The missing line is tested before the empty one so
// that the warning gives the true cause.
DirectoryLineReading DirectoryLineOf(bool Present, std::string_view Line) {
    DirectoryLineReading Read;
    Read.Dir = DirectoryOf(Line);
    if (!Present) {
        Read.Warning = "the file ends before this line, so the current directory is taken";
    } else if (Line.empty()) {
        Read.Warning = "the line is empty, so the current directory is taken";
    } else if (Line.find_last_of("\\/") == std::string_view::npos) {
        Read.Warning = "'" + std::string(Line) +
                       "' has no / or \\, so the current directory is taken; end the line with "
                       "/ or \\";
    } else if (Read.Dir.size() < Line.size()) {
        // Dir is the front part of the line, so its length is where the dropped text begins. For
        // "C:\BBS\DATA" Dir is "C:\BBS\" and the warning quotes 'DATA'.
        Read.Warning = "what follows its last / or \\ ('" +
                       std::string(Line.substr(Read.Dir.size())) +
                       "') is dropped; end the line with / or \\ when it names a directory";
    }
    return Read;
}

// Present must list the names in the order in which the door looks for them, as the first is
// reported as the one it reads. Exactly one name gives no finding, because there is nothing to say
// about its presence alone. None at all is normal on an Enigma host, and only a warning elsewhere.
std::optional<CheckFinding> DropFilesFinding(const std::vector<std::string>& Present,
                                             std::string_view Where, HostKind Host) {
    if (Present.empty() && Host == HostKind::Enigma) {
        return CheckOk("drop file", std::string(Where) + " holds no DOOR32.SYS now: " +
                                        std::string(EnigmaDropFileGone));
    }
    if (Present.empty()) {
        return CheckWarn("drop file",
                         std::string(Where) +
                             " holds no CHAIN.TXT, DOOR32.SYS or DOOR.SYS yet: the BBS "
                             "writes one for each call (/V, /N and /C stop with error 2 "
                             "without it; /M needs none)");
    }
    if (Present.size() > 1) {
        std::string Names;
        for (std::size_t I = 0; I < Present.size(); ++I) {
            Names += (I == 0 ? "" : I + 1 == Present.size() ? " and " : ", ") + Present[I];
        }
        return CheckWarn("drop file",
                         std::string(Where) + " holds " + Names + ", and the door reads " +
                             Present.front() +
                             ": remove the ones your BBS does not write, or every call "
                             "reads a stale one");
    }
    return std::nullopt;
}

CheckFinding PromptLinesFinding(int Lines) {
    if (Lines >= PromptLinesUsed) {
        return CheckOk("nuvstr.ans", Counted(static_cast<std::uint64_t>(Lines), "line", "lines"));
    }
    return CheckWarn("nuvstr.ans",
                     (Lines == 0 ? std::string("empty")
                                 : Counted(static_cast<std::uint64_t>(Lines), "line", "lines")) +
                         ": prompts " + std::to_string(Lines + 1) +
                         " to 11 are shown empty (the door shows lines 1 to 7 and 9 to 11)");
}

// The table is built at the first call and lives until the program ends, so the reference and
// pointers into it stay valid. Need decides in ScreenFinding what a missing screen means, and Dir
// which QUORIX.CFG line the advice names.
const std::vector<ScreenUse>& ScreenUses() {
    static const std::vector<ScreenUse> Uses = {
        {"NUVINTRO.ANS", ScreenDirectory::Data, ScreenNeed::Always,
         "the first screen of a voting call (/V)"},
        {"NUVFINAL.ANS", ScreenDirectory::Data, ScreenNeed::Always,
         "the last screen of every call"},
        {"NUVMENU.ANS", ScreenDirectory::Screen, ScreenNeed::Always, "the vote menu (/V)"},
        {"NUVVOTE.ANS", ScreenDirectory::Screen, ScreenNeed::Always, "the voting booth (/V)"},
        {"NUVcheck.ANS", ScreenDirectory::Screen, ScreenNeed::Always, "the callback screen (/C)"},
        {"NUVINFO1.ANS", ScreenDirectory::Screen, ScreenNeed::Always, "the application form (/N)"},
        {"NUVINFO2.ANS", ScreenDirectory::Screen, ScreenNeed::Optional,
         "the answer file's template (/N)"},
        {"NUVLOGOF.ANS", ScreenDirectory::Screen, ScreenNeed::RefusesBlacklist,
         "the refusal of a blacklisted applicant (/N)"},
    };
    return Uses;
}

// Stop counts only when Present is true: the file is there but cannot be read. A missing file is
// excused if the screen is optional, or if it serves the blacklist refusal and that refusal is
// switched off; any other missing screen fails.
CheckFinding ScreenFinding(const ScreenUse& Screen, bool Present,
                           const std::optional<CheckStop>& Stop, bool RefusesBlacklist,
                           const std::string& Path) {
    const std::string Item(Screen.Name);
    const std::string Use(Screen.Use);
    if (Present) {
        if (Stop) {
            return CheckFail(Item,
                             Use + ": " + CheckStopText(*Stop) + "; let the BBS's user read it");
        }
        return CheckOk(Item, Use + ": " + Path);
    }
    if (Screen.Need == ScreenNeed::Optional) {
        return CheckOk(Item, Use + ": none, so NUVINFO1.ANS is the template");
    }
    if (Screen.Need == ScreenNeed::RefusesBlacklist && !RefusesBlacklist) {
        return CheckOk(Item, Use + ": none, and none is needed: QUORIX.CFG line 12 refuses no one");
    }
    return CheckFail(Item,
                     Use + ": " + Path + " is not there (the door stops at it with error 2); " +
                         "put the screen in " +
                         (Screen.Dir == ScreenDirectory::Data ? "DataDir, QUORIX.CFG line 1"
                                                              : "ScreenDir, QUORIX.CFG line 2"));
}

// Returns an empty string when the size is sound, which includes an empty file and one of exactly
// NuvMaxRecords records.
std::string NuvFileFault(std::uint64_t Size) {
    const std::uint64_t Whole = Size / NuvRecordSize;
    // Tested before the record count because the division drops the odd bytes. Three whole records
    // and 10 bytes more give Whole = 3 and the text "ending inside record 4 (10 of its ...".
    if (Size % NuvRecordSize != 0) {
        return Counted(Size, "byte", "bytes") + ", ending inside record " +
               std::to_string(Whole + 1) + " (" + std::to_string(Size % NuvRecordSize) +
               " of its " + std::to_string(NuvRecordSize) +
               " bytes): every pass stops with error 100";
    }
    if (Whole > NuvMaxRecords) {
        return Counted(Whole, "record", "records") +
               ", more than the 255 the door keeps: every pass stops with error 201";
    }
    return "";
}

// Starts with a comma because it is a tail for another sentence. One vote gives ", a voter casts 1
// vote on it"; two add "(it asks for the vote 2 times, each key counted)".
std::string VotesPerVoterText(int VotesPerVoter) {
    return ", a voter casts " +
           Counted(static_cast<std::uint64_t>(VotesPerVoter), "vote", "votes") + " on it" +
           (VotesPerVoter > 1 ? " (it asks for the vote " + std::to_string(VotesPerVoter) +
                                    " times, each key counted)"
                              : "");
}

// The three tests are independent, so one record can give up to three findings. A closed case
// gives none, whatever its other fields hold.
std::vector<CheckFinding> NuvRecordFindings(std::uint32_t Number, const NuvCase& Case,
                                            std::optional<bool> InUsers, bool AnswerFilePresent,
                                            int VotesPerVoter) {
    std::vector<CheckFinding> Found;
    if (Case.Closed) {
        return Found;
    }
    const std::string Item = "quorix.DAT record " + std::to_string(Number);
    // An InUsers without a value means that it is not known whether the user exists; that must not
    // be reported as a user who is gone.
    if (InUsers && !*InUsers) {
        Found.push_back(CheckWarn(Item, Case.Name +
                                            " is not in USERS.DAT (renamed, or the letter case "
                                            "differs?): the next pass closes the case"));
    }
    // The answer file matters only while people can still vote on the case, so a decided one is
    // not warned about.
    const bool Open = !Case.Nuked && !Case.Validated;
    if (Open && !AnswerFilePresent) {
        Found.push_back(CheckWarn(Item, Case.Name + "'s answer file " + Case.InfoFileName +
                                            " is not in DataDir: voters are shown \"Infoform not "
                                            "found for this user\""));
    }
    // VotesPerVoter belongs in the test: where a voter casts several votes, more votes than voters
    // is not a fault in itself.
    if (!VoteCountsPlausible(Case.Votes, Case.VotersUsed, VotesPerVoter)) {
        Found.push_back(CheckWarn(
            Item, Case.Name + " holds " +
                      Counted(static_cast<std::uint64_t>(Case.Votes), "vote", "votes") +
                      " but only " +
                      Counted(static_cast<std::uint64_t>(Case.VotersUsed), "voter", "voters") +
                      ": no threshold acts on it, and /M logs it"));
    }
    return Found;
}

// Each record falls into exactly one of open, waiting and closed. Closed is tested first, so a
// closed case that still carries its Nuked or Validated mark is not counted as waiting. ForSysop
// is a part of Open, not a fourth group: "3 records: 2 open (1 waiting for the sysop), 1 decided
// and waiting for the callback, 0 closed".
std::string NuvStateCounts(const std::vector<NuvCase>& Cases) {
    if (Cases.empty()) {
        return "no records";
    }
    std::uint64_t Open = 0, Waiting = 0, Closed = 0, ForSysop = 0;
    for (const NuvCase& C : Cases) {
        if (C.Closed) {
            ++Closed;
        } else if (C.Nuked || C.Validated) {
            ++Waiting;
        } else {
            ++Open;
            ForSysop += C.Waiting != NuvWait::None;
        }
    }
    return Counted(Cases.size(), "record", "records") + ": " + std::to_string(Open) + " open" +
           (ForSysop == 0 ? std::string()
                          : " (" + std::to_string(ForSysop) + " waiting for the sysop)") +
           ", " + std::to_string(Waiting) + " decided and waiting for the callback, " +
           std::to_string(Closed) + " closed";
}

// To be called only when a journal is there: every path returns FAIL, so a waiting journal makes
// the exit code 1 even if it is intact. Unusable and Entries are looked at only once Parsed is
// true, and an empty Unusable means that the door can finish the changes.
CheckFinding JournalFinding(bool Parsed, std::size_t Entries, const std::string& Unusable) {
    if (!Parsed) {
        return CheckFail("QUORIX.JNL", "waits in DataDir, but it is torn or not a journal of this "
                                       "door: the door's next run moves it aside as QUORIX.BAD");
    }
    if (!Unusable.empty()) {
        return CheckFail("QUORIX.JNL", "waits in DataDir, but " + Unusable +
                                           ": the door's next run moves it aside as QUORIX.BAD and "
                                           "makes none of it; look at it first");
    }
    return CheckFail("QUORIX.JNL",
                     "waits in DataDir with " + Counted(Entries, "change", "changes") +
                         " of a run that stopped half-way: the door's next run (quorix "
                         "/M) finishes them; never delete it by hand");
}
