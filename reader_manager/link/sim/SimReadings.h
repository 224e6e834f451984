#pragma once
// Readings in the simulated reader: field lines stored as database records
// of the application in its memory, as the reader stores what it captures.

#include <cstdint>
#include <string>
#include <vector>

namespace rdx::sim {

class ReaderSimulator;

// Each line's fields (split at the image's separator) become one record with
// the image's column lengths (cut or zero-padded), after the records already
// in memory; a record with the same value in the indexed column (the EID;
// else the first column) is replaced in place. False, with the reason, when
// memory holds no application or the records would not fit.
bool PlaceReadings(std::vector<std::uint8_t>& memory, const std::vector<std::string>& lines,
                   std::string* error);
bool PlaceReadings(ReaderSimulator& reader, const std::vector<std::string>& lines, std::string* error);

}  // namespace rdx::sim
