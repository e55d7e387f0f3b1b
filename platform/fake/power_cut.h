#pragma once
// A file operation table for power-cut tests (platform/os/file_ops.h): it
// keeps, for every regular file under a board and every directory there,
// what is durable - the bytes a file had at its last sync, the names a
// directory held at its last sync - beside what is only written. At the
// chosen file-changing operation (a write, a truncation, a sync, a rename,
// an erasure, an open that creates) it "cuts the power" just before it: every
// directory gets back its durable names and every file its durable bytes (a
// file never synced is empty), files keeping their identity (device and
// inode), and the process is killed with SIGKILL; one past the last
// operation, the power goes at the process's exit. The board starts durable.
#include <cstdint>
#include <string>

struct PowerCutPlan {
    std::uint64_t At = 0; // the file-changing operation, counted from 1; 0: none
    std::string Root;     // the board's directory, from the root
    // A directory on the same file system, outside Root, that keeps a link
    // to every file an erasure or a rename would let go, so that a cut can
    // give it back its name.
    std::string Attic;
    // Written at the process's exit: the number of file-changing operations
    // it made. Created when the power has been cut.
    std::string CountFile{};
    std::string FiredFile{};
    // Each operation after which a group of changes was acknowledged - its
    // journal erased, or a new NUV file's name synced - one number a line;
    // and when SnapshotDir is set, the board's files as they were then, in
    // SnapshotDir/1/, SnapshotDir/2/, ... under their paths below Root.
    std::string AckFile{};
    std::string SnapshotDir{};
};

// Swaps the table in, for the rest of the process; the board as it is now
// is durable.
void PowerCutInstall(const PowerCutPlan& Plan);
