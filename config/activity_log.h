#pragma once
// The activity log QUORIX.LOG in DataDir: one dated line per event, appended.
#include <string_view>

void WriteLog(std::string_view Message);
