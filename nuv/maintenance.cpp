#include "nuv/maintenance.h"

// Placeholder until the pass lands.
void RunMaintenance() {}
