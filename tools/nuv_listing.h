#pragma once
// What quorix-nuv prints about the NUV file: one line per record, one
// record in full, or the same as JSON for scripts. Pure functions of the
// records; the program reads them (tools/nuv_main.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "store/nuv_record.h"

struct NuvListEntry {
    std::uint32_t Number = 0; // counted from 1
    NuvRecord Record;
    bool AnswerFilePresent = false; // the answer file is in DataDir
    bool AnswerFileKept = false;    // not there, but in KeepDir (a validated case)
    int VotesPerVoter = 1;          // the votes a voter casts on the board's NUVVOTE.ANS
};

// QUORIX.CFG's thresholds, shown beside the counts.
struct NuvListThresholds {
    int Yes = 0, No = 0;
};

// Comments hold the colour codes the door wrote around the voter's name and
// those the voter typed.
enum class NuvListColour { Strip, Show };
// Names and comments in code page 437 as stored, or in UTF-8 for a UTF-8
// terminal. JSON is always UTF-8.
enum class NuvListCharset { Cp437, Utf8 };

// "open", "validated, waiting for callback", "voted out, waiting for
// callback" or "closed", as the callback check would finish the case; "voted
// in, waiting for the sysop" or "voted out, waiting for the sysop" for a
// decision that waits for his command. Counts more than the voters in use
// cast (VotesPerVoter each) are "open, more votes than voters".
std::string NuvListState(const NuvRecord& Record, int VotesPerVoter);
// The same for scripts: "open", "validated_waiting", "nuked_waiting",
// "voted_in_waiting_sysop", "voted_out_waiting_sysop" or "closed".
std::string NuvListStateToken(const NuvRecord& Record);
// The voter entries in use.
int NuvListVoterCount(const NuvRecord& Record);
// Text without its ESC [ ... sequences.
std::string NuvListStripColour(const std::string& Text);

// The cases waiting for the sysop first, the rest after them, each in file
// order.
std::vector<NuvListEntry> NuvListWaitingFirst(const std::vector<NuvListEntry>& Entries);

// The table within 80 columns (long names cut, the states in short, the
// answer file by where it is), or every column in full (118 and more).
enum class NuvListWidth { Narrow, Wide };

// A heading, one line per record (the cases waiting for the sysop first)
// and a line of counts by state.
std::string NuvListTable(const std::vector<NuvListEntry>& Entries, NuvListCharset Charset,
                         NuvListWidth Width);
// Every field of one record, its voters and comments.
std::string NuvListRecord(const NuvListEntry& Entry, std::uint32_t Count, NuvListColour Colour,
                          NuvListCharset Charset, const NuvListThresholds& Thresholds);

// {"yes_threshold": Y, "no_threshold": N, "records": [...]}: each record's
// number, name, state and its token, counts, applied date and time, voter
// count, answer file and whether it is present or kept.
std::string NuvListTableJson(const std::vector<NuvListEntry>& Entries,
                             const NuvListThresholds& Thresholds);
// One record's object, with the thresholds, "voter_names" and "comments"
// besides.
std::string NuvListRecordJson(const NuvListEntry& Entry, NuvListColour Colour,
                              const NuvListThresholds& Thresholds);
