#pragma once
// The bracket around every group of file operations that belong together:
// the node lock (store/node_lock.h), the group of changes the journal
// makes when the bracket ends (store/write_journal.h), and DESQview's
// critical region when DESQview is present. Brackets nest; only the
// outermost takes and drops the lock and makes the group's changes. Nothing
// inside a bracket waits for the caller or writes to his line.
#include <exception>

// How a bracket ends: its changes made, or (the program stopping inside it)
// dropped unmade.
enum class CriticalEnd { Commit, Drop };

void CriticalEnter();
void CriticalLeave(CriticalEnd End = CriticalEnd::Commit);

// Enters on construction, leaves on destruction; a stop that unwinds
// through it drops the group.
class CriticalSection {
  public:
    CriticalSection() : Unwinding(std::uncaught_exceptions()) { CriticalEnter(); }
    ~CriticalSection() {
        CriticalLeave(std::uncaught_exceptions() > Unwinding ? CriticalEnd::Drop
                                                             : CriticalEnd::Commit);
    }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

  private:
    int Unwinding;
};
