/*
 * Checks the settings from raw text to typed values, without touching a real file or the process
 * environment. Files are given as string literals to ReadSettingsText and environments as lists to
 * SettingsOf, so each case is complete in itself. The typed readers run over tables in which the
 * result starts at a value the reader must overwrite, which shows that it is set on failure as
 * well as on success.
 */
#include "config/door_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadSettingsText, KeysValuesCommentsAndLineEnds) {
    // CR LF, LF and a lone CR, a comment, blanks, upper case, a Ctrl-Z.
    const SettingsFileRead Read = ReadSettingsText("\xef\xbb\xbf# the door's settings\r\n"
                                                   "  Vote_Level =  20  \n"
                                                   "\n"
                                                   "decide=sysop\r"
                                                   "notify = /bin/echo a # b\r\n"
                                                   "\t# com1 = stdio\n"
                                                   "DRIVE_C = /srv/rg\n"
                                                   "com12 =\n"
                                                   "\x1a"
                                                   "host = enigma:/after\n");
    // This also proves the byte order mark is dropped: left in place, it would hide the # of the
    // first line, which has no = and would earn a note.
    EXPECT_TRUE(Read.Notes.empty());
    ASSERT_EQ(Read.Values.size(), 5u);
    // A failed ASSERT_NE leaves only this lambda, before the end iterator is read, and the checks
    // for the other keys still run.
    const auto Is = [&](const char* Key, const char* Text, int Line) {
        auto It = Read.Values.find(Key);
        ASSERT_NE(It, Read.Values.end()) << Key;
        EXPECT_EQ(It->second.Text, Text) << Key;
        EXPECT_EQ(It->second.Line, Line) << Key;
        EXPECT_EQ(It->second.Source, SettingSource::File) << Key;
    };
    Is("vote_level", "20", 2);
    Is("decide", "sysop", 4);
    Is("notify", "/bin/echo a # b", 5);
    Is("drive_c", "/srv/rg", 7);
    Is("com12", "", 8);
}

TEST(ReadSettingsText, LinesNotTaken) {
    const SettingsFileRead Read = ReadSettingsText("vote_levle = 20\n"
                                                   "decide sysop\n"
                                                   "= x\n"
                                                   "com0 = stdio\n"
                                                   "com256 = stdio\n"
                                                   "drive_1 = /x\n"
                                                   "decide = votes\n"
                                                   "decide = sysop\n");
    // Stops the test on a wrong count, because the lines below index up to Notes[6].
    ASSERT_EQ(Read.Notes.size(), 7u);
    EXPECT_EQ(Read.Notes[0].Line, 1);
    EXPECT_EQ(Read.Notes[0].Text, "unknown key vote_levle, not read: a typo?");
    EXPECT_EQ(Read.Notes[1].Text, "not key = value, not read");
    EXPECT_EQ(Read.Notes[2].Text, "unknown key (none), not read: a typo?");
    EXPECT_EQ(Read.Notes[6].Line, 8);
    EXPECT_EQ(Read.Notes[6].Text, "decide set again (line 7 too): this line counts");
    EXPECT_EQ(Read.Values.at("decide").Text, "sysop");
}

TEST(SettingsOf, TheEnvironmentWinsWhereItIsSet) {
    const SettingsFileRead File =
        ReadSettingsText("idle_seconds = 30\ncom1 = stdio\nhost = renegade\n");
    // Four entries must leave no trace: QUORIX_com2 is not in upper case, QUORIX_COM01 has a
    // leading 0, QUORIX_NOTIFY_X is no known key and PATH lacks the prefix. What remains is
    // idle_seconds from the file alone, com1 and host overridden, and two keys from the
    // environment alone, hence the five values checked below.
    const DoorSettings S = SettingsOf(File, true,
                                      {"QUORIX_COM1=fd:5", "QUORIX_HOST=", "QUORIX_DRIVE_C=/c",
                                       "QUORIX_com2=x", "QUORIX_COM01=x", "QUORIX_NOTIFY_X=y",
                                       "PATH=/bin", "QUORIX_IDLE_WARNING_SECONDS=5"});
    EXPECT_STREQ(S.Text("idle_seconds"), "30");
    EXPECT_EQ(SettingSourceText("idle_seconds", *S.Find("idle_seconds")), "QUORIX.INI line 1");
    EXPECT_STREQ(S.Text("com1"), "fd:5");
    EXPECT_EQ(SettingSourceText("com1", *S.Find("com1")), "environment QUORIX_COM1");
    // Set to nothing is set.
    EXPECT_STREQ(S.Text("host"), "");
    EXPECT_STREQ(S.Text("drive_c"), "/c");
    EXPECT_STREQ(S.Text("idle_warning_seconds"), "5");
    EXPECT_EQ(S.Find("com2"), nullptr);
    EXPECT_EQ(S.Find("decide"), nullptr);
    EXPECT_EQ(S.Text("decide"), nullptr);
    EXPECT_EQ(S.Values.size(), 5u);
    EXPECT_EQ(SettingsDriveRoots(S), (DriveRoots{{'C', "/c"}}));
    EXPECT_EQ(SettingShown("com1", *S.Find("com1")), "QUORIX_COM1=fd:5");
    EXPECT_EQ(SettingShown("idle_seconds", *S.Find("idle_seconds")),
              "QUORIX.INI line 1: idle_seconds = 30");
}

