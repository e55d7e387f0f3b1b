/*
 * Turns NUV records already read by the caller into text: a narrow or wide table, one record in
 * full, or JSON for either. StateOf places a record in one CaseState, and the wording functions
 * look that state up in arrays laid out in the enum's order. Both tables and the JSON list run
 * over a reordered copy with the sysop's cases in front, while Tally gathers the counts for a
 * table's last line. Table text is cut and padded while a character is still one byte, then
 * converted for the screen. Nothing is kept between calls.
 */
#include "tools/nuv_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "nuv/vote_rules.h"
#include "platform/os/cp437.h"

namespace {

// Must come after Left and Cut: in UTF-8 a letter such as "é" takes two bytes, so padding by
// size() after the conversion would come out a blank short.
std::string Shown(const std::string& Text, NuvListCharset Charset) {
    return Charset == NuvListCharset::Utf8 ? Cp437ToUtf8(Text) : Text;
}

// Text padded with blanks to Width characters (names are single-byte
// characters before any conversion).
std::string Left(const std::string& Text, std::size_t Width) {
    // Text at or over Width is returned whole, so a column's width has to cover its longest text
    // or the rest of the line shifts.
    return Text.size() >= Width ? Text : Text + std::string(Width - Text.size(), ' ');
}

// Pads in front, to line numbers up at their last digit: 7 in a width of 3 gives two blanks and
// "7".
std::string Right(const std::string& Text, std::size_t Width) {
    return Text.size() >= Width ? Text : std::string(Width - Text.size(), ' ') + Text;
}

// Date first, then time, as in "7/4 9:05pm". With both empty the result is empty, which Left pads
// to a blank column.
std::string Applied(const NuvRecord& R) {
    return R.AppliedDate.empty() && R.AppliedTime.empty() ? ""
                                                          : R.AppliedDate + " " + R.AppliedTime;
}

// The placeholder record names no answer file.
std::string AnswerFile(const NuvListEntry& E) {
    if (E.Record.InfoFileName.empty()) {
        return "-";
    }
    // Present is tested before kept, so a file marked as both would show as present, without a
    // note.
    return E.Record.InfoFileName + (E.AnswerFilePresent ? ""
                                    : E.AnswerFileKept  ? " (kept)"
                                                        : " (missing)");
}

// Gives Text as a quoted JSON string. Escaping runs byte by byte after the conversion, which works
// because the bytes of a multi-byte UTF-8 character are all 0x80 or above and cannot be mistaken
// for a quote, a backslash or a control character.
std::string Json(const std::string& Text) {
    std::string Out = "\"";
    for (char Ch : Cp437ToUtf8(Text)) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters below; the cast keeps them out of it.
        unsigned char Byte = static_cast<unsigned char>(Ch);
        if (Ch == '"' || Ch == '\\') {
            Out += '\\';
            Out += Ch;
        } else if (Byte < 0x20 || Byte == 0x7F) {
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\u%04x", Byte);
            Out += Escape;
        } else {
            Out += Ch;
        }
    }
    return Out + "\"";
}

// The members come without braces, so that the list can wrap them as they are and
// NuvListRecordJson can append more to the same object. An empty answer file name stays an empty
// string here, not the table's "-".
std::string JsonFields(const NuvListEntry& E) {
    const NuvRecord& R = E.Record;
    return "\"number\": " + std::to_string(E.Number) + ", \"name\": " + Json(R.Name) +
           ", \"state\": " + Json(NuvListState(R, E.VotesPerVoter)) +
           ", \"state_token\": " + Json(NuvListStateToken(R)) +
           ", \"yes\": " + std::to_string(R.YesVotes) + ", \"no\": " + std::to_string(R.NoVotes) +
           ", \"abstain\": " + std::to_string(R.AbstainVotes) +
           ", \"applied_date\": " + Json(R.AppliedDate) +
           ", \"applied_time\": " + Json(R.AppliedTime) +
           ", \"voters\": " + std::to_string(NuvListVoterCount(R)) +
           ", \"answer_file\": " + Json(R.InfoFileName) +
           ", \"answer_file_present\": " + (E.AnswerFilePresent ? "true" : "false") +
           ", \"answer_file_kept\": " + (E.AnswerFileKept ? "true" : "false");
}

// Also without braces or an outer comma; the callers put these two members in the list's outer
// object or in a single record's object.
std::string JsonThresholds(const NuvListThresholds& T) {
    return "\"yes_threshold\": " + std::to_string(T.Yes) +
           ", \"no_threshold\": " + std::to_string(T.No);
}

// Where a case stands, as every listing names it.
enum class CaseState { Closed, Validated, Nuked, WaitingIn, WaitingOut, Open, Implausible };
// Holds only while Implausible is the last enumerator. A new state needs an entry at the same
// position in all three text arrays: one left short still compiles and ends in null pointers.
constexpr std::size_t StateCount = static_cast<std::size_t>(CaseState::Implausible) + 1;

