#pragma once
// Debian's SQLite library (libsqlite3.so.0), loaded at its first use rather
// than linked: only a board whose users ENiGMA½ keeps needs it, and a door
// that never loads it starts as quickly as one without it (the library and
// the maths library it needs would add about a third to the time from exec
// to the first byte). Its C API as sqlite3.h declares it, one pointer a
// function.
#include <sqlite3.h>

#include <string>

struct SqliteApi {
    decltype(&::sqlite3_open_v2) OpenV2;
    decltype(&::sqlite3_close_v2) CloseV2;
    decltype(&::sqlite3_busy_timeout) BusyTimeout;
    decltype(&::sqlite3_busy_handler) BusyHandler;
    decltype(&::sqlite3_prepare_v2) PrepareV2;
    decltype(&::sqlite3_finalize) Finalize;
    decltype(&::sqlite3_bind_int64) BindInt64;
    decltype(&::sqlite3_bind_text) BindText;
    decltype(&::sqlite3_step) Step;
    decltype(&::sqlite3_reset) Reset;
    decltype(&::sqlite3_column_int64) ColumnInt64;
    decltype(&::sqlite3_column_text) ColumnText;
    decltype(&::sqlite3_column_type) ColumnType;
    decltype(&::sqlite3_exec) Exec;
    decltype(&::sqlite3_free) Free;
    decltype(&::sqlite3_errmsg) ErrMsg;
    decltype(&::sqlite3_errcode) ErrCode;
};

// The library's functions, loaded once; null, with *Why (when given) saying
// what is missing, when the library cannot be loaded.
const SqliteApi* SqliteLoad(std::string* Why = nullptr);
