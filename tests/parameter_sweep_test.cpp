// A sweep over what the dialog lets a user enter: tooth counts from 1 to 65535, pitches from
// very coarse to very fine, pressure angles with and without a section in the shipped gear.cfg,
// fillet radii from none to past the top land, backlash up to and past the tooth thickness, and
// both flags. Every run either writes a design file that decodes with finite numbers only and
// whose outline closes (one open chain for a single tooth), or fails with a message saying why
// and writes nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "dsn/curves.hpp"
#include "dsn/outline.hpp"
#include "dsn/reader.hpp"
#include "gear/records.hpp"
#include "module/run_sequence.hpp"
#include "support.hpp"

namespace {

// Under the sanitizers every step costs several times as much; the largest whole gear then has
// fewer teeth, which takes the same code paths.
using test_support::sanitized;

using test_support::read_bytes;
using test_support::write_text;

struct Gear {
    int teeth = 20;
    double pitch = 2.0, angle = 20.0, fillet = 0.05, base_fillet = 0.05, backlash = 0.0;
    int shaved = 1, whole = 1;
};

std::string describe(const Gear& g) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "teeth %d, pitch %.17g, angle %.17g, fillet %.17g, base fillet %.17g, "
                  "backlash %.17g, shaved %d, whole %d",
                  g.teeth, g.pitch, g.angle, g.fillet, g.base_fillet, g.backlash, g.shaved,
                  g.whole);
    return text;
}

// The data file of a gear, with every real written so that it reads back exactly.
std::string data_file(const Gear& g) {
    char text[600];
    std::snprintf(text, sizeof text,
                  "Num_teeth %d\nDiametral_pitch %.17g\nPressure_angle %.17g\n"
                  "Fillet_radius %.17g\nBase_fillet_radius %.17g\nBacklash %.17g\n",
                  g.teeth, g.pitch, g.angle, g.fillet, g.base_fillet, g.backlash);
    return text;
}

// A refusal's text with its numbers taken out, to count refusals by kind.
std::string kind_of(const std::string& text) {
    std::string kind;
    for (std::size_t i = 0; i < text.size();) {
        const bool sign = (text[i] == '-' || text[i] == '+') && i + 1 < text.size() &&
                          std::isdigit(static_cast<unsigned char>(text[i + 1]));
        if (!sign && !std::isdigit(static_cast<unsigned char>(text[i]))) {
            kind += text[i] == '\n' ? ' ' : text[i];
            ++i;
            continue;
        }
        // A number: sign, digits and point, and an exponent.
        i += sign ? 1 : 0;
        while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) ||
                                   (text[i] == '.' && i + 1 < text.size() &&
                                    std::isdigit(static_cast<unsigned char>(text[i + 1])))))
            ++i;
        if (i + 1 < text.size() && text[i] == 'e' &&
            (std::isdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '-' ||
             text[i + 1] == '+')) {
            i += 2;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        }
        kind += '#';
    }
    return kind;
}

class ParameterSweep : public test_support::ModuleFixture {
  protected:
    // Runs one gear and checks what it left: a refusal with its reason, or a sound design file.
    void run(const Gear& g) {
        SCOPED_TRACE(describe(g));
        gear::reset_module_state_for_testing();
        gear::GearParameters.shaved = g.shaved;  // the flags as the file leaves them
        gear::GearParameters.whole_gear = g.whole;
        write_text(dir.file("sweep.gr"), data_file(g));
        test_support::fs::remove(dir.path() / "out.dsn");
        recorded.clear();

        std::string env = environment();
        std::string options = "sweep.gr out.dsn";
        char* argv[2] = {env.data(), options.data()};
        ASSERT_EQ(gear::cogmaker_entry(argv, &window_), 1);

        const auto reports = recorded.reports();
        ASSERT_EQ(reports.size(), 1u);
        if (reports[0].status != 0) {
            ASSERT_EQ(reports[0].status, -1);
            // The last box says why; nothing is left under the design file's name.
            const auto boxes = recorded.boxes();
            ASSERT_FALSE(boxes.empty()) << "a failed run that says nothing";
            EXPECT_FALSE(boxes.back().text.empty());
            EXPECT_FALSE(test_support::fs::exists(dir.path() / "out.dsn"));
            ++refusals[kind_of(boxes.back().text)];
            if (std::getenv("SWEEP_VERBOSE") != nullptr)
                std::printf("refused: %s\n  %s\n", describe(g).c_str(), boxes.back().text.c_str());
            return;
        }

        const auto bytes = read_bytes(dir.path() / "out.dsn");
        dsn::Drawing drawing;
        try {
            drawing = dsn::parse(std::span<const std::uint8_t>(bytes));
        } catch (const dsn::FormatError& error) {
            FAIL() << "the design file does not decode: " << error.what();
        }
        for (const dsn::Record& record : drawing.records)
            ASSERT_TRUE(dsn::all_finite(record)) << "record at offset " << record.offset;
        const dsn::Outline outline = dsn::analyse_outline(drawing);
        // The corrections of the configuration step may have changed the run's values.
        const bool whole = gear::GearParameters.whole_gear != 0;
        if (whole) {
            EXPECT_TRUE(outline.closed())
                << outline.gaps.size() << " gaps, " << outline.loose_ends.size() << " loose ends, "
                << outline.branches.size() << " branches";
            EXPECT_EQ(outline.tooth_count, g.teeth);
        } else {
            EXPECT_EQ(outline.chains.size(), 1u);
            EXPECT_TRUE(outline.branches.empty());
        }
        ++written;
    }