// The first match wins, so the order is the rule: Closed outranks everything, and Validated
// outranks Nuked when both are set.
CaseState StateOf(const NuvRecord& R, int VotesPerVoter) {
    if (R.Closed) {
        return CaseState::Closed;
    }
    if (R.Validated) {
        return CaseState::Validated;
    }
    if (R.Nuked) {
        return CaseState::Nuked;
    }
    // Asked only after the three flags, so a case decided by other means is listed by its flag
    // even if Waiting still holds a value.
    if (VoteIsWaiting(R)) {
        return R.Waiting == NuvWait::VotedIn ? CaseState::WaitingIn : CaseState::WaitingOut;
    }
    // Voting leaves such a record alone.
    return VoteCountsPlausible(R, VotesPerVoter) ? CaseState::Open : CaseState::Implausible;
}

std::string CommentOf(const std::string& Stored, NuvListColour Colour) {
    return Colour == NuvListColour::Strip ? NuvListStripColour(Stored) : Stored;
}

} // namespace

std::string NuvListStateToken(const NuvRecord& R) {
    // Scripts read the counts themselves: plausible or not, the case is open.
    static constexpr std::array<const char*, StateCount> Tokens = {"closed",
                                                                   "validated_waiting",
                                                                   "nuked_waiting",
                                                                   "voted_in_waiting_sysop",
                                                                   "voted_out_waiting_sysop",
                                                                   "open",
                                                                   "open"};
    // The votes per voter only separate Open from Implausible, and both have the token "open", so
    // the 1 passed here cannot change the result.
    return Tokens[static_cast<std::size_t>(StateOf(R, 1))];
}

std::string NuvListState(const NuvRecord& R, int VotesPerVoter) {
    // One text for each CaseState, in the enum's order; a swapped pair would mislabel records
    // without any error.
    static constexpr std::array<const char*, StateCount> Texts = {
        "closed",
        "validated, waiting for callback",
        "voted out, waiting for callback",
        "voted in, waiting for the sysop",
        "voted out, waiting for the sysop",
        "open",
        "open, more votes than voters"};
    return Texts[static_cast<std::size_t>(StateOf(R, VotesPerVoter))];
}

int NuvListVoterCount(const NuvRecord& R) {
    int Count = 0;
    // Entries are numbered from 1 and slot 0 is not read. All slots are visited because an empty
    // one may lie between two in use: voters in 1 and 3 count as 2.
    for (int V = 1; V <= NuvVoterCount; ++V) {
        Count += R.Voters[static_cast<std::size_t>(V)].empty() ? 0 : 1;
    }
    return Count;
}

std::string NuvListStripColour(const std::string& Text) {
    std::string Out;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        // An ESC is never copied. If no "[" follows, only the ESC itself goes and the next
        // character stays.
        if (Text[I] != '\x1b') {
            Out += Text[I];
            continue;
        }
        // ESC [ parameters, then one final byte from @ to ~.
        if (I + 1 < Text.size() && Text[I + 1] == '[') {
            // Starts behind the "[", which itself lies between "@" and "~" and would otherwise be
            // taken for the final byte.
            std::size_t J = I + 2;
            while (J < Text.size() && !(Text[J] >= '@' && Text[J] <= '~')) {
                ++J;
            }
            I = J;
        }
    }
    return Out;
}

namespace {

// A name cut to Width characters, ".." marking the cut.
std::string Cut(const std::string& Text, std::size_t Width) {
    // Width must be at least 2, or the unsigned subtraction wraps. With 21, a name of 32
    // characters keeps its first 19 and gets "..", while one of exactly 21 stays whole.
    return Text.size() <= Width ? Text : Text.substr(0, Width - 2) + "..";
}

// Texts for the narrow table's 19-character column. The longest, "voted out, to sysop", fills it
// exactly, so a longer wording needs a wider column and the line's total worked out again.
std::string ShortState(const NuvRecord& R, int VotesPerVoter) {
    static constexpr std::array<const char*, StateCount> Texts = {"closed",
                                                                  "voted in, waiting",
                                                                  "voted out, waiting",
                                                                  "voted in, to sysop",
                                                                  "voted out, to sysop",
                                                                  "open",
                                                                  "open, votes>voters"};
    return Texts[static_cast<std::size_t>(StateOf(R, VotesPerVoter))];
}

// The cases of a table's closing line.
struct Tally {
    // A record with implausible counts is not added to Open, so the figures in the closing line
    // can come to less than the number of records.
    int Open = 0, Validated = 0, VotedOut = 0, Closed = 0, Waiting = 0;

