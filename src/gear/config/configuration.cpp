// The configuration step: finds the definitions of P, A, C and B in gear.cfg, evaluates them
// over the gear's parameters, derives the tooth proportions and corrects the two parameters that
// cannot fit the tooth.
#include "gear/config/configuration.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/c_locale.hpp"
#include "gear/config/config_lookup.hpp"
#include "gear/config/config_values.hpp"
#include "gear/module_state.hpp"
#include "gear/part_kind.hpp"
#include "gear/profile_shift.hpp"
#include "gear/records.hpp"
#include "host/host.hpp"

namespace gear {

namespace {

// Closes gear.cfg on every way out of the step.
class ConfigFile {
  public:
    ConfigFile() { open_config_file(stream_); }
    ~ConfigFile() {
        if (stream_ != nullptr) host::close_host_file(stream_);
    }
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;
    std::FILE* stream() const { return stream_; }

  private:
    std::FILE* stream_ = nullptr;
};

// Module state: the fit of the base fillet, set by set_base_fillet_fit (the run sequence, at the
// start of every run); null at load and after the reset, when only the clearance limits the
// base fillet.
BaseFilletFit base_fillet_fit = nullptr;
// And the correction of a generated root's cutter tip, likewise.
CutterTipFit cutter_tip_fit = nullptr;
[[maybe_unused]] const bool registered = register_state_reset([] {
    base_fillet_fit = nullptr;
    cutter_tip_fit = nullptr;
});
[[maybe_unused]] const bool saved = register_state_save([] {
    return StateRestore([base = base_fillet_fit, tip = cutter_tip_fit] {
        base_fillet_fit = base;
        cutter_tip_fit = tip;
    });
});

// A root circle at or below the base circle leaves the base fillet the clearance between them;
// and on any root circle the fillet must fit the tooth space, so that the tooth's checks never
// refuse the value set here. Each correction is told in an "Info" box.
void correct_base_fillet_radius(const ToothProportionRecord& tooth) {
    if (cutter_tip_fit != nullptr && cutter_tip_fit()) return;
    double& radius = GearParameters.base_fillet_radius;
    // A rack has no base circle: only the tooth space limits its root fillets.
    const bool to_clearance = part_kind_of_run() != PartKind::rack && tooth.base_clearance >= 0.0 &&
                              radius > tooth.base_clearance;
    const double wanted = to_clearance ? tooth.base_clearance : radius;
    const double fitting = base_fillet_fit != nullptr ? base_fillet_fit(wanted) : wanted;
    if (fitting < wanted) {
        radius = fitting;
        const std::string text = "Base fillet radius too large for the tooth space. Set to " +
                                 base::significant(fitting) + ".";
        host::show_info_box(text.c_str());
    } else if (to_clearance) {
        radius = tooth.base_clearance;
        host::show_info_box(
            "Base fillet radius exceeds clearance. Set to clearance at base of the tooth.");
    }
}

// Why the file found as gear.cfg is no configuration at all (a design file written under that
// name, any other binary file), naming the file; empty when it may be one. Its start is looked
// at: a NUL byte there is no text. The stream is put back to its start.
std::string not_a_configuration(std::FILE* stream) {
    unsigned char start[8000];
    const std::size_t length = std::fread(start, 1, sizeof start, stream);
    std::rewind(stream);
    std::string path = host::host_file_target(stream);
    if (path.find('/') == std::string::npos) path.insert(0, "./");  // found in the current folder
    if (length >= sizeof host::design_file_magic &&
        std::memcmp(start, host::design_file_magic, sizeof host::design_file_magic) == 0) {
        return "The configuration file " + path + " is a design file, not tooth proportions. " +
               "Exiting.";
    }
    if (std::memchr(start, '\0', length) != nullptr) {
        return "The configuration file " + path + " holds binary bytes, not tooth proportions. " +
               "Exiting.";
    }
    return {};
}

}  // namespace

void set_base_fillet_fit(BaseFilletFit fit) { base_fillet_fit = fit; }
void set_cutter_tip_fit(CutterTipFit fit) { cutter_tip_fit = fit; }

int read_configuration() {
    ConfigFile file;
    if (const std::string problem = not_a_configuration(file.stream()); !problem.empty()) {
        host::show_info_box(problem.c_str());
        return -1;
    }
    return read_configuration_from(file.stream());
}

int read_configuration_from(std::FILE* stream) {
    DefinitionLines lines;
    find_definition_lines(stream, lines);
    if (!lines.complete()) {
        host::show_info_box(
            "Configuration for selected diametral pitch and pressure angle \n"
            "not found in gear.cfg file. Exiting.");
        return -1;
    }

    ConfigVariableTable table;
    build_config_table(table);
    // In this order, so that A may use P, C may use P and A, and B may use all three.
    read_definition_line(stream, table, lines.P);
    read_definition_line(stream, table, lines.A);
    read_definition_line(stream, table, lines.C);
    read_definition_line(stream, table, lines.B);
    if (table.defined_mask != config_table_complete_mask) {
        host::show_info_box("Configuration file could not define all the variables. Exiting.");
        return -1;
    }

    derive_proportions(table);
    return 0;
}

void derive_proportions(const ConfigVariableTable& table) {
    const double P = config_variable_value(table.entries[var_P]);
    const double A = config_variable_value(table.entries[var_A]);
    const double C = config_variable_value(table.entries[var_C]);
    const double B = config_variable_value(table.entries[var_B]);

    ToothProportionRecord& tooth = ToothProportions;
    tooth.tooth_count = GearParameters.num_teeth;
    tooth.tip_fillet_radius = GearParameters.fillet_radius;
    tooth.pitch_radius = P * 0.5;
    tooth.outside_radius = P * 0.5 + A;
    tooth.base_clearance = C;
    tooth.base_radius = B * 0.5 + C;  // where the involute starts; the root circle is C below
    // A ring is drawn, checked and filleted as its tooth spaces, the teeth of the external gear
    // turned inside out; its shift is that of the spaces taken as teeth (its profile moves out,
    // away from its centre, and its spaces grow wider), and its tip shortening raises its tips.
    const ProfileShiftLengths shift = run_profile_shift();
    if (part_kind_of_run() == PartKind::internal) {
        turn_proportions_inside_out(tooth);
        apply_profile_shift(tooth, {shift.shift, 0.0});
        tooth.base_clearance -= shift.tip_shortening;
    } else {
        // The profile shift is applied here and only here, for every later stage to read: it
        // sets the outside radius (out by the shift less the tip shortening) and the clearance
        // below the base circle (less the shift), so that root_radius() is the shifted root
        // circle; the tooth's thicker pitch circle follows from the same shift in the tooth
        // angles.
        apply_profile_shift(tooth, shift);
    }

    // The base fillet has to fit the tooth that the backlash check leaves, so that check's
    // outcome is applied first; its message still comes second.
    // (A ring's shift widens its spaces: its teeth are thinner by as much.)
    const double growth = pitch_thickness_growth(tooth, shift.shift);
    const double thickness = (math.pi / tooth.tooth_count) * tooth.pitch_radius +
                             (part_kind_of_run() == PartKind::internal ? -growth : growth);
    // Equal values pass, and a backlash of 0 has nothing to clear (a gear.cfg whose pitch
    // diameter comes out negative makes the thickness negative).
    const bool clear_backlash =
        thickness < GearParameters.backlash && GearParameters.backlash != 0.0;
    if (clear_backlash) GearParameters.backlash = 0.0;
    correct_base_fillet_radius(tooth);
    if (clear_backlash) host::show_info_box("Backlash exceeds tooth thickness. Set to 0.0");
}

}  // namespace gear
