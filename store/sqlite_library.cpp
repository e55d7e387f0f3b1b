/*
 * Loads the SQLite library at run time and fills a table with its functions, all of them or none
 * that a caller can see. The first SqliteLoad does the work and later calls give the same answer,
 * a failure included.
 */
#include "store/sqlite_library.h"

#include <dlfcn.h>

namespace {

constexpr const char* LibraryName = "libsqlite3.so.0";

struct Loaded {
    SqliteApi Api{};
    std::string Why;
    bool Ok = false;
};

// Only the name is looked up; the cast takes its type from the slot. Name and Into must therefore
// belong to the same function, as nothing here would notice a mix-up.
template <typename Function>
bool Take(void* Library, const char* Name, Function& Into, std::string& Why) {
    void* Symbol = ::dlsym(Library, Name);
    if (Symbol == nullptr) {
        Why = std::string(LibraryName) + " has no " + Name;
        return false;
    }
    Into = reinterpret_cast<Function>(Symbol);
    return true;
}

Loaded LoadLibrary() {
    Loaded L;
    // Kept for the rest of the run.
    void* Library = ::dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr) {
        // dlerror clears its message when read, so it is called once and kept; null cannot be
        // joined to a string.
        const char* Error = ::dlerror();
        L.Why = "cannot load " + std::string(LibraryName) +
                " (Debian's libsqlite3-0): " + (Error != nullptr ? Error : "?");
        return L;
    }
    SqliteApi& A = L.Api;
    // Stops at the first function not found, so Why names that one and the slots after it stay
    // null.
    L.Ok = Take(Library, "sqlite3_open_v2", A.OpenV2, L.Why) &&
           Take(Library, "sqlite3_close_v2", A.CloseV2, L.Why) &&
           Take(Library, "sqlite3_busy_timeout", A.BusyTimeout, L.Why) &&
           Take(Library, "sqlite3_busy_handler", A.BusyHandler, L.Why) &&
           Take(Library, "sqlite3_prepare_v2", A.PrepareV2, L.Why) &&
           Take(Library, "sqlite3_finalize", A.Finalize, L.Why) &&
           Take(Library, "sqlite3_bind_int64", A.BindInt64, L.Why) &&
           Take(Library, "sqlite3_bind_text", A.BindText, L.Why) &&
           Take(Library, "sqlite3_step", A.Step, L.Why) &&
           Take(Library, "sqlite3_reset", A.Reset, L.Why) &&
           Take(Library, "sqlite3_column_int64", A.ColumnInt64, L.Why) &&
           Take(Library, "sqlite3_column_text", A.ColumnText, L.Why) &&
           Take(Library, "sqlite3_column_type", A.ColumnType, L.Why) &&
           Take(Library, "sqlite3_exec", A.Exec, L.Why) &&
           Take(Library, "sqlite3_free", A.Free, L.Why) &&
           Take(Library, "sqlite3_errmsg", A.ErrMsg, L.Why) &&
           Take(Library, "sqlite3_errcode", A.ErrCode, L.Why);
    return L;
}

} // namespace

const SqliteApi* SqliteLoad(std::string* Why) {
    // Initialised once, even with several threads calling. The table lives until the program ends,
    // so callers may keep the pointer.
    static const Loaded L = LoadLibrary();
    if (Why != nullptr) {
        *Why = L.Why;
    }
    return L.Ok ? &L.Api : nullptr;
}
