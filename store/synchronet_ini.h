#pragma once
// What the door reads of Synchronet's ctrl/main.ini, from its text: where
// the data directory is ([dir] data, from the ctrl directory), the new-user
// level ([newuser] level) and the quick-validation sets ([valset:0] to
// [valset:9]), each read as Synchronet reads it: levels and days decimal,
// flag sets as numbers (scfg writes them in hex, 0x...), credits a byte count
// that may end in K, M, G or T.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "store/synchronet_records.h"

struct SbbsMainIni {
    std::string DataDir = "../data/"; // as written; Synchronet's own default
    std::optional<int> NewUserLevel;  // absent: Synchronet takes 50
    std::array<std::optional<SbbsValSet>, 10> ValSets{};
};

SbbsMainIni SbbsReadMainIni(std::string_view Text);

// The user base's directory (DATA/user/) for a ctrl directory (ending in
// "/") and main.ini's data directory.
std::string SbbsUserDir(const std::string& CtrlDir, const std::string& DataDir);
