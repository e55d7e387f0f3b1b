#pragma once
// The run-time error stop: the door's only way of reporting a failure. It shows
// "Runtime error N" and what failed on the local console, runs the exit chain
// (which closes the port) and ends the program with N as the exit code.
#include <string_view>

// DOS error numbers the door reports.
enum : int {
    DosFileNotFound = 2,
    DosPathNotFound = 3,
    DosTooManyOpenFiles = 4,
    DosAccessDenied = 5,
    DosInvalidHandle = 6,
    DosInvalidDrive = 15,
    DosNotSameDevice = 17,
    DosLockViolation = 33,
    DosReadFault = 100,
    DosWriteFault = 101,
    DosInvalidNumber = 106,
    DosWriteProtected = 150,
    DosDriveNotReady = 152,
    DosRangeError = 201,
    DosOverflow = 215,
};

// What the failed file operation was doing; decides the number for an errno
// that has no DOS counterpart of its own.
enum class DosOperation { Open, Create, Read, Write, Rename, Erase };

// The DOS error number for errno value Err met during Op; never 0 or 1.
int DosErrorOf(int Err, DosOperation Op);

// The sysop's words for a DOS error number ("file not found").
std::string_view DosErrorText(int Code);

// Stops the program: What says in the sysop's terms what failed
// ("open /bbs/nuv/QUORIX.CFG").
[[noreturn]] void RunError(int Code, std::string_view What);
