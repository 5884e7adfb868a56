// Random finite gear parameters and tooth proportions, some in the proportions gear.cfg gives
// and some anywhere at all, some shifted: the tooth check either refuses with a message, or the
// gear is written and its outline decodes with finite numbers only and closes (one chain for a
// single tooth); the search for the tip fillet's contact ends within a bounded number of
// evaluations.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdio.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "dsn/curves.hpp"
#include "dsn/outline.hpp"
#include "dsn/reader.hpp"
#include "fuzz_support.hpp"
#include "gear/profile_shift.hpp"
#include "gear/records.hpp"
#include "gear/tooth/involute.hpp"
#include "gear/tooth/tip_fillet.hpp"
#include "gear/tooth/tooth_angles.hpp"
#include "gear/tooth/tooth_driver.hpp"
#include "gear/tooth/tooth_validation.hpp"
#include "host/host.hpp"

namespace {

// Brent's method needs a few dozen evaluations on a smooth bracket; a few hundred means it is
// no longer converging, and the count stops it long before a timeout would.
constexpr int evaluation_limit = 400;
int evaluations = 0;

[[noreturn]] void fail_gear(const char* what);

double counted_gap(double x) {
    if (++evaluations > evaluation_limit) fail_gear("the tip contact search does not end");
    return gear::tip_contact_gap(x);
}

// A value in [low, high] from the input.
double in_range(FuzzedDataProvider& in, double low, double high) {
    return in.ConsumeFloatingPointInRange<double>(low, high);
}

// The gear's own parameters and proportions in the shape gear.cfg gives them, with the fillets
// and the backlash from nothing up to past what the tooth allows.
void shaped_gear(FuzzedDataProvider& in) {
    auto& g = gear::GearParameters;
    auto& t = gear::ToothProportions;
    g.num_teeth = in.ConsumeIntegralInRange<int>(1, 300);
    g.diametral_pitch = std::exp(in_range(in, -6.0, 6.0));
    const double module = 1.0 / g.diametral_pitch;
    t.pitch_radius = g.num_teeth * module * 0.5;
    t.outside_radius = t.pitch_radius + in_range(in, 0.0, 2.0) * module;
    t.base_clearance = in_range(in, 0.0, 1.0) * module;
    t.base_radius = t.pitch_radius * in_range(in, 0.3, 1.05);
    const double thickness = gear::math.pi / g.num_teeth * t.pitch_radius;
    g.fillet_radius = in_range(in, 0.0, 1.5) * (t.outside_radius - t.pitch_radius + module);
    g.base_fillet_radius = in_range(in, 0.0, 1.2) * t.base_clearance;
    g.backlash = in.ConsumeBool() ? 0.0 : in_range(in, 0.0, 1.2) * thickness;
    // Some with a profile shift and tip shortening in their inputs' ranges, applied to the
    // proportions as the configuration step applies it.
    if (in.ConsumeBool()) {
        gear::AddedInputs.profile_shift = in_range(in, -1.0, 1.5);
        gear::AddedInputs.tip_shortening = in.ConsumeBool() ? 0.0 : in_range(in, 0.0, 1.0);
        gear::apply_profile_shift(t, gear::run_profile_shift());
    }
}

// Anything finite.
void raw_gear(FuzzedDataProvider& in) {
    auto& g = gear::GearParameters;
    auto& t = gear::ToothProportions;
    g.num_teeth = in.ConsumeIntegral<std::int32_t>();
    t.pitch_radius = in.ConsumeFloatingPoint<double>();
    t.outside_radius = in.ConsumeFloatingPoint<double>();
    t.base_radius = in.ConsumeFloatingPoint<double>();
    t.base_clearance = in.ConsumeFloatingPoint<double>();
    g.fillet_radius = in.ConsumeFloatingPoint<double>();
    g.base_fillet_radius = in.ConsumeFloatingPoint<double>();
    g.backlash = in.ConsumeFloatingPoint<double>();
}

// Says which gear failed, then fails the input.
[[noreturn]] void fail_gear(const char* what) {
    const auto& g = gear::GearParameters;
    const auto& t = gear::ToothProportions;
    std::fprintf(stderr,
                 "teeth %d, pitch radius %.17g, outside radius %.17g, base radius %.17g, "
                 "clearance %.17g, fillet %.17g, base fillet %.17g, backlash %.17g, whole %d\n",
                 g.num_teeth, t.pitch_radius, t.outside_radius, t.base_radius, t.base_clearance,
                 g.fillet_radius, g.base_fillet_radius, g.backlash, g.whole_gear);
    fuzz_support::fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::fresh_module();
    FuzzedDataProvider in(data, size);
    auto& g = gear::GearParameters;
    if (in.ConsumeBool()) {
        raw_gear(in);
    } else {
        shaped_gear(in);
    }
    // The tiny fillet radii where "no fillet" turns into "a fillet".
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            g.fillet_radius = 0.0;
            break;
        case 1:
            g.fillet_radius = gear::math.tolerance;
            break;
        case 2:
            g.fillet_radius = std::nextafter(gear::math.tolerance, 1.0);
            break;
        case 3:
            g.base_fillet_radius = 0.0;
            break;
        default:
            break;
    }
    // A whole gear of thousands of teeth only repeats what a small one shows, more slowly: up to
    // 16 teeth (128 curves, well past the 16 junctions the outline's walks read ahead) it is
    // written whole. With whole gears up to 512 teeth, and still at 64, reading them back and
    // analysing their outlines took most of this target's time.
    g.whole_gear = in.ConsumeBool() && g.num_teeth <= 16 ? 1 : 0;
    g.layer = in.ConsumeIntegralInRange<int>(0, 255);
    g.color = in.ConsumeIntegralInRange<int>(0, 15);
    gear::ToothProportions.tooth_count = g.num_teeth;
    gear::ToothProportions.tip_fillet_radius = g.fillet_radius;

