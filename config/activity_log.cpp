#include "config/activity_log.h"

// Placeholder until the log lands.
void WriteLog(std::string_view) {}
