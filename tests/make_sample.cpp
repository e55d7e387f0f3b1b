// quorix-sample SRC DEST [CALLER]: builds the bundled sample BBS "Harbor
// Light" in the fresh directory DEST. CHAIN.TXT names the local caller
// CALLER, by default the sysop.
//
// SRC is the repository's sample/ folder: the files at its top (WELCOME.ANS)
// go to DEST itself, SRC/DATA/ holds what belongs in the door's DataDir
// (NUVINTRO.ANS, NUVFINAL.ANS, nuvstr.ans) and SRC/SCREENS/ the template and
// form screens of ScreenDir. Everything else - QUORIX.CFG, CHAIN.TXT and the
// host's USERS.DAT, USERS.IDX, RENEGADE.DAT and STRING.DAT, the NUV file with
// its applicants and their answer files - is written here through the test
// fixture, so it always has the record layouts the door reads.
//
// QUORIX.CFG names its directories relative to DEST, so the door is run
// from DEST: `cd DEST && quorix /D WELCOME.ANS`.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string Esc = "\x1b";

struct SampleApplicant {
    std::string Name;
    std::string AppliedTime;
    std::string AppliedDate;
    // Answers 2.. of the application form (answer 1 is the name).
    std::vector<std::string> Answers;
    // Votes cast so far: voter, letter Y/N/A, comment ("" for none).
    struct Vote {
        std::string Voter;
        char Letter;
        std::string Comment;
    };
    std::vector<Vote> Votes;
    // The applicant's USERS.DAT record as the sysop left it: applicants wait
    // in limbo at the new-user level of QUORIX.CFG (10) unless the sysop
    // raised or lowered the level, or deleted the user, by hand.
    std::uint8_t HostLevel = 10;
    std::uint16_t HostStatus = 0;
    // Voted in and waiting for the callback that finishes the case.
    bool Validated = false;
};

const std::vector<SampleApplicant> Applicants = {
    {"Nora Quill",
     "8:40pm",
     "3/2",
     {"Nora", "Portsmouth, England", "A friend on another board", "The Rusty Anchor, Lamplight",
      "Read the messages and trade a few files", "I ran a small board of my own years ago."},
     {{"Wren Halloway", 'Y', "Knows her way around a board. Let her in."}}},
    {"Ben Ashgrove",
     "11:15am",
     "3/4",
     {"Ben", "Tacoma, USA", "A list of boards in a magazine", "None yet", "Play the door games",
      "First time on a BBS!"},
     {{"Tobias Fenn", 'N', "Short answers, not much interest shown."},
      {"Wren Halloway", 'Y', "Everyone starts somewhere."}}},
    {"Tess Marlowe",
     "7:05pm",
     "3/5",
     {"Tess", "Lyon, France", "Looking for boards still running", "Starlight Express",
      "Talk about old computers", "I still have my 2400 baud modem."},
     {}},
    // What `quorix /M` notices: the sysop validated Milo, lowered Ivy's
    // level and deleted Rook.
    {"Milo Barrett",
     "9:30pm",
     "3/6",
     {"Milo", "Halifax, Canada", "The sysop is an old friend", "Night Owl",
      "Help run the file section", "I can upload a pile of shareware."},
     {{"Tobias Fenn", 'Y', ""}},
     30},
    {"Ivy Calder",
     "2:10am",
     "3/7",
     {"Ivy", "Nowhere", "Saw it somewhere", "Many", "Whatever", "asdf"},
     {{"Wren Halloway", 'N', "Answers look made up."}},
     5},
    // Voted in by the members; the board waits for callbacks, so the case
    // ends when she calls again (`make callback`).
    {"Cora Vance",
     "6:20pm",
     "3/1",
     {"Cora", "Bergen, Norway", "An old BBS list", "The Lighthouse",
      "Write in the story "
      "section",
      "Glad to find a board like this again."},
     {{"Wren Halloway", 'Y', "Lovely answers."},
      {"Tobias Fenn", 'Y', ""},
      {"Sysop", 'Y', "Welcome aboard, Cora."}},
     20,
     0,
     true},
    {"Rook Danvers",
     "4:45pm",
     "3/7",
     {"Rook", "Dayton, USA", "A flyer at the computer shop", "None", "Chat", "Hi."},
     {},
     10,
     HostStatusDeleted},
};