    void Add(const NuvListEntry& E) {
        const NuvRecord& R = E.Record;
        Open += StateOf(R, E.VotesPerVoter) == CaseState::Open;
        // Uses the same test as NuvListWaitingFirst, so this count agrees with the number of
        // records moved to the top.
        Waiting += VoteIsWaiting(R);
        Closed += R.Closed;
        // The negations repeat StateOf's order of precedence, so that Closed, Validated and
        // VotedOut never count one record twice.
        Validated += !R.Closed && R.Validated;
        VotedOut += !R.Closed && !R.Validated && R.Nuked;
    }
};

// The short form of AnswerFile, with the same order of tests; "missing", at 7 characters, sets the
// width of the last column.
std::string AnswersWhere(const NuvListEntry& E) {
    if (E.Record.InfoFileName.empty()) {
        return "-";
    }
    return E.AnswerFilePresent ? "there" : E.AnswerFileKept ? "kept" : "missing";
}

// Within 80 columns: 78 at most.
std::string NarrowTable(const std::vector<NuvListEntry>& Entries, NuvListCharset Charset) {
    // One more column separates name and state. A line adds up to 3 + 1 + 22 + 19 + 3 + 4 + 4 + 1
    // + 14 + 7 = 78.
    constexpr std::size_t NameWidth = 21;
    std::string Out = "No. " + Left("Name", NameWidth + 1) + Left("State", 19) + "Yes  No Abs " +
                      Left("Applied", 14) + "Answers\n";
    Tally T;
    // Lines follow the reordered copy, but Number is still the record's place in the file, so the
    // first column need not ascend.
    for (const NuvListEntry& E : NuvListWaitingFirst(Entries)) {
        const NuvRecord& R = E.Record;
        T.Add(E);
        Out += Right(std::to_string(E.Number), 3) + " " +
               Shown(Left(Cut(R.Name, NameWidth), NameWidth + 1), Charset) +
               Left(ShortState(R, E.VotesPerVoter), 19) + Right(std::to_string(R.YesVotes), 3) +
               Right(std::to_string(R.NoVotes), 4) + Right(std::to_string(R.AbstainVotes), 4) +
               " " + Left(Applied(R), 14) + AnswersWhere(E) + "\n";
    }
    Out += std::to_string(Entries.size()) + (Entries.size() == 1 ? " record: " : " records: ") +
           std::to_string(T.Open) + " open, " + std::to_string(T.Validated) + " voted in and " +
           std::to_string(T.VotedOut) + " voted out waiting for callback, " +
           std::to_string(T.Closed) + " closed" +
           (T.Waiting == 0 ? std::string()
                           : ", " + std::to_string(T.Waiting) + " waiting for the sysop") +
           "\n";
    return Out;
}

} // namespace

std::string NuvListTable(const std::vector<NuvListEntry>& Entries, NuvListCharset Charset,
                         NuvListWidth Width) {
    if (Width == NuvListWidth::Narrow) {
        return NarrowTable(Entries, Charset);
    }
    // The 32 columns for the state hold the longest text, "voted out, waiting for the sysop", with
    // nothing to spare. Names are not cut here.
    std::string Out = "No. " + Left("Name", NuvNameMax + 1) + Left("State", 32) + "Yes  No Abs " +
                      Left("Applied", 14) + "Voters Answer file\n";
    Tally T;
    for (const NuvListEntry& E : NuvListWaitingFirst(Entries)) {
        const NuvRecord& R = E.Record;
        T.Add(E);
        const std::string State = NuvListState(R, E.VotesPerVoter);
        Out += Right(std::to_string(E.Number), 3) + " " +
               Shown(Left(R.Name, NuvNameMax + 1), Charset) + Left(State, 32) +
               Right(std::to_string(R.YesVotes), 3) + Right(std::to_string(R.NoVotes), 4) +
               Right(std::to_string(R.AbstainVotes), 4) + " " + Left(Applied(R), 14) +
               Right(std::to_string(NuvListVoterCount(R)), 6) + " " +
               Shown(AnswerFile(E), Charset) + "\n";
    }
    Out += std::to_string(Entries.size()) + (Entries.size() == 1 ? " record: " : " records: ") +
           std::to_string(T.Open) + " open, " + std::to_string(T.Validated) +
           " validated waiting for callback, " + std::to_string(T.VotedOut) +
           " voted out waiting for callback, " + std::to_string(T.Closed) + " closed" +
           (T.Waiting == 0 ? std::string()
                           : ", " + std::to_string(T.Waiting) + " waiting for the sysop") +
           "\n";
    return Out;
}

