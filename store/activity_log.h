#pragma once
// The activity log QUORIX.LOG in DataDir: one dated line per event, appended.
#include <string>
#include <string_view>

void WriteLog(std::string_view Message);

// From now on a run-time error stop also leaves its report in the log of
// DataDir, so that an unattended board keeps a record: appended in one write
// outside any group of changes, and nothing when the log cannot be written.
void LogRecordStops(const std::string& DataDir);

// A report of the journal's recovery: into the log and onto the local
// screen, where the sysop sees it.
void WriteJournalReport(std::string_view Message);