// The members who vote; the sysop is the caller of the sample's CHAIN.TXT.
const std::vector<std::string> Members = {"Wren Halloway", "Tobias Fenn"};

// A caller the board has just signed up, at the new-user level, who has not
// applied yet (`make apply`).
const std::string NewCaller = "Newt Bright";

// The real names the users gave when they signed up, which the host keeps
// in USERS.IDX beside their handles; the others gave their handle.
const std::map<std::string, std::string> RealNames = {
    {"Wren Halloway", "Winifred Halloway"}, {"Tobias Fenn", "Toby Fenn"},
    {"Newt Bright", "Newton Bright"},       {"Nora Quill", "Eleanor Quill"},
    {"Ben Ashgrove", "Benjamin Ashgrove"},  {"Tess Marlowe", "Theresa Marlowe"},
    {"Milo Barrett", "Miles Barrett"},      {"Rook Danvers", "Roger Danvers"},
};

std::string RealNameOf(const std::string& Name) {
    auto Found = RealNames.find(Name);
    return Found == RealNames.end() ? std::string() : Found->second;
}

// A comment as the voting booth stores it: the voter bright white, then
// "(letter): " and the text in grey.
std::string StoredComment(const std::string& Voter, char Letter, const std::string& Text) {
    return Esc + "[1;37;40m" + Voter + Esc + "[0;37;40m (" + Letter + "): " + Text;
}

// The answer file the application writes: the template with its k-th "*"
// replaced by answer k between a save and a restore of the cursor.
std::string AnswerFile(const std::string& Template, const std::vector<std::string>& Answers) {
    std::string Out;
    std::size_t K = 0;
    for (char Ch : Template) {
        if (Ch == 26) {
            break;
        }
        if (Ch != '*') {
            Out += Ch;
            continue;
        }
        std::string Answer = K < Answers.size() ? Answers[K] : "";
        ++K;
        Out += Esc + "[s" + Answer + Esc + "[u" + Esc + "[C";
    }
    return Out;
}

// The lines of a text file whose lines end in CR LF (or CR alone).
std::vector<std::string> LinesOf(const std::string& Text) {
    std::vector<std::string> Lines;
    std::string Line;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == 26) {
            break;
        }
        if (Text[I] == '\r') {
            Lines.push_back(Line);
            Line.clear();
            if (I + 1 < Text.size() && Text[I + 1] == '\n') {
                ++I;
            }
        } else {
            Line += Text[I];
        }
    }
    if (!Line.empty()) {
        Lines.push_back(Line);
    }
    return Lines;
}

// Every regular file directly in Dir, by name.
std::map<std::string, std::string> FilesIn(const fs::path& Dir) {
    std::map<std::string, std::string> Files;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Dir)) {
        if (Entry.is_regular_file()) {
            Files[Entry.path().filename().string()] = ReadFileBytes(Entry.path().string());
        }
    }
    return Files;
}