TEST(SettingValues, VoteLevelDecideNotify) {
    struct Level {
        const char* Text;
        std::int32_t Level;
        bool Good;
    } Levels[] = {{nullptr, 0, true},       {"", 0, true},          {"0", 0, true},
                  {"20", 20, true},         {"32767", 32767, true}, {"32768", 0, false},
                  {"-1", 0, false},         {"20 ", 0, false},      {"x", 0, false},
                  {"99999999999", 0, false}};
    for (const Level& L : Levels) {
        // No case expects -1, so a path that forgot to write the level would show. The long row of
        // nines is refused at its fifth digit, when the value is 9999, long before the integer
        // could overflow.
        std::int32_t Got = -1;
        const std::string Wrong = VoteLevelFrom(L.Text, Got);
        EXPECT_EQ(Wrong.empty(), L.Good) << (L.Text ? L.Text : "null");
        EXPECT_EQ(Got, L.Level) << (L.Text ? L.Text : "null");
    }
    struct Decide {
        const char* Text;
        DecideMode Mode;
        bool Good;
    } Decides[] = {{nullptr, DecideMode::Votes, true},   {"votes", DecideMode::Votes, true},
                   {"SYSOP", DecideMode::Sysop, true},   {"Sysop", DecideMode::Sysop, true},
                   {"sysops", DecideMode::Votes, false}, {"yes", DecideMode::Votes, false}};
    for (const Decide& D : Decides) {
        // Starts at the mode that is not the default, so null and refused texts must put Votes
        // back.
        DecideMode Got = DecideMode::Sysop;
        EXPECT_EQ(DecideFrom(D.Text, Got).empty(), D.Good) << (D.Text ? D.Text : "null");
        EXPECT_EQ(Got, D.Mode) << (D.Text ? D.Text : "null");
    }
    DecideMode Mode = DecideMode::Votes;
    EXPECT_EQ(DecideFrom("x", Mode), "not votes or sysop");
    struct Notify {
        const char* Text;
        std::vector<std::string> Words;
        const char* Wrong;
    } Notifies[] = {
        {nullptr, {}, ""},
        {"", {}, ""},
        {"  /usr/bin/mail  -s  NUV   sysop ", {"/usr/bin/mail", "-s", "NUV", "sysop"}, ""},
        {"logger -t \"quorix nuv\" ''", {"logger", "-t", "quorix nuv", "''"}, ""},
        {"a \"\" b", {"a", "", "b"}, ""},
        {"mail \"sysop", {}, "a double quote is not closed"},
        {"\"\" x", {}, "names no program"},
        // Nothing a shell would read is read: the words are the words.
        {"echo $HOME;rm `x`|y", {"echo", "$HOME;rm", "`x`|y"}, ""},
    };
    for (const Notify& N : Notifies) {
        // The old word must be gone in each case, also where the text is null or refused. The row
        // with '' expects the two characters kept as a word, as only double quotes are special.
        std::vector<std::string> Got = {"before"};
        EXPECT_EQ(NotifyCommandFrom(N.Text, Got), N.Wrong) << (N.Text ? N.Text : "null");
        EXPECT_EQ(Got, N.Words) << (N.Text ? N.Text : "null");
    }
}

TEST(SettingKeyKnown, TheKeys) {
    for (const char* Key :
         {"host", "enigma_groups", "idle_seconds", "idle_warning_seconds", "vote_level", "decide",
          "notify", "com1", "com4", "com255", "drive_a", "drive_z"}) {
        EXPECT_TRUE(SettingKeyKnown(Key)) << Key;
    }
    // Each of these misses by one rule: com01 by its leading 0, com256 by the range, drive_ab by
    // its length. Host fails because the function does not lower the key itself; that is left to
    // its callers.
    for (const char* Key : {"", "hosts", "com", "com0", "com01", "com256", "comx", "drive_",
                            "drive_ab", "drive_1", "Host"}) {
        EXPECT_FALSE(SettingKeyKnown(Key)) << Key;
    }
    EXPECT_EQ(SettingVariable("idle_warning_seconds"), "QUORIX_IDLE_WARNING_SECONDS");
    EXPECT_EQ(SettingVariable("drive_c"), "QUORIX_DRIVE_C");
}

} // namespace
