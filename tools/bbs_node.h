#pragma once
// One call on the test board: the telnet greeting, the caller's name, the
// door run for him in his node's directory with his socket as its line, and
// the board's menu while the call goes on.
#include <csignal>
#include <string>
#include <vector>

#include "config/config.h"
#include "store/board.h"
#include "tools/bbs_telnet.h"

struct BbsBoard {
    std::string Name;                  // shown to callers
    std::string Root;                  // the board's directory, from the root, ending in "/"
    std::string Door;                  // the quorix program
    std::vector<std::string> Dirs;     // DataDir .. HostDataDir as QUORIX.CFG gives them
    std::vector<std::string> Settings; // QUORIX.CFG lines 7 to 12
    // Whose screens get the door's code page 437 turned into UTF-8.
    BbsCharset Charset = BbsCharset::Auto;
    Board Files; // as the door makes it from QUORIX.CFG
    DoorRules Rules;
};

// Set by SIGHUP in a node's process: the board is stopping, the call ends
// once the door has ended.
extern volatile std::sig_atomic_t BbsNodeStopping;

// The node's directory: Root + "NODE<n>/".
std::string BbsNodeDir(const BbsBoard& Board, int Node);

// Runs the call on node Node over the connected socket Fd and hangs up.
void BbsRunCall(const BbsBoard& Board, int Node, int Fd);

// One line of the board's log on its standard output, written whole.
void BbsLog(const std::string& Line);