FixtureBbs SampleBbs(const fs::path& Source, const std::string& Root) {
    FixtureBbs Bbs = FixtureDefault(Root);
    // Directories relative to the BBS directory, written the DOS way.
    const char* Dirs[] = {"DATA\\", "SCREENS\\", "KEEP\\", "SYSTEM\\", "HOSTDATA\\", "DROP\\"};
    for (std::size_t I = 0; I < 6; ++I) {
        Bbs.ConfigLines[I] = Dirs[I];
    }
    Bbs.PausePrompt = "|08[|15Press a key|08]|07";
    Bbs.ContinuePrompt = "|11Go on voting? |08(|15Y|08/|07n|08)|07 ";

    Bbs.Screens = FilesIn(Source / "SCREENS");
    Bbs.DataFiles = FilesIn(Source / "DATA");
    auto Prompts = Bbs.DataFiles.find("nuvstr.ans");
    if (Prompts != Bbs.DataFiles.end()) {
        Bbs.Prompts = LinesOf(Prompts->second);
        Bbs.DataFiles.erase(Prompts);
    }
    // Decisions wait for the applicant's callback.
    Bbs.ConfigLines[10] = "Y";
    // A name the sysop has already turned away.
    Bbs.DataFiles["BLAKLIST.TXT"] = "Vex Hollowmoor\r\n";

    for (const std::string& Member : Members) {
        Bbs.Users.push_back({.Name = Member,
                             .RealName = RealNameOf(Member),
                             .SecurityLevel = 50,
                             .SecondLevel = 50});
    }
    Bbs.Users.push_back({.Name = NewCaller, .RealName = RealNameOf(NewCaller)});
    const std::string& Template = Bbs.Screens.count("NUVINFO2.ANS") != 0
                                      ? Bbs.Screens["NUVINFO2.ANS"]
                                      : Bbs.Screens["NUVINFO1.ANS"];
    for (const SampleApplicant& A : Applicants) {
        Bbs.Users.push_back({.Name = A.Name,
                             .RealName = RealNameOf(A.Name),
                             .SecurityLevel = A.HostLevel,
                             .SecondLevel = A.HostLevel,
                             .StatusSet = A.HostStatus});
        NuvRecord R = FixtureApplicant(A.Name);
        R.AppliedTime = A.AppliedTime;
        R.AppliedDate = A.AppliedDate;
        int Comment = 0;
        int Voter = 0;
        for (const SampleApplicant::Vote& V : A.Votes) {
            R.YesVotes += V.Letter == 'Y';
            R.NoVotes += V.Letter == 'N';
            R.AbstainVotes += V.Letter == 'A';
            R.Voters[++Voter] = V.Voter;
            if (!V.Comment.empty()) {
                R.Comments[++Comment] = StoredComment(V.Voter, V.Letter, V.Comment);
            }
        }
        R.Validated = A.Validated;
        Bbs.Applicants.push_back(R);
        std::vector<std::string> Answers = {A.Name};
        Answers.insert(Answers.end(), A.Answers.begin(), A.Answers.end());
        Bbs.DataFiles[R.InfoFileName] = AnswerFile(Template, Answers);
    }
    return Bbs;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc != 3 && Argc != 4) {
        std::fprintf(stderr, "usage: quorix-sample SOURCE-DIR NEW-BBS-DIR [CALLER]\n");
        return 2;
    }
    fs::path Source = Argv[1];
    fs::path Dest = Argv[2];
    std::error_code Error;
    if (!fs::is_directory(Source / "SCREENS", Error) || !fs::is_directory(Source / "DATA", Error)) {
        std::fprintf(stderr, "quorix-sample: %s holds no SCREENS and DATA folders\n", Argv[1]);
        return 1;
    }
    // Never writes into a directory that already holds something.
    if (fs::exists(Dest, Error) && !fs::is_empty(Dest, Error)) {
        std::fprintf(stderr, "quorix-sample: %s exists and is not empty\n", Argv[2]);
        return 1;
    }
    try {
        std::string Root = fs::absolute(Dest).string();
        if (Root.back() != '/') {
            Root += '/';
        }
        FixtureBbs Bbs = SampleBbs(Source, Root);
        if (Argc == 4) {
            Bbs.ChainLines = FixtureChainLines(Argv[3]);
        }
        FixtureWrite(Bbs);
        for (const auto& [Name, Bytes] : FilesIn(Source)) {
            WriteFileBytes(Root + Name, Bytes);
        }
    } catch (const std::exception& Failure) {
        std::fprintf(stderr, "quorix-sample: %s\n", Failure.what());
        return 1;
    }
    return 0;
}
