// Builds parts of every kind through the module with the shipped gear.cfg: a fixture whose
// make() writes a data file, with the flag of the kind of part, and runs the module.
#pragma once

#include <cstdio>
#include <string>

#include "dsn/reader.hpp"
#include "gear/records.hpp"
#include "module/run_sequence.hpp"
#include "support.hpp"

namespace test_support {

struct PartSpec {
    int teeth = 20;
    gear::PartKind kind = gear::PartKind::external;
    double backlash = 0;
    double fillets = 0.05;
    double dp = 2;
    double degrees = 20;
    bool whole = true;
    double shift = 0;  // profile shift, modules
    bool generated_root = false;
};

class PartFixture : public ModuleFixture {
  protected:
    // The design file's path; the run's outcome in `recorded`.
    std::string make_file(const PartSpec& s) {
        const std::string name = "p" + std::to_string(s.teeth) + "_" + std::to_string(++made_);
        char text[512];
        std::snprintf(text, sizeof text,
                      "Color             \t13\nLayer             \t0\nNum_teeth         \t%d\n"
                      "Diametral_pitch   \t%f\nFillet_radius     \t%f\nBase_fillet_radius\t%f\n"
                      "Backlash          \t%f\nPressure_angle        %f\n%s%s",
                      s.teeth, s.dp, s.fillets, s.fillets, s.backlash, s.degrees,
                      s.whole ? "Whole_gear\n" : "",
                      s.kind == gear::PartKind::rack       ? "Rack\n"
                      : s.kind == gear::PartKind::internal ? "Internal_gear\n"
                                                           : "");
        std::string data = text;
        if (s.shift != 0) data += "Profile_shift     \t" + std::to_string(s.shift) + "\n";
        if (s.generated_root) data += "Generated_root\n";
        write_text(dir.path() / (name + ".gr"), data);
        // A data file that does not name Whole_gear leaves the gear's choice as it was.
        gear::GearParameters.whole_gear = s.whole ? 1 : 0;
        std::string env = environment();
        std::string options = name + ".gr " + name + ".dsn";
        char* argv[2] = {env.data(), options.data()};
        gear::cogmaker_entry(argv, &window_);
        proportions_ = gear::ToothProportions;
        return (dir.path() / (name + ".dsn")).string();
    }
    dsn::Drawing make(const PartSpec& s) { return dsn::read_file(make_file(s)); }

    int window_ = 0;
    int made_ = 0;
    gear::ToothProportionRecord proportions_{};
};

}  // namespace test_support
