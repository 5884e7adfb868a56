// Opening gear.cfg and finding, for the run's gear, the lines that define P, A, C and B: blocks
// per kind of operation, pitch sections inside them and angle sections inside those, searched
// from the most specific section to the most general one, variable by variable.
#pragma once

#include <cstdio>

namespace gear {

// Stream positions as ftell reports them; 0 means "not found".
struct DefinitionLines {
    long P = 0;
    long A = 0;
    long C = 0;
    long B = 0;

    [[nodiscard]] bool complete() const { return P != 0 && A != 0 && C != 0 && B != 0; }
};

// The pitch or angle that asks for a "default" line.
inline constexpr double default_entry = -1.0;

// Opens gear.cfg along DSNPath into `stream`. When it cannot be opened it says so in the
// message window and aborts the run: it returns only on success.
void open_config_file(std::FILE*& stream);

// The position just after the line "Operation <name>" (name compared regardless of case), or 0.
[[nodiscard]] long find_operation_block(std::FILE* stream, const char* name);

// From `from`, the position just after the first pitch line with a range low <= pitch < high
// (or, for default_entry, the first "diametral_pitch default" line) before the next block head;
// 0 if there is none.
[[nodiscard]] long find_pitch_line(std::FILE* stream, long from, double pitch);

// Reads the rest of a pitch line from the scanner: 1 when a range holds `pitch`, 2 at
// "default", 0 otherwise.
[[nodiscard]] int match_pitch_ranges(double pitch);

// From `from`, the position just after the first angle line that holds `angle` (or, for
// default_entry, says "default") before the next pitch line or block head; 0 if there is none.
[[nodiscard]] long find_pressure_angle_line(std::FILE* stream, long from, double angle);

// Reads the rest of an angle line from the scanner. On a match stores the position after the
// line (the stream's position) in `position` and returns 0; otherwise returns -1.
[[nodiscard]] int match_pressure_angles(std::FILE* stream, double angle, long& position);

// From `from`, records the start of each definition line of P, A, C and B whose slot is still 0,
// up to the first line that starts with another name.
void locate_definition_lines(std::FILE* stream, long from, DefinitionLines& lines);

// The whole search for the run's gear (GearParameters: shaved, diametral pitch, pressure
// angle): fills the slots from the blocks "shaved" (shaved gears only) and "default", their
// pitch sections and their angle sections in fallback order, and stops once all four are found.
void find_definition_lines(std::FILE* stream, DefinitionLines& lines);

}  // namespace gear
