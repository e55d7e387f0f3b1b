#pragma once
// Little-endian integers and length-prefixed strings inside the byte image of
// a fixed-layout file record. Nothing here depends on the host's byte order
// or struct layout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::uint16_t RecordGetU16(const std::uint8_t* At);
std::int16_t RecordGetI16(const std::uint8_t* At);
std::uint32_t RecordGetU32(const std::uint8_t* At);
std::int32_t RecordGetI32(const std::uint8_t* At);

void RecordPutU16(std::uint8_t* At, std::uint16_t Value);
void RecordPutI16(std::uint8_t* At, std::int16_t Value);
void RecordPutU32(std::uint8_t* At, std::uint32_t Value);
void RecordPutI32(std::uint8_t* At, std::int32_t Value);

// A string field of Max characters takes Max + 1 bytes: a length byte, then
// the characters. A length byte above Max is taken as Max, so a damaged
// record never reads past its field.
std::string RecordGetString(const std::uint8_t* Field, std::size_t Max);
// Writes the length byte and the characters (Text cut to Max); the bytes
// beyond the new length keep what they held.
void RecordPutString(std::uint8_t* Field, std::size_t Max, std::string_view Text);
// Writes Text only when it differs from what the field reads as now, so a
// field left alone keeps every byte, even an oversized length byte.
void RecordUpdateString(std::uint8_t* Field, std::size_t Max, std::string_view Text);

// A boolean byte: any value but 0 reads as true.
bool RecordGetBool(const std::uint8_t* At);
// Writes 1 or 0 only when Value differs from what the byte reads as now, so
// an unchanged flag keeps its byte (a 7 stays 7).
void RecordUpdateBool(std::uint8_t* At, bool Value);
