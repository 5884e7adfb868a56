// The configuration step: finds the definitions of P, A, C and B in gear.cfg, evaluates them
// over the gear's parameters, derives the tooth proportions and corrects the two parameters that
// cannot fit the tooth.
#include "gear/config/configuration.hpp"

#include "gear/config/config_lookup.hpp"
#include "gear/config/config_values.hpp"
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

}  // namespace

int read_configuration() {
    ConfigFile file;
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

    if (GearParameters.base_fillet_radius > tooth.base_clearance) {
        GearParameters.base_fillet_radius = tooth.base_clearance;
        host::show_info_box(
            "Base fillet radius exceeds clearance. Set to clearance at base of the tooth.");
    }
    // The tooth thickness at the pitch circle; a backlash equal to it still passes.
    const double thickness = (math.pi / tooth.tooth_count) * tooth.pitch_radius;
    if (thickness < GearParameters.backlash) {
        GearParameters.backlash = 0.0;
        host::show_info_box("Backlash exceeds tooth thickness. Set to 0.0");
    }
}

}  // namespace gear
