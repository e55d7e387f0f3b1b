/*
 * Turns a failed system call into a DOS error number, gives each number its words, and ends the
 * program with both. DosErrorOf and RunError do not call each other: the caller passes the number
 * on, so RunError also serves errors that have no errno behind them.
 */
#include "platform/os/run_error.h"

#include <cerrno>
#include <string>

#include "platform/os/exit_chain.h"

int DosErrorOf(int Err, DosOperation Op) {
    // The errno decides first and Op counts only when no case matches: ENOSPC gives 101 even
    // during Create, while EIO gives 100 for Read, 101 for Write and 5 for Open.
    switch (Err) {
    case ENOENT:
        return DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return DosPathNotFound;
    case EMFILE:
    case ENFILE:
        return DosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EBUSY:
    case ETXTBSY:
        return DosAccessDenied;
    case EBADF:
        return DosInvalidHandle;
    case EXDEV:
        return DosNotSameDevice;
    case EROFS:
        return DosWriteProtected;
    case ENXIO:
    case ENODEV:
        return DosDriveNotReady;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return DosWriteFault;
    default:
        break;
    }
    // Anything else is reported as the failure of the operation itself.
    switch (Op) {
    case DosOperation::Read:
        return DosReadFault;
    case DosOperation::Write:
        return DosWriteFault;
    // Open, Create, Rename and Erase end here, and so does an Err of 0 met during them, which
    // keeps the result from ever being 0.
    default:
        return DosAccessDenied;
    }
}

std::string_view DosErrorText(int Code) {
    // Numbers 15, 33, 106, 201 and 215 do not come from DosErrorOf; they have words here for
    // callers that pass them directly.
    switch (Code) {
    case DosFileNotFound:
        return "file not found";
    case DosPathNotFound:
        return "path not found";
    case DosTooManyOpenFiles:
        return "too many open files";
    case DosAccessDenied:
        return "access denied";
    case DosInvalidHandle:
        return "invalid file handle";
    case DosInvalidDrive:
        return "invalid drive";
    case DosNotSameDevice:
        return "cannot rename across drives";
    case DosLockViolation:
        return "lock violation";
    case DosReadFault:
        return "disk read error (read past the end of the file)";
    case DosWriteFault:
        return "disk write error";
    case DosInvalidNumber:
        return "invalid number";
    case DosWriteProtected:
        return "disk is write-protected";
    case DosDriveNotReady:
        return "drive not ready";
    case DosRangeError:
        return "value out of range";
    case DosOverflow:
        return "arithmetic overflow";
    // A number outside the list still gets words, so the report's second line is never left
    // without a reason.
    default:
        return "run-time error";
    }
}

void RunError(int Code, std::string_view What) {
    std::string Line2(What);
    Line2 += ": ";
    Line2 += DosErrorText(Code);
    // Code 2 with "open X" reports "Runtime error 2" and "open X: file not found". RunError is
    // declared noreturn, so this call must not come back.
    HaltWithReport(Code, "Runtime error " + std::to_string(Code), Line2);
}