// Count is only printed, in "Record 1 of 4"; E.Number is not checked against it.
std::string NuvListRecord(const NuvListEntry& E, std::uint32_t Count, NuvListColour Colour,
                          NuvListCharset Charset, const NuvListThresholds& Thresholds) {
    const NuvRecord& R = E.Record;
    std::string Out = "Record " + std::to_string(E.Number) + " of " + std::to_string(Count) + "\n";
    Out += "Name         " + Shown(R.Name, Charset) + "\n";
    Out += "State        " + NuvListState(R, E.VotesPerVoter) + "\n";
    Out += "Votes        " + std::to_string(R.YesVotes) + " of " + std::to_string(Thresholds.Yes) +
           " YES, " + std::to_string(R.NoVotes) + " of " + std::to_string(Thresholds.No) + " NO, " +
           std::to_string(R.AbstainVotes) + " ABSTAIN\n";
    Out += "Applied      " + R.AppliedDate + " at " + R.AppliedTime + "\n";
    Out += "Answer file  " + Shown(R.InfoFileName, Charset) +
           (E.AnswerFilePresent ? " (in DataDir)"
            : E.AnswerFileKept  ? " (kept in KeepDir)"
                                : " (not in DataDir)") +
           "\n";
    Out += "Voters       " + std::to_string(NuvListVoterCount(R)) + "\n";
    for (int V = 1; V <= NuvVoterCount; ++V) {
        const std::string& Voter = R.Voters[static_cast<std::size_t>(V)];
        if (!Voter.empty()) {
            // Prints the slot number, not a running one, so gaps between the voters remain
            // visible.
            Out += Right(std::to_string(V), 5) + "  " + Shown(Voter, Charset) + "\n";
        }
    }
    // The heading with the count precedes the comments, hence one pass to count and a second to
    // print.
    int Comments = 0;
    for (int C = 1; C <= NuvCommentCount; ++C) {
        Comments += R.Comments[static_cast<std::size_t>(C)].empty() ? 0 : 1;
    }
    Out += "Comments     " + std::to_string(Comments) + "\n";
    for (int C = 1; C <= NuvCommentCount; ++C) {
        const std::string& Stored = R.Comments[static_cast<std::size_t>(C)];
        if (!Stored.empty()) {
            // Shown colours end with their line.
            Out += Right(std::to_string(C), 5) + "  " + Shown(CommentOf(Stored, Colour), Charset) +
                   (Colour == NuvListColour::Show ? "\x1b[0m" : "") + "\n";
        }
    }
    return Out;
}

std::vector<NuvListEntry> NuvListWaitingFirst(const std::vector<NuvListEntry>& Entries) {
    std::vector<NuvListEntry> Sorted = Entries;
    // The stable form keeps file order within both groups: with 2 and 4 waiting, 1 2 3 4 becomes 2
    // 4 1 3. It works on a copy, so the caller's entries stay in order.
    std::stable_partition(Sorted.begin(), Sorted.end(),
                          [](const NuvListEntry& E) { return VoteIsWaiting(E.Record); });
    return Sorted;
}

std::string NuvListTableJson(const std::vector<NuvListEntry>& AsFiled,
                             const NuvListThresholds& Thresholds) {
    const std::vector<NuvListEntry> Entries = NuvListWaitingFirst(AsFiled);
    std::string Out = "{" + JsonThresholds(Thresholds) + ", \"records\": [";
    for (std::size_t I = 0; I < Entries.size(); ++I) {
        // The separator goes before each record but the first, so no comma is left after the last
        // one, which JSON would reject.
        Out += (I == 0 ? "\n  {" : ",\n  {") + JsonFields(Entries[I]) + "}";
    }
    // Without records the brackets close on the same line, as "[]".
    return Out + (Entries.empty() ? "]}\n" : "\n]}\n");
}

std::string NuvListRecordJson(const NuvListEntry& E, NuvListColour Colour,
                              const NuvListThresholds& Thresholds) {
    const NuvRecord& R = E.Record;
    std::string Out =
        "{" + JsonFields(E) + ", " + JsonThresholds(Thresholds) + ",\n \"voter_names\": [";
    // A flag and not the slot number decides on the comma, since slot 1 may be empty. The slot
    // numbers themselves are not passed on.
    bool First = true;
    for (int V = 1; V <= NuvVoterCount; ++V) {
        const std::string& Voter = R.Voters[static_cast<std::size_t>(V)];
        if (!Voter.empty()) {
            Out += (First ? "" : ", ") + Json(Voter);
            First = false;
        }
    }
    Out += "],\n \"comments\": [";
    // Set again for the second array; otherwise its first comment would get a leading comma.
    First = true;
    for (int C = 1; C <= NuvCommentCount; ++C) {
        const std::string& Stored = R.Comments[static_cast<std::size_t>(C)];
        if (!Stored.empty()) {
            Out += (First ? "" : ", ") + Json(CommentOf(Stored, Colour));
            First = false;
        }
    }
    return Out + "]}\n";
}
