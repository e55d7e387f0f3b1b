/*
 * Checks the board's decisions against tables and literal lists, without starting a door or
 * opening a line. Wait statuses are made up as numbers, and names go through the editor key by
 * key, as a caller would type them. No case depends on what another left behind.
 */
#include "tools/bbs_rules.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

TEST(BbsRules, WhichDoorACallerGets) {
    struct Case {
        const char* What;
        BbsCaller Caller;
        BbsDoor Door;
    } Cases[] = {
        {"a new user", {false, 0, false}, BbsDoor::Apply},
        {"signed up, never applied", {true, 10, false}, BbsDoor::Apply},
        {"below the new-user level, no case", {true, 5, false}, BbsDoor::Apply},
        {"an applicant in limbo", {true, 10, true}, BbsDoor::CallBack},
        {"voted in, waiting for his callback", {true, 20, true}, BbsDoor::CallBack},
        {"lowered by the sysop, waiting", {true, 5, true}, BbsDoor::CallBack},
        {"a member", {true, 11, false}, BbsDoor::Vote},
        {"the sysop", {true, 255, false}, BbsDoor::Vote},
    };
    // The new-user level is 10 throughout, so the rows with levels 10 and 11 and no open case pin
    // both sides of the bound.
    for (const Case& C : Cases) {
        EXPECT_EQ(BbsDoorFor(C.Caller, 10), C.Door) << C.What;
    }
    // STREQ compares the text; EXPECT_EQ would compare the pointers.
    EXPECT_STREQ(BbsModeOf(BbsDoor::Apply), "/N");
    EXPECT_STREQ(BbsModeOf(BbsDoor::CallBack), "/C");
    EXPECT_STREQ(BbsModeOf(BbsDoor::Vote), "/V");
}

TEST(BbsRules, OnlyExitCodeZeroLetsTheCallGoOn) {
    // A wait status carries the exit code in its second byte, so Code << 8 stands for a normal
    // exit: 33 becomes 8448.
    EXPECT_EQ(BbsAfterExit(0 << 8), BbsAfterDoor::GoesOn);
    for (int Code : {1, 2, 33, 201}) {
        EXPECT_EQ(BbsAfterExit(Code << 8), BbsAfterDoor::HangUp) << Code;
    }
    EXPECT_EQ(BbsAfterExit(SIGKILL), BbsAfterDoor::HangUp); // killed
    // The low seven bits of -1 are all set, which is no normal exit, so no exit code is read from
    // it.
    EXPECT_EQ(BbsAfterExit(-1), BbsAfterDoor::HangUp);      // never started
}

TEST(BbsRules, TypingTheName) {
    // The rub-out row is written in pieces because a hex escape takes in the hex digits after it:
    // "\x7fA" would be read as one character.
    struct Case {
        std::string Keys; // ends in CR
        std::string Echo;
        std::string Name;
    } Cases[] = {
        {"Jane Doe\r", "Jane Doe\r\n", "Jane Doe"},
        {"Jo\bn\r", "Jo\b \bn\r\n", "Jn"},
        {"\b\x7f"
         "A\x7f"
         "B\r",
         "A\b \bB\r\n", "B"},
        {"  Spaced  \r", "  Spaced  \r\n", "Spaced"},
        {"\x1b[A\tX\x01\r", "[AX\r\n", "[AX"}, // control bytes are not typed
        {"\xe9t\xe9\r", "t\r\n", "t"},         // nor what is not ASCII
        {std::string(40, 'n') + "\r", std::string(36, 'n') + "\r\n", std::string(36, 'n')},
        {"   \r", "   \r\n", ""},
    };
    for (const Case& C : Cases) {
        BbsLineEditor Editor;
        std::string Echo;
        BbsEdit Last = BbsEdit::Typing;
        for (char Key : C.Keys) {
            // Done may come only with the last key; if the editor finished early, the rest of the
            // row would prove nothing.
            ASSERT_EQ(Last, BbsEdit::Typing) << testing::PrintToString(C.Keys);
            // The cast turns a negative char back into its byte, so \xe9 arrives as 233.
            Last = BbsEditKey(Editor, static_cast<std::uint8_t>(Key), Echo);
        }
        EXPECT_EQ(Last, BbsEdit::Done);
        // In the row of 40 letters the last four leave no trace in the echo or in the name.
        EXPECT_EQ(Echo, C.Echo) << testing::PrintToString(C.Keys);
        EXPECT_EQ(BbsTypedName(Editor), C.Name) << testing::PrintToString(C.Keys);
    }
}

TEST(BbsRules, TheNodesFiles) {
    EXPECT_EQ(BbsChainLines("Wren Halloway", 2, 50, "/bbs/"),
              (std::vector<std::string>{"2",
                                        "Wren Halloway",
                                        "Wren Halloway",
                                        "",
                                        "0",
                                        "M",
                                        "0",
                                        "01/01/00",
                                        "80",
                                        "25",
                                        "50",
                                        "0",
                                        "0",
                                        "1",
                                        "1",
                                        "3600",
                                        "/bbs/",
                                        "/bbs/",
                                        "QUORIX-BBS.LOG",
                                        "38400",
                                        "1"}));
    // Index 12 is the sysop mark, "0" in the list above for level 50.
    EXPECT_EQ(BbsChainLines("Sysop", 1, 255, "/bbs/")[12], "1");

    // Backslashes, an absolute path, an empty entry and a nested one: "" comes out as "/bbs/",
    // "SYS\TEM\" as "/bbs/SYS/TEM/", and the node's directory stands between directories and
    // settings.
    EXPECT_EQ(
        BbsNodeConfig({"DATA\\", "/srv/screens/", "", "SYS\\TEM\\", "HOST/"}, "/bbs/",
                      "/bbs/NODE2/", {"3", "3", "10", "A", "Y", "Y"}),
        (std::vector<std::string>{"/bbs/DATA/", "/srv/screens/", "/bbs/", "/bbs/SYS/TEM/",
                                  "/bbs/HOST/", "/bbs/NODE2/", "3", "3", "10", "A", "Y", "Y"}));
}

} // namespace
