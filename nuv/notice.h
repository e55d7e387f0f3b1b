#pragma once
// The notice the board's `notify` command gets after every application
// stored, every decision made (by the votes or by the sysop), every case
// waiting for the sysop and every case set aside. The command runs in a
// process of its own, started once the node lock is let go and never waited
// for, killed at its time limit; it gets the facts in environment variables
// only, and its failure goes into the log. Nothing it does stops a call.
//
//   QUORIX_EVENT    applied, validated, voted_out, closed, waiting_voted_in,
//                   waiting_voted_out, set_aside
//   QUORIX_BY       votes, sysop, or caller (an application)
//   QUORIX_NAME     the applicant's name
//   QUORIX_YES, QUORIX_NO, QUORIX_ABSTAIN   the case's counts
//   QUORIX_BOARD    the board's directory (where QUORIX.CFG is)
#include <cstdint>
#include <string>
#include <vector>

#include "config/config.h"
#include "store/board.h"
#include "store/nuv_record.h"

enum class NoticeEvent {
    Applied,
    Validated,
    VotedOut,
    Closed,
    WaitingVotedIn,
    WaitingVotedOut,
    SetAside,
};
enum class NoticeBy { Caller, Votes, Sysop };

struct Notice {
    NoticeEvent Event = NoticeEvent::Applied;
    NoticeBy By = NoticeBy::Votes;
    std::string Name;
    int Yes = 0;
    int No = 0;
    int Abstain = 0;
};

// How long the command may run.
inline constexpr std::int64_t NoticeLimitMs = 60000;

// The notice of Record's case.
Notice NoticeOf(NoticeEvent Event, NoticeBy By, const NuvRecord& Record);
// The notices of what a vote's decision did to the record: its flags
// before and after.
std::vector<Notice> VoteNotices(const NuvRecord& Before, const NuvRecord& After);
// The event's word in QUORIX_EVENT.
std::string NoticeEventWord(NoticeEvent Event);
// The variables the command gets, NAME=VALUE; Board is the board's
// directory.
std::vector<std::string> NoticeEnvironment(const Notice& N, const std::string& Board);

// Starts the board's command for each notice, when it has one; call with no
// lock held.
void SendNotices(const Board& Board, const DoorRules& Rules, const std::vector<Notice>& Notices);
void SendNotice(const Board& Board, const DoorRules& Rules, const Notice& N);
