#pragma once
// The system calls behind the file services of platform/os/files.h and the
// node lock (store/node_lock), in one table. The door runs with the Linux calls; a test swaps the
// table to fail an operation, cut a write short or stop the process at a chosen point, and so tries
// every way a file operation can go wrong without a broken disk.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

struct FileOpsTable {
    int (*Open)(const char* Path, int Flags, mode_t Mode);
    ssize_t (*Read)(int Fd, void* Data, size_t Size);
    ssize_t (*ReadAt)(int Fd, void* Data, size_t Size, off_t Offset);
    ssize_t (*Write)(int Fd, const void* Data, size_t Size);
    ssize_t (*WriteAt)(int Fd, const void* Data, size_t Size, off_t Offset);
    int (*Truncate)(int Fd, off_t Size);
    int (*Sync)(int Fd);
    // Never replaces an existing To.
    int (*RenameNoReplace)(const char* From, const char* To);
    int (*Unlink)(const char* Path);
    int (*Close)(int Fd);
    // The examinations behind the existence tests and the case-blind lookup.
    int (*Stat)(const char* Path, struct stat* Info);
    int (*Fstat)(int Fd, struct stat* Info);
    int (*Lstat)(const char* Path, struct stat* Info);
    DIR* (*OpenDir)(const char* Path);
    // The node lock's flock (LOCK_EX | LOCK_NB, LOCK_UN).
    int (*Flock)(int Fd, int Operation);
    // A record lock that another BBS's own programs see: F_OFD_SETLK.
    int (*LockRange)(int Fd, struct flock* Range);
};

// The Linux calls.
extern const FileOpsTable FileOpsLinux;
// The table every file service uses; FileOpsLinux unless a test swapped it.
extern FileOpsTable FileOps;
