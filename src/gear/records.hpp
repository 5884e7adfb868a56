// The module-wide records: the gear parameters and the inputs added beside them, the run state,
// the tooth proportions and the math constants. They live from the loading of the module to its
// unloading; nothing resets them at the start of a call, so a second call starts from what the
// first one left. The one reset of all module state, these records and the state of the
// subsystems, is in module_state.hpp.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/file_name.hpp"

namespace gear {

// File names are held in 100-byte buffers: 99 characters and the terminator.
inline constexpr int file_name_size = base::file_name_size;

struct GearParameterRecord {
    double diametral_pitch;     // teeth per unit of pitch diameter
    double fillet_radius;       // tip fillet, drawing units
    double base_fillet_radius;  // base fillet, drawing units
    double backlash;            // drawing units, measured on the pitch circle
    double pressure_angle;      // degrees
    std::int32_t num_teeth;
    std::int32_t shaved;  // 0 or 1
    char data_file[file_name_size];
    char dsn_file[file_name_size];
    std::int32_t whole_gear;  // 0 or 1
    std::int32_t layer;       // used as an unsigned byte; 0 writes no layer-name record
    std::int32_t color;       // colour index 0 to 15
};

// The values a freshly loaded module holds: a 20-tooth gear of diametral pitch 2, pressure angle
// 20 degrees, fillet radii 0.05, no backlash, shaved, whole gear, layer 0, colour 13.
inline constexpr GearParameterRecord initial_parameters = {
    2.0, 0.05, 0.05, 0.0, 20.0, 20, 1, {}, {}, 1, 0, 13,
};

// The kind of part the gear inputs describe.
enum class PartKind : std::int32_t { external = 0, internal = 1, rack = 2 };

// The inputs this project adds beside GearParameters, each one row of the table of the gear's
// inputs (gear/gear_inputs.hpp). At their initial values every output is what it is without
// them. Lengths are in modules (a length of value / diametral pitch).
struct AddedInputRecord {
    double profile_shift;         // profile-shift coefficient x, modules
    double tip_shortening;        // how much lower the outside circle lies, modules
    std::int32_t generated_root;  // 0 or 1: the root as the rack cutter generates it
    PartKind part_kind;
};

inline constexpr AddedInputRecord initial_added_inputs = {0.0, 0.0, 0, PartKind::external};

struct RunStateRecord {
    void* host_window;                 // parent of the gear dialog
    std::FILE* dsn_stream;             // the design file being written
    std::int32_t data_file_line;       // line reached by the data-file reader
    char option_word[file_name_size];  // value of the option being handled
    std::int32_t option_slot;          // first out-value of the option fetch; nothing reads it
};

struct ToothProportionRecord {
    double pitch_radius;       // P / 2
    double outside_radius;     // P / 2 + A
    double base_radius;        // B / 2 + C: where the involute starts
    double base_clearance;     // C: from the root circle up to the base circle
    double tip_fillet_radius;  // copy of fillet_radius
    std::int32_t tooth_count;  // copy of num_teeth
};

// The radius of the root circle, which lies the clearance below the base circle.
[[nodiscard]] inline double root_radius(const ToothProportionRecord& p) {
    return p.base_radius - p.base_clearance;
}

struct MathConstants {
    double pi;
    double two_pi;
    double half_pi;
    double deg_per_rad;
    double tolerance;        // 1.0e-8, the common small tolerance
    double fine_tolerance;   // 1.0e-16
    float single_tolerance;  // 1.0e-6 held in single precision
};

// The records, with their initial values at load (see records.cpp).
extern GearParameterRecord GearParameters;
extern AddedInputRecord AddedInputs;
extern RunStateRecord run_state;
extern ToothProportionRecord ToothProportions;
extern MathConstants math;

// Sets the math constants; done at the start of every run.
void set_math_constants();

// Copies at most 99 characters of `text` and the terminator into a 100-byte name buffer.
void copy_file_name(char (&buffer)[file_name_size], const char* text);

}  // namespace gear
