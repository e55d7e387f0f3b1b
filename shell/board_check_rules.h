#pragma once
// The judgements of `quorix --check`, as pure functions: what a value read
// from the board's files means for the door, said in one line with how to
// mend it. shell/board_check.cpp reads the files and hands the readings here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/host_check.h"
#include "store/host_records.h"
#include "store/nuv_record.h"
#include "store/renegade_check.h"

// Every finding a line ("OK    Item: Text"), then a count of each verdict.
std::string CheckReport(const std::vector<CheckFinding>& Findings);
// 0 when no finding is FAIL, 1 otherwise.
int CheckExitCode(const std::vector<CheckFinding>& Findings);

// "the door stops with error N" after what failed.
std::string CheckStopText(const CheckStop& Stop);

// QUORIX.CFG as a whole, from its bytes: how many lines the door reads and
// how they end. The first finding is always there; lines of more than 255
// characters and a file of fewer than 12 lines add a WARN each.
std::vector<CheckFinding> ConfigShapeFindings(std::string_view Bytes);

// One line of QUORIX.CFG as the door's reader took it. Present is false when
// the file ended before the line.
struct ConfigNumberReading {
    bool Present = false;
    std::int64_t Value = 0;
    std::optional<CheckStop> Stop; // the reader's own stop (not a number, beyond 16 bits)
};
// Lines 7 and 8 (Which "YES" or "NO"), line 9.
CheckFinding ThresholdFinding(int Line, std::string_view Which, const ConfigNumberReading& Read);
CheckFinding NewUserLevelFinding(const ConfigNumberReading& Read);
// Lines 10 to 12 by their first character as the door reads it: Ctrl-Z when
// the file ended before the line, CR for an empty line.
CheckFinding ProfileLetterFinding(char First);
CheckFinding SwitchFinding(int Line, std::string_view Meaning, char First);

// A directory line (1 to 6) as the door takes it: the directory and, when
// the line looks wrong, why (no separator, text after the last one, the
// file ended before it).
struct DirectoryLineReading {
    std::string Dir;
    std::string Warning;
};
DirectoryLineReading DirectoryLineOf(bool Present, std::string_view Line);

// The drop files a directory holds, by name in the door's order of
// preference (Where: "DropDir", or "--drop's directory"): a WARN for none
// and for more than one, nothing for one.
std::optional<CheckFinding> DropFilesFinding(const std::vector<std::string>& Present,
                                             std::string_view Where = "DropDir");

// nuvstr.ans by the number of lines the door's reader finds in it.
CheckFinding PromptLinesFinding(int Lines);

// The screens the door shows, where it looks for them and when it needs
// them.
enum class ScreenDirectory { Data, Screen };
enum class ScreenNeed {
    Always,
    Optional,        // NUVINFO2.ANS: NUVINFO1.ANS serves as the answer file's template
    RefusesBlacklist // NUVLOGOF.ANS: only when QUORIX.CFG line 12 is Y
};
struct ScreenUse {
    std::string_view Name;
    ScreenDirectory Dir;
    ScreenNeed Need;
    std::string_view Use; // "the voting booth (/V)"
};
const std::vector<ScreenUse>& ScreenUses();
// Present: a regular file of that name in its directory; Stop: opening it
// for reading stopped. Path is where it was looked for.
CheckFinding ScreenFinding(const ScreenUse& Screen, bool Present,
                           const std::optional<CheckStop>& Stop, bool RefusesBlacklist,
                           const std::string& Path);

// The host's own judgements (the validation profile, USERS.DAT and
// USERS.IDX on Renegade files) are its own: store/renegade_check.h.
// What is wrong with a quorix.DAT of Size bytes, with the door's stop: ""
// when it is whole records, at most 255 of them.
std::string NuvFileFault(std::uint64_t Size);

// What one record of the NUV file shows that a pass or a voter will trip
// over: a case not Closed whose name USERS.DAT lacks (InUsers is empty when
// USERS.DAT could not be read), whose answer file is not in DataDir, or
// whose counts its voters do not account for.
std::vector<CheckFinding> NuvRecordFindings(std::uint32_t Number, const NuvCase& Case,
                                            std::optional<bool> InUsers, bool AnswerFilePresent,
                                            int VotesPerVoter);
// What NUVVOTE.ANS's finding adds: how many votes a voter casts on it.
std::string VotesPerVoterText(int VotesPerVoter);
// The records by state, for the NUV file's OK line.
std::string NuvStateCounts(const std::vector<NuvCase>& Cases);

// A journal waiting in DataDir: whether it reads as one (Entries: how many)
// and why the next run would move it aside instead ("" when it would
// finish it).
CheckFinding JournalFinding(bool Parsed, std::size_t Entries, const std::string& Unusable);
