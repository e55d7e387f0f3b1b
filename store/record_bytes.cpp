/*
 * Turns bytes of a record image into values and back, by shifts for the integers and by a length
 * byte for strings. Signed integers pass through the unsigned functions, and the update functions
 * read the present value first to decide whether to write. The pointers carry no size, so the
 * caller answers for the room behind them.
 */
#include "store/record_bytes.h"

#include <algorithm>

std::uint16_t RecordGetU16(const std::uint8_t* At) {
    // The low byte comes first: 0x34, 0x12 gives 0x1234.
    return static_cast<std::uint16_t>(At[0] | (At[1] << 8));
}

std::int16_t RecordGetI16(const std::uint8_t* At) {
    return static_cast<std::int16_t>(RecordGetU16(At));
}

std::uint32_t RecordGetU32(const std::uint8_t* At) {
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(At[0]) | (static_cast<std::uint32_t>(At[1]) << 8) |
           (static_cast<std::uint32_t>(At[2]) << 16) | (static_cast<std::uint32_t>(At[3]) << 24);
}

std::int32_t RecordGetI32(const std::uint8_t* At) {
    return static_cast<std::int32_t>(RecordGetU32(At));
}

void RecordPutU16(std::uint8_t* At, std::uint16_t Value) {
    At[0] = static_cast<std::uint8_t>(Value & 0xFF);
    At[1] = static_cast<std::uint8_t>(Value >> 8);
}

void RecordPutI16(std::uint8_t* At, std::int16_t Value) {
    RecordPutU16(At, static_cast<std::uint16_t>(Value));
}

void RecordPutU32(std::uint8_t* At, std::uint32_t Value) {
    for (int I = 0; I < 4; ++I) {
        At[I] = static_cast<std::uint8_t>((Value >> (8 * I)) & 0xFF);
    }
}

void RecordPutI32(std::uint8_t* At, std::int32_t Value) {
    RecordPutU32(At, static_cast<std::uint32_t>(Value));
}

std::string RecordGetString(const std::uint8_t* Field, std::size_t Max) {
    std::size_t Length = std::min<std::size_t>(Field[0], Max);
    return std::string(reinterpret_cast<const char*>(Field + 1), Length);
}

void RecordPutString(std::uint8_t* Field, std::size_t Max, std::string_view Text) {
    // The length byte holds at most 255. Without that cap, 300 characters in a field of 300 would
    // be stored as length 44.
    std::size_t Length = std::min(Text.size(), std::min<std::size_t>(Max, 255));
    Field[0] = static_cast<std::uint8_t>(Length);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(Text.data()), Length, Field + 1);
}

void RecordUpdateString(std::uint8_t* Field, std::size_t Max, std::string_view Text) {
    // Text longer than Max can never equal the cut reading, so it is written each time.
    if (RecordGetString(Field, Max) != Text) {
        RecordPutString(Field, Max, Text);
    }
}

bool RecordGetBool(const std::uint8_t* At) {
    return At[0] != 0;
}

void RecordUpdateBool(std::uint8_t* At, bool Value) {
    if (RecordGetBool(At) != Value) {
        At[0] = Value ? 1 : 0;
    }
}
