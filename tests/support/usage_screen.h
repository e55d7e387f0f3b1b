#pragma once
// The usage screen as the sysop must see it, written out by hand for the
// tests: 23 lines of 65 characters, except line 15 (59 characters with a TAB).
#include <string>
#include <string_view>

inline std::string UsageLine(std::size_t Lead, std::string_view Text = "") {
    std::string Line(Lead, ' ');
    Line += Text;
    Line.resize(65, ' ');
    return Line + "\r\n";
}

inline std::string UsageScreen() {
    std::string Blank = UsageLine(65);
    std::string S = Blank + Blank + Blank + Blank;
    S += UsageLine(7, "Command line paramaters:") + Blank;
    S += UsageLine(9, "/V   Vote on current users in limbo") + Blank;
    S += UsageLine(9, "/N   Fill out new user app") + Blank;
    S += UsageLine(9, "/C   Check for access or if voted on") + Blank;
    S += UsageLine(9, "/M   Maintanece checks users in limbo") + Blank;
    S += std::string(9, ' ') + "/D [FileName]    \t" + std::string(32, ' ') + "\r\n";
    S += UsageLine(14, "Display an ansi containing RG Pipe Codes") + Blank;
    S += UsageLine(7, "NOTE:  Maintanence need not be run daily but is just");
    S += UsageLine(14, "a fixer for any wierd problems one may get");
    S += Blank + Blank + Blank;
    S += UsageLine(7, "Works for renegade 12-25 on up.");
    return S;
}
