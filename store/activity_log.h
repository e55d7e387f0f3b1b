#pragma once
// The activity log QUORIX.LOG in DataDir: one dated line per event, appended.
#include <string_view>

void WriteLog(std::string_view Message);

// A report of the journal's recovery: into the log and onto the local
// screen, where the sysop sees it.
void WriteJournalReport(std::string_view Message);
