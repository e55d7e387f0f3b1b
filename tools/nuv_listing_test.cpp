/*
 * Checks the listing's text character by character on records built in memory, without any file.
 * Applicant makes a plain open case and Board a set of four, one for each of the open, validated,
 * voted-out and closed states; most tests start from these and change a copy. The state tests fix
 * which flag wins, the table tests fix column positions and closing counts, and the JSON tests fix
 * escaping and separators. A changed word or column width in the listing has to be followed in the
 * expected strings here.
 */
#include "tools/nuv_listing.h"

#include <gtest/gtest.h>

namespace {

// A std::string, so that + can join it to a literal; two plain literals cannot be added.
const std::string Esc = "\x1b";

// No votes, voters or flags are set, so a test sets only what it is about. The date and time
// appear in the tables as "7/4 9:05pm".
NuvRecord Applicant(const std::string& Name, const std::string& File) {
    NuvRecord R = NuvNew();
    R.Name = Name;
    R.AppliedTime = "9:05pm";
    R.AppliedDate = "7/4";
    R.InfoFileName = File;
    return R;
}

TEST(NuvList, StateAsTheCallbackWouldFinishTheCase) {
    // The combinations that matter are those with several flags: Nuked with Validated reads as
    // validated, and all three read as closed.
    struct Case {
        bool Closed, Nuked, Validated;
        const char* State;
    } Cases[] = {
        {false, false, false, "open"},
        {false, false, true, "validated, waiting for callback"},
        {false, true, false, "voted out, waiting for callback"},
        {false, true, true, "validated, waiting for callback"},
        {true, false, false, "closed"},
        {true, true, true, "closed"},
    };
    NuvRecord Stuffed = NuvNew();
    // 200 votes with no voter entry in use, more than any voters on record could have cast.
    Stuffed.YesVotes = 200;
    EXPECT_EQ(NuvListState(Stuffed, 1), "open, more votes than voters");
    // Two votes from each of two voters, on a screen that asks twice.
    NuvRecord Twice = NuvNew();
    // Four votes in all from two voters: too many at one vote each, where 2 is the limit, but
    // exactly the limit of 4 at two votes each.
    Twice.YesVotes = 3;
    Twice.NoVotes = 1;
    Twice.Voters[1] = "Ann";
    Twice.Voters[2] = "Bo";
    EXPECT_EQ(NuvListState(Twice, 1), "open, more votes than voters");
    EXPECT_EQ(NuvListState(Twice, 2), "open");
    NuvRecord Waiting = NuvNew();
    // None of the three flags is set, so Waiting alone decides the state.
    Waiting.Waiting = NuvWait::VotedIn;
    EXPECT_EQ(NuvListState(Waiting, 1), "voted in, waiting for the sysop");
    EXPECT_EQ(NuvListStateToken(Waiting), "voted_in_waiting_sysop");
    Waiting.Waiting = NuvWait::VotedOut;
    EXPECT_EQ(NuvListState(Waiting, 1), "voted out, waiting for the sysop");
    EXPECT_EQ(NuvListStateToken(Waiting), "voted_out_waiting_sysop");
    // Decided by other means since: the flags tell.
    Waiting.Validated = true;
    EXPECT_EQ(NuvListState(Waiting, 1), "validated, waiting for callback");
    for (const Case& C : Cases) {
        NuvRecord R = NuvNew();
        R.Closed = C.Closed;
        R.Nuked = C.Nuked;
        R.Validated = C.Validated;
        // The three flags are printed on failure, since the state text alone would not tell which
        // row broke.
        EXPECT_EQ(NuvListState(R, 1), C.State) << C.Closed << C.Nuked << C.Validated;
    }
}

TEST(NuvList, StripColourRemovesEscapeSequencesOnly) {
    // Besides whole sequences the rows hold the edge cases: "[1m" without ESC stays, a sequence
    // cut off at the end goes entirely, a lone ESC goes but the "x" after it stays, and the final
    // byte may be any letter, such as "D" or "s".
    struct Case {
        std::string Stored, Plain;
    } Cases[] = {
        {Esc + "[1;37;40mWren" + Esc + "[0;37;40m (Y): Fine " + Esc + "[1;31;40mok",
         "Wren (Y): Fine ok"},
        {"no codes [1m at all", "no codes [1m at all"},
        {"cut off " + Esc + "[1;3", "cut off "},
        {"lone " + Esc + "x", "lone x"},
        {"cursor" + Esc + "[10D" + Esc + "[s!", "cursor!"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(NuvListStripColour(C.Stored), C.Plain);
    }
}

// One record in each state; one has lost its answer file, one has a name
// with a code page 437 letter.
std::vector<NuvListEntry> Board() {
    NuvRecord Open = Applicant("Nora Quill", "Nora_Qui.USR");
    // One YES and one ABSTAIN against two voters: just within one vote each, so the record counts
    // as open.
    Open.YesVotes = 1;
    Open.AbstainVotes = 1;
    Open.Voters[1] = "Wren";
    // Slot 2 is left empty on purpose: it shows that voters are counted across a gap and listed
    // under their own slot numbers.
    Open.Voters[3] = "Tobias";
    // Holds colour codes, quotes and a backslash, so that one comment serves both the stripping
    // and the JSON escaping tests. It sits in slot 2 with slot 1 empty.
    Open.Comments[2] =
        Esc + "[1;37;40mWren" + Esc + "[0;37;40m (Y): Say \"hi\" \\ " + Esc + "[1;31;40mnow";
    NuvRecord In = Applicant("J\x82r\x93me", "J\x82r\x93me.USR"); // Jérôme
    In.Validated = true;
    // Three votes without a voter entry would not be plausible for an open case; the Validated
    // flag is looked at first, so the state is unaffected.
    In.YesVotes = 3;
    NuvRecord Out = Applicant("Ivy Calder", "Ivy_Cald.USR");
    Out.Nuked = true;
    // A three-digit count, to show that the NO column still keeps a blank in front of it.
    Out.NoVotes = 255;
    // Has no answer file name and no date, which gives the "-" and the blank Applied column in the
    // tables.
    NuvRecord Done = NuvPlaceholder();
    // Jérôme's answers went to KeepDir with his validation.
    return {{1, Open, true, false},
            {2, In, false, true},
            {3, Out, false, false},
            {4, Done, false, false}};
}

// Two different values, so that YES and NO thresholds swapped in the output would be noticed.
const NuvListThresholds Thresholds{3, 2};

TEST(NuvList, StateTokens) {
    const std::vector<NuvListEntry> All = Board();
    const char* Tokens[] = {"open", "validated_waiting", "nuked_waiting", "closed"};
    // Relies on Board's order, as Tokens is matched to it by index.
    for (std::size_t I = 0; I < All.size(); ++I) {
        EXPECT_EQ(NuvListStateToken(All[I].Record), Tokens[I]);
    }
    NuvRecord Both = NuvNew();
    // Validated wins over Nuked for the token just as it does for the text.
    Both.Validated = Both.Nuked = true;
    EXPECT_EQ(NuvListStateToken(Both), "validated_waiting");
}

TEST(NuvList, TheTableOneLinePerRecordAndTheCounts) {
    const std::string Head = "No. Name                                 State                      "
                             "     Yes  No Abs Applied       Voters Answer file\n";
    // The state starts in the same column on every line: names are padded to 37 characters, so the
    // six of record 2 are followed by 31 blanks.
    const std::string Lines =
        "  1 Nora Quill                           open                              1   0   1 "
        "7/4 9:05pm         2 Nora_Qui.USR\n"
        "  2 J\x82r\x93me                               validated, waiting for callback   3   0   "
        "0 7/4 9:05pm         0 J\x82r\x93me.USR (kept)\n"
        "  3 Ivy Calder                           voted out, waiting for callback   0 255   0 "
        "7/4 9:05pm         0 Ivy_Cald.USR (missing)\n"
        "  4 TEMP                                 closed                            0   0   0" +
        std::string(20, ' ') + "0 -\n";
    const std::string Counts = "4 records: 1 open, 1 validated waiting for callback, 1 voted out "
                               "waiting for callback, 1 closed\n";
    EXPECT_EQ(NuvListTable(Board(), NuvListCharset::Cp437, NuvListWidth::Wide),
              Head + Lines + Counts);
    // In UTF-8 the columns stay where they are.
    std::string Utf8 = NuvListTable(Board(), NuvListCharset::Utf8, NuvListWidth::Wide);
    // The same 31 blanks as in code page 437, although the name is now eight bytes long. Padding
    // after the conversion would give two fewer.
    EXPECT_NE(Utf8.find("  2 J\xc3\xa9r\xc3\xb4me                               validated"),
              std::string::npos)
        << Utf8;
    // An empty list still gets its heading and closing line, with the plural "0 records".
    EXPECT_EQ(NuvListTable({}, NuvListCharset::Cp437, NuvListWidth::Wide),
              Head + "0 records: 0 open, 0 validated waiting for callback, 0 voted out waiting "
                     "for callback, 0 closed\n");
}

// By default the table fits an 80-column terminal: a long name cut, the
// states in short, where the answer file is.
TEST(NuvList, TheTableWithin80Columns) {
    std::vector<NuvListEntry> All = Board();
    All[0].Record.Name = "Bartholomew Fitzgerald-Hawthorne"; // 32 characters
    // With the one ABSTAIN this makes ten votes from two voters. The record therefore leaves the
    // "open" count, and the closing line below shows 0 open for 4 records.
    All[0].Record.YesVotes = 9;                              // more votes than voters
    const std::string Table = NuvListTable(All, NuvListCharset::Cp437, NuvListWidth::Narrow);
    // The long name keeps its first 19 characters and gets "..", 21 in all, with one blank before
    // the state.
    EXPECT_EQ(Table,
              "No. Name                  State              Yes  No Abs Applied       Answers\n"
              "  1 Bartholomew Fitzger.. open, votes>voters   9   0   1 7/4 9:05pm    there\n"
              "  2 J\x82r\x93me                voted in, waiting    3   0   0 7/4 9:05pm    kept\n"
              "  3 Ivy Calder            voted out, waiting   0 255   0 7/4 9:05pm    missing\n"
              "  4 TEMP                  closed               0   0   0               -\n"
              "4 records: 0 open, 1 voted in and 1 voted out waiting for callback, 1 closed\n");
    std::size_t Start = 0;
    // Measures every line, the heading and the closing line included. The table ends in a newline,
    // so find succeeds each time round. Bytes equal columns here because the text is still code
    // page 437.
    while (Start < Table.size()) {
        const std::size_t End = Table.find('\n', Start);
        EXPECT_LE(End - Start, 80u) << Table.substr(Start, End - Start);
        Start = End + 1;
    }
    // A name of 36 characters, the NUV file's longest, in UTF-8 keeps the
    // columns too.
    All[1].Record.Name = std::string(34, 'x') + "\x82\x93";
    const std::string Utf8 = NuvListTable(All, NuvListCharset::Utf8, NuvListWidth::Narrow);
    // Of the 36 characters 19 remain, so both accented letters fall to the cut, and the state
    // follows ".." after a single blank.
    EXPECT_NE(Utf8.find("  2 " + std::string(19, 'x') + ".. voted in"), std::string::npos) << Utf8;
}

TEST(NuvList, OneRecordInFull) {
    // A copy, not a reference: the vector Board returns is gone at the end of this statement.
    const NuvListEntry Nora = Board()[0];
    // The voters keep slots 1 and 3, and the counts stand against the thresholds 3 and 2.
    const std::string Head = "Record 1 of 4\n"
                             "Name         Nora Quill\n"
                             "State        open\n"
                             "Votes        1 of 3 YES, 0 of 2 NO, 1 ABSTAIN\n"
                             "Applied      7/4 at 9:05pm\n"
                             "Answer file  Nora_Qui.USR (in DataDir)\n"
                             "Voters       2\n"
                             "    1  Wren\n"
                             "    3  Tobias\n"
                             "Comments     1\n";
    EXPECT_EQ(NuvListRecord(Nora, 4, NuvListColour::Strip, NuvListCharset::Cp437, Thresholds),
              Head + "    2  Wren (Y): Say \"hi\" \\ now\n");
    // With Show the stored comment comes through unchanged, and a reset follows so that its last
    // colour does not run on into the next line.
    EXPECT_EQ(NuvListRecord(Nora, 4, NuvListColour::Show, NuvListCharset::Cp437, Thresholds),
              Head + "    2  " + Nora.Record.Comments[2] + Esc + "[0m\n");
}

TEST(NuvList, JsonForScripts) {
    const std::vector<NuvListEntry> All = Board();
    // The name and file name are expected in UTF-8 without any charset being passed. The file is
    // not present but kept, so the two booleans differ.
    EXPECT_EQ(
        NuvListTableJson({All[1]}, Thresholds),
        "{\"yes_threshold\": 3, \"no_threshold\": 2, \"records\": [\n  {\"number\": 2, \"name\": "
        "\"J\xc3\xa9r\xc3\xb4me\", \"state\": \"validated, waiting for callback\", "
        "\"state_token\": \"validated_waiting\", \"yes\": 3, \"no\": 0, \"abstain\": 0, "
        "\"applied_date\": \"7/4\", \"applied_time\": \"9:05pm\", \"voters\": 0, "
        "\"answer_file\": \"J\xc3\xa9r\xc3\xb4me.USR\", \"answer_file_present\": false, "
        "\"answer_file_kept\": true}\n]}\n");
    // No line break inside the brackets when there are no records.
    EXPECT_EQ(NuvListTableJson({}, Thresholds),
              "{\"yes_threshold\": 3, \"no_threshold\": 2, \"records\": []}\n");
    // The part both calls below share. The voter names come without their slot numbers.
    const std::string Fields =
        "{\"number\": 1, \"name\": \"Nora Quill\", \"state\": \"open\", \"state_token\": "
        "\"open\", \"yes\": 1, \"no\": 0, \"abstain\": 1, \"applied_date\": \"7/4\", "
        "\"applied_time\": \"9:05pm\", \"voters\": 2, \"answer_file\": \"Nora_Qui.USR\", "
        "\"answer_file_present\": true, \"answer_file_kept\": false, \"yes_threshold\": 3, "
        "\"no_threshold\": 2,\n"
        " \"voter_names\": [\"Wren\", \"Tobias\"],\n \"comments\": [";
    EXPECT_EQ(NuvListRecordJson(All[0], NuvListColour::Strip, Thresholds),
              Fields + "\"Wren (Y): Say \\\"hi\\\" \\\\ now\"]}\n");
    EXPECT_EQ(NuvListRecordJson(All[0], NuvListColour::Show, Thresholds),
              Fields + "\"\\u001b[1;37;40mWren\\u001b[0;37;40m (Y): Say \\\"hi\\\" \\\\ "
                       "\\u001b[1;31;40mnow\"]}\n");
}

TEST(NuvList, TheCasesWaitingForTheSysopFirst) {
    std::vector<NuvListEntry> Entries;
    for (const char* Name : {"Ann", "Bob", "Cy", "Dee"}) {
        // Numbers run from 1 in the order of the names; the remaining fields take their defaults,
        // so no answer file is marked present or kept.
        Entries.push_back(
            {static_cast<std::uint32_t>(Entries.size() + 1), Applicant(Name, "X.USR")});
    }
    // One case of each kind waits. Both go to the front in file order, Bob before Dee: voted in
    // does not rank above voted out.
    Entries[1].Record.Waiting = NuvWait::VotedOut;
    Entries[3].Record.Waiting = NuvWait::VotedIn;
    std::vector<std::uint32_t> Order;
    for (const NuvListEntry& E : NuvListWaitingFirst(Entries)) {
        Order.push_back(E.Number);
    }
    // The numbers travel with their records, so the order in the file can still be read from them.
    EXPECT_EQ(Order, (std::vector<std::uint32_t>{2, 4, 1, 3}));
    const std::string Table = NuvListTable(Entries, NuvListCharset::Cp437, NuvListWidth::Wide);
    EXPECT_LT(Table.find("Bob"), Table.find("Ann"));
    // The waiting cases are not counted as open, and their part of the line appears only because
    // there are some.
    EXPECT_NE(Table.find("4 records: 2 open, 0 validated waiting for callback, 0 voted out waiting "
                         "for callback, 0 closed, 2 waiting for the sysop\n"),
              std::string::npos)
        << Table;
    const std::string Narrow = NuvListTable(Entries, NuvListCharset::Cp437, NuvListWidth::Narrow);
    EXPECT_LT(Narrow.find("Dee"), Narrow.find("Cy"));
    EXPECT_NE(Narrow.find("voted out, to sysop"), std::string::npos) << Narrow;
    // The blank at the end is the padding: this text has 18 characters in a column of 19.
    EXPECT_NE(Narrow.find("voted in, to sysop "), std::string::npos) << Narrow;
    EXPECT_NE(Narrow.find("0 closed, 2 waiting for the sysop\n"), std::string::npos) << Narrow;
    // The empty braces give thresholds of 0 and 0; only the order and the token matter in this
    // check.
    const std::string Json = NuvListTableJson(Entries, {});
    EXPECT_LT(Json.find("\"Dee\""), Json.find("\"Ann\""));
    EXPECT_NE(Json.find("voted_out_waiting_sysop"), std::string::npos);
}

} // namespace
