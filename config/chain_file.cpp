#include "config/chain_file.h"

// Placeholder until the reader lands.
CallerRecord CallerInfo;

void ReadChainFile(std::string_view, CallerRecord&) {}
