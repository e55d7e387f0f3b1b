#pragma once
// The bracket around every group of file operations that belong together:
// the node lock (platform/node_lock.h), and DESQview's critical region when
// DESQview is present. Brackets nest; only the outermost takes and drops the
// lock. Nothing inside a bracket waits for the caller or writes to his line.

void CriticalEnter();
void CriticalLeave();

// Enters on construction, leaves on destruction.
class CriticalSection {
  public:
    CriticalSection() { CriticalEnter(); }
    ~CriticalSection() { CriticalLeave(); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
};