    int window_ = 0;
    int written = 0;
    std::map<std::string, int> refusals;
};

TEST_F(ParameterSweep, EveryRunWritesAClosedFiniteGearOrSaysWhyNot) {
    std::vector<Gear> gears;

    // The corners: the largest and smallest tooth counts, fillets and backlash at their limits.
    using std::numbers::pi;
    for (int teeth : {1, 2, 3, 4, 65535}) {
        for (int whole : {0, 1}) {
            if (teeth == 65535 && whole == 1) continue;  // one such gear below is enough
            gears.push_back({teeth, 2.0, 20.0, 0.05, 0.05, 0.0, 1, whole});
        }
    }
    gears.push_back({65535, 100.0, 20.0, 0.0, 0.0, 0.0, 0, 1});
    for (double fillet : {0.0, 1e-8, 2e-8, 0.25, 0.5, 1.0, 1e12})
        gears.push_back({20, 2.0, 20.0, fillet, 0.05, 0.0, 1, 1});
    for (double backlash : {0.0, pi / 4 * 0.999, pi / 4, pi / 4 * 1.001, 1e8})
        gears.push_back({20, 2.0, 20.0, 0.05, 0.05, backlash, 0, 1});
    for (double base_fillet : {0.0, 0.125, 0.5, 1e9})
        gears.push_back({20, 2.0, 14.5, 0.05, base_fillet, 0.0, 0, 1});
    for (double pitch : {1e-3, 19.999999, 20.0, 999999.0, 1e6, 1e7})
        gears.push_back({30, pitch, 25.0, 0.1 / pitch, 0.02 / pitch, 0.0, 1, 1});

    // The rest at random over the dialog's ranges, the same sample on every run.
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double with_section[] = {14.5, 20.0, 25.0};
    const double without_section[] = {0.0, 10.0, 17.5, 22.0, 45.0, 90.0};
    for (int i = 0; i < 2000; ++i) {
        Gear g;
        // One or two teeth, 3 to 300 log-uniform (as many gears of a few teeth as of hundreds),
        // or up to the largest count the dialog takes.
        const double count_kind = unit(random);
        if (count_kind < 0.1) {
            g.teeth = 1 + static_cast<int>(random() % 2);
        } else if (count_kind < 0.9) {
            g.teeth = static_cast<int>(std::exp(std::log(3.0) + unit(random) * std::log(100.0)));
        } else {
            g.teeth = static_cast<int>(std::exp(std::log(300.0) + unit(random) * std::log(218.45)));
        }
        // Mostly the pitches gears are made in, some far finer.
        g.pitch = unit(random) < 0.85 ? std::exp(std::log(0.1) + unit(random) * std::log(2000.0))
                                      : std::exp(std::log(200.0) + unit(random) * std::log(1e4));
        g.angle = unit(random) < 0.8 ? with_section[random() % 3] : without_section[random() % 6];
        const double module = 1.0 / g.pitch;
        // Half of the fillets of the sizes gears have, half anywhere up to past the top land.
        const double fillet_reach = unit(random) < 0.5 ? 0.4 : 1.5;
        g.fillet = unit(random) < 0.15 ? 0.0 : unit(random) * fillet_reach * module;
        const double base_fillet_reach = unit(random) < 0.5 ? 0.25 : 0.8;
        g.base_fillet = unit(random) < 0.1 ? 0.0 : unit(random) * base_fillet_reach * module;
        const double thickness = pi / (2.0 * g.pitch);
        g.backlash = unit(random) < 0.3 ? 0.0 : unit(random) * 1.3 * thickness;
        g.shaved = static_cast<int>(random() % 2);
        g.whole = static_cast<int>(random() % 2);
        gears.push_back(g);
    }

    for (const Gear& g : gears) {
        run(g);
        if (HasFatalFailure()) return;
    }

    std::printf("sweep: %zu runs, %d design files written and checked, %zu refused\n", gears.size(),
                written, gears.size() - static_cast<std::size_t>(written));
    for (const auto& [kind, count] : refusals) std::printf("  %5d  %s\n", count, kind.c_str());
    // A sweep that refused nearly everything would show nothing about the written outlines.
    EXPECT_GT(written, static_cast<int>(gears.size()) / 5);
}

TEST_F(ParameterSweep, TheLargestToothCountsAreWrittenWhereTheProportionsAllowThem) {
    // The shipped proportions make these counts with the root circle above the base circle
    // (tooth_count_test); a gear.cfg of one's own whose base circle lies close under the pitch
    // circle, with a shallow clearance below it, leaves room for every tooth count as well.
    write_text(dir.file("gear.cfg"),
               "Operation default\n"
               "diametral_pitch default\n"
               "pressure_angle default\n"
               "P = N / DP\n"
               "A = 1 / DP\n"
               "C = 0.02 / DP\n"
               "B = P * 0.9995 - 2 * C\n");
    for (int teeth : {1000, 10000, 65535}) run({teeth, 2.0, 3.0, 0.005, 0.005, 0.0, 0, 0});
    run({sanitized ? 10000 : 65535, 2.0, 3.0, 0.005, 0.005, 0.0, 1, 1});
    EXPECT_EQ(written, 4);
}

}  // namespace
