// Which kind of part a drawing is, besides an external gear: a rack (straight flanks, its teeth
// in a row along the x axis) or an internal gear (a ring of teeth pointing inwards inside a full
// circle, its rim). Found from the records as they are read, in file order.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "dsn/curves.hpp"
#include "dsn/reader.hpp"

namespace dsn {

struct RackFacts {
    int teeth = 0;
    double pitch = 0;                    // from one tooth centre to the next
    double pitch_line = 0;               // y of the line on which tooth and space are equally wide
    double datum_thickness = 0;          // the tooth's width on y = 0, the generator's datum line
    double tip_line = 0, root_line = 0;  // y of the top lands and of the roots
    double flank_angle = 0;              // of the flanks from the tooth's centre line, radians
    double first_tooth = 0;              // x of the first tooth's centre
};

struct RingFacts {
    int teeth = 0;
    double tip_radius = 0;   // smallest distance of the teeth from the centre
    double root_radius = 0;  // largest distance of the tooth spaces from the centre
    double rim_radius = 0;   // the full circle around the teeth
};

struct PartFacts {
    std::optional<RackFacts> rack;
    std::optional<RingFacts> ring;
};

// Takes the records one at a time; keeps a few numbers of each line and arc.
class PartSurvey {
  public:
    void add(const Record& r);
    // The same, with the radii that the caller has found of a curve record (curve_facts).
    void add(const Record& r, const RadiusRange& radii);
    PartFacts finish() const;

  private:
    void take(const Record& r, const RadiusRange* radii);
    struct Level {
        double y, x0, x1;
    };
    std::vector<Level> levels_;  // horizontal lines
    struct Slant {
        double angle;  // from the vertical, radians
        double x0;     // where the line, extended, crosses y = 0
    };
    std::vector<Slant> slants_;         // the other lines but vertical ones
    std::vector<double> centred_arcs_;  // radii of the partial arcs about the origin
    std::vector<double> circles_;       // radii of the full circles about the origin
    double largest_other_ = 0;          // largest distance from the centre of what is no circle
    std::size_t splines_ = 0, curves_ = 0;
};

PartFacts recognise_part(const Drawing& d);

}  // namespace dsn
