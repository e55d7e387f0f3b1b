/*
 * Splits the program's arguments into the options at the front and the door's own command line
 * after them. One pass moves an index over the options and stops at the first word that is
 * neither; the words from there on are copied unchanged. Nothing is printed and no path is looked
 * up here: a mistake goes into Wrong, which the caller must test before using the other fields.
 */
#include "shell/command_line.h"

CommandLine ReadCommandLine(const std::vector<std::string>& Args) {
    CommandLine Line;
    std::size_t At = 0;
    for (; At < Args.size(); ++At) {
        const std::string& Arg = Args[At];
        if (Arg == "--check") {
            Line.Check = true;
            continue;
        }
        if (Arg == "--drop") {
            // Takes the next word whatever it looks like, so "--drop --check" makes --check the
            // path. Moving At here keeps the loop from reading that word again; with no next word
            // the empty string leads to the error below.
            Line.Drop = At + 1 < Args.size() ? Args[++At] : "";
        } else if (Arg.starts_with("--drop=")) {
            // 7 is the length of "--drop=".
            Line.Drop = Arg.substr(7);
        } else {
            break;
        }
        // Catches a missing path, an empty one and a bare "--drop=" alike. An empty Drop has to be
        // refused because it would otherwise mean that no option was given.
        if (Line.Drop.empty()) {
            Line.Wrong = "--drop takes a drop file or the directory that holds one";
            return Line;
        }
    }
    // When every argument was an option, At equals the size and Rest stays empty.
    Line.Rest.assign(Args.begin() + static_cast<std::ptrdiff_t>(At), Args.end());
    // Tested after the loop because --check may come before or after --drop.
    if (Line.Check && !Line.Rest.empty()) {
        Line.Wrong = "--check runs no mode: " + Line.Rest.front() + " does not go with it";
    }
    return Line;
}

// The pieces join into one string. QuorixMain prints it only when --help is the sole argument;
// beside others, ReadCommandLine treats --help as the start of the mode parameters.
const char* const HelpText =
    "usage: quorix [--drop PATH] MODE\n"
    "       quorix --check [--drop PATH]\n"
    "       quorix --validate | --vote-out | --reopen | --close NAME\n"
    "       quorix --version | --help\n"
    "\n"
    "The door of the BBS's menu, run in the directory of its QUORIX.CFG.\n"
    "MODE: only its second character counts, in either case (/v, -V, /VOTE):\n"
    "  /V            vote on the applicants in limbo\n"
    "  /N            fill out the new user application\n"
    "  /C            callback check of a returning applicant\n"
    "  /M            maintenance: the NUV file reconciled with the host's users\n"
    "  /D FILE       show a text file with |NN pipe colour codes\n"
    "  (none)        the usage screen\n"
    "\n"
    "Options, before MODE:\n"
    "  --drop PATH   the call's drop file (CHAIN.TXT, DOOR32.SYS or DOOR.SYS) or\n"
    "                the directory holding one, in place of QUORIX.CFG line 6\n"
    "                (DropDir): one QUORIX.CFG serves every node\n"
    "  --check       read the board's setup as a call would, writing nothing: one\n"
    "                line per item, exit 1 when one FAILs\n"
    "  --version     the version\n"
    "  --help        this text\n"
    "\n"
    "The sysop's commands on the case named NAME (exactly as quorix-nuv shows it):\n"
    "  --validate    carry out a \"voted in\" waiting for the sysop, or validate an\n"
    "                open case\n"
    "  --vote-out    carry out a \"voted out\" waiting for the sysop, overrule a\n"
    "                \"voted in\", or vote an open case out\n"
    "  --reopen      a case set aside back to open, its votes cleared\n"
    "  --close       close the case, the host's records left as they are\n"
    "\n"
    "Exit codes: 0 usage, /D, /M, a sysop's command done and a completed\n"
    "application; 1 any other end of a call, a sysop's command not done; above 1 a\n"
    "run-time error (2 also a command line the door cannot read).\n"
    "Settings: QUORIX.INI beside QUORIX.CFG (key = value), each key's QUORIX_KEY\n"
    "variable over it: com1 and on (the caller's line), host, vote_level, decide,\n"
    "notify and more. See quorix(1).\n";
