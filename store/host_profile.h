#pragma once
// A validation profile of RENEGADE.DAT applied to a user's record the way
// the host's own automatic validation applies it, as a pure function of the
// record, the profile and the local clock.
//
// OptionSet holds the host's 24 AC flags: elements 0-9 the restrictions
// (L, C, V, U, A, *, P, E, K, M), 10-19 the user's own terminal settings
// (VT100, hot keys, Avatar, pause, novice, ANSI, colour, alert, short
// messages waiting, mailbox closed), 20-23 the special flags (no UL/DL
// ratio, no post/call ratio, no credit check, protected from deletion). A
// profile changes only the restrictions and the special flags: without
// MergeOptions they become the profile's, with it the profile's are added;
// the user's own settings are never touched.
//
// The letters (the host's ARs) are added to the user's when the profile's
// soft-AR byte is set, and replace them otherwise. LongValue is the user's
// expiry date in the host's packed form, seconds since 1970 of the local
// clock: now plus LongSetting days when LongSetting is above 0, else 0 (no
// expiry); a date past what the field holds is its largest value.
#include <cstdint>

#include "platform/os/clock.h"
#include "store/host_records.h"

// The elements of OptionSet a profile changes, as the set's bytes.
inline constexpr HostOptionSet ProfileOptionMask = {0xFF, 0x03, 0xF0};

// The expiry date LongValue takes: Now as the host counts it plus Days.
std::int32_t ProfileExpiryDate(const ClockReading& Now, std::uint16_t Days);

// The profile's changes to User, in memory: ShortTotal and LongTotal added
// (an overflow is the arithmetic-overflow stop, 215, with User unchanged),
// the levels, the expiry date, Text8, the letters and the options. Every
// other field and byte stays as it was.
void ApplyValidationProfile(HostUserRecord& User, const ValidationProfile& Profile,
                            const ClockReading& Now);
