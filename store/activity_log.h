#pragma once
// The activity log QUORIX.LOG in DataDir: one dated line per event, appended.
#include <string>
#include <string_view>

struct Board;
class BoardLock;

// The line for Message: the date and time now, then Message, at most 255
// characters.
std::string LogLine(std::string_view Message);

// A step of Lock's group: the line is there when the changes it tells of
// are, and only then.
void WriteLog(BoardLock& Lock, std::string_view Message);
// A line of its own, in a transaction of its own; the clock is read before
// the lock is taken, so the lock holds only the file work.
void WriteLog(const Board& Board, std::string_view Message);

// From now on a run-time error stop also leaves its report in the board's
// log, so that an unattended board keeps a record: appended in one write
// outside any group of changes, and nothing when the log cannot be written.
void LogRecordStops(const Board& Board);

// A report of the journal's recovery: into the log at once and onto the
// local screen, where the sysop sees it.
void WriteJournalReport(const Board& Board, std::string_view Message);