    auto& seen = fuzz_support::front_end();
    if (gear::validate_tooth_geometry() != 0) {
        if (seen.boxes != 1 || seen.last_box.empty() || seen.last_caption != "Error")
            fuzz_support::fail("a refused tooth did not say why, once");
        return 0;
    }
    if (seen.boxes != 0) fuzz_support::fail("an accepted tooth showed a box");

    if (!(g.fillet_radius < gear::math.tolerance)) {
        // The checks leave the tooth state as they found it: the angles and the involute's
        // origin are set here as the flank builder sets them.
        gear::compute_tooth_angles();
        gear::involute_origin = gear::base_angle;
        evaluations = 0;
        const double y_tip = std::sin(gear::tip_angle) * gear::ToothProportions.outside_radius;
        (void)gear::find_root_brent(counted_gap, y_tip - g.fillet_radius,
                                    gear::ToothProportions.outside_radius, gear::math.tolerance);
    }

    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* stream = ::open_memstream(&buffer, &length);
    if (stream == nullptr) fail_gear("open_memstream");
    gear::run_state.dsn_stream = stream;
    if (host::write_design_header("", "", "Cogmaker", "Version 4.00", stream) != 0 ||
        gear::generate_gear() != 0)
        fail_gear("writing to memory failed");
    std::fclose(stream);
    gear::run_state.dsn_stream = nullptr;
    const std::vector<std::uint8_t> bytes(buffer, buffer + length);
    std::free(buffer);

    dsn::Drawing drawing;
    try {
        drawing = dsn::parse(std::span<const std::uint8_t>(bytes));
    } catch (const dsn::FormatError& error) {
        fail_gear(error.what());
    }
    for (const dsn::Record& record : drawing.records)
        if (!dsn::all_finite(record)) fail_gear("a record holds a number that is not finite");
    const int copies = g.whole_gear != 0 ? g.num_teeth : 1;
    const bool tip_fillet = gear::math.tolerance < g.fillet_radius;
    const std::size_t expected =
        static_cast<std::size_t>(copies) * (tip_fillet ? 8 : 6) + (g.layer != 0 ? 1 : 0);
    if (drawing.records.size() != expected) fail_gear("not the records of the gear");
    // A whole gear closes; one tooth is one open chain from root arc to root arc.
    const dsn::Outline outline = dsn::analyse_outline(drawing);
    if (g.whole_gear != 0 ? !outline.closed()
                          : outline.chains.size() != 1 || !outline.branches.empty())
        fail_gear("the outline does not close");
    return 0;
}
