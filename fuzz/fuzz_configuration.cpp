// Any bytes as gear.cfg: every line scans to its end and evaluates to a finite number or a
// refusal; the whole configuration step, over the file on DSNPath and over the same text in
// memory, either fills finite-defined proportions or refuses with one of its two messages, and
// its corrections only ever lower the base fillet radius and clear the backlash.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "gear/abort.hpp"
#include "gear/config/config_lookup.hpp"
#include "gear/config/config_scanner.hpp"
#include "gear/config/config_values.hpp"
#include "gear/config/configuration.hpp"
#include "gear/records.hpp"

namespace {

struct Gear {
    int teeth;
    double pitch, angle, fillet, base_fillet, backlash;
    int shaved;
};

// A shaved gear of the shipped kind, a fine-pitch gear of the older angle, and a coarse one
// with a backlash, so that one text is searched for several sections.
constexpr Gear gears[] = {
    {20, 2.0, 20.0, 0.05, 0.05, 0.0, 1},
    {7, 12.5, 14.5, 0.01, 0.2, 0.0, 0},
    {150, 0.25, 25.0, 0.5, 0.1, 0.1, 1},
};

const char* const not_found =
    "Configuration for selected diametral pitch and pressure angle \n"
    "not found in gear.cfg file. Exiting.";
const char* const undefined = "Configuration file could not define all the variables. Exiting.";

// A file that is no configuration at all (binary bytes, a design file) is refused by name.
bool refused_as_not_a_configuration(const std::string& box) {
    return box.rfind("The configuration file ", 0) == 0 &&
           box.find(", not tooth proportions. ") != std::string::npos;
}

void set_gear(const Gear& g) {
    gear::GearParameters.num_teeth = g.teeth;
    gear::GearParameters.diametral_pitch = g.pitch;
    gear::GearParameters.pressure_angle = g.angle;
    gear::GearParameters.fillet_radius = g.fillet;
    gear::GearParameters.base_fillet_radius = g.base_fillet;
    gear::GearParameters.backlash = g.backlash;
    gear::GearParameters.shaved = g.shaved;
}

void check_step(int result, const Gear& g) {
    const auto& seen = fuzz_support::front_end();
    if (result == -1) {
        if (seen.boxes != 1 || (seen.last_box != not_found && seen.last_box != undefined &&
                                !refused_as_not_a_configuration(seen.last_box)))
            fuzz_support::fail("a failed configuration step did not say why, once");
        return;
    }
    if (result != 0) fuzz_support::fail("the configuration step returned neither 0 nor -1");
    if (seen.boxes > 2) fuzz_support::fail("more than the two corrections were shown");
    const auto& p = gear::GearParameters;
    // A negative clearance puts the root circle above the base circle: the base fillet then
    // has no clearance to be held to, only the tooth space, which the module hands over.
    const double clearance = gear::ToothProportions.base_clearance;
    if (p.base_fillet_radius > g.base_fillet ||
        (clearance >= 0.0 && p.base_fillet_radius > clearance))
        fuzz_support::fail("the base fillet radius was not held to the clearance");
    if (p.backlash != g.backlash && p.backlash != 0.0) fuzz_support::fail("the backlash changed");
    if (gear::ToothProportions.tooth_count != g.teeth)
        fuzz_support::fail("the tooth count was not copied");
}

// Scans and evaluates every line on its own, as the definition reader would.
void scan_lines(const std::uint8_t* data, std::size_t size) {
    gear::ConfigVariableTable table{};
    gear::build_config_table(table);
    std::size_t at = 0;
    while (at < size) {
        char line[gear::config_line_size] = {};
        std::size_t n = 0;
        while (at < size && n < gear::config_line_size - 1) {
            const char c = static_cast<char>(data[at++]);
            line[n++] = c;
            if (c == '\n') break;
        }
        char copy[gear::config_line_size];
        std::memcpy(copy, line, sizeof line);

        gear::set_scan_text(line);
        gear::ConfigToken token{};
        int tokens = 0;
        while (gear::scan_token(token, &table) == 0) {
            if (++tokens > gear::config_line_size) fuzz_support::fail("the scanner does not end");
            if (gear::scan_position() < 0 || gear::scan_position() >= gear::config_line_size)
                fuzz_support::fail("the scanner left its line");
        }
        gear::ConfigToken result{};
        if (gear::evaluate_expression(copy, table, result) == 0 && !std::isfinite(result.value))
            fuzz_support::fail("an expression evaluated to a value that is not finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    scan_lines(data, size);

    // The step over the file found along DSNPath.
    fuzz_support::fresh_module();
    fuzz_support::write_file(fuzz_support::scratch_dir() + "/gear.cfg", data, size);
    set_gear(gears[0]);
    try {
        check_step(gear::read_configuration(), gears[0]);
    } catch (const gear::RunAborted&) {
        fuzz_support::fail("an existing gear.cfg aborted the run");
    }
    host::close_host_files();

    // The same text in memory, for the other gears.
    if (size == 0) return 0;
    std::vector<std::uint8_t> buffer(data, data + size);
    for (std::size_t i = 1; i < sizeof gears / sizeof gears[0]; ++i) {
        fuzz_support::fresh_module();
        set_gear(gears[i]);
        std::FILE* stream = ::fmemopen(buffer.data(), buffer.size(), "r");
        if (stream == nullptr) fuzz_support::fail("fmemopen");
        check_step(gear::read_configuration_from(stream), gears[i]);
        std::fclose(stream);
    }
    return 0;
}
