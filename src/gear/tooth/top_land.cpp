// The top land: the line at the height of the flank's point on the outside circle, from the
// left tip fillet's top point to its mirror image across the centre line.
#include "gear/tooth/top_land.hpp"

#include <cmath>

#include "gear/records.hpp"
#include "gear/tooth/involute.hpp"

namespace gear {

int make_top_land(geometry::CLine& line, geometry::CArc& tip_fillet) {
    geometry::db_point centre;
    tip_fillet.GetCenter(centre);
    double x0 = centre.x;
    const double z0 = centre.z;
    // An arc that was never set still has its centre at the origin; a set fillet's centre lies
    // just below the top land, far above the x axis.
    double y0 = std::sin(tip_angle) * ToothProportions.outside_radius;
    if (centre.y < math.tolerance) {
        x0 = std::cos(tip_angle) * ToothProportions.outside_radius;
    } else {
        // The line starts where the fillet begins, straight above its centre. The contact search
        // puts that point on the height above to within its tolerance (1e-8); taking the
        // fillet's own top point closes the outline exactly.
        y0 = centre.y + tip_fillet.GetRadius();
    }
    line.SetStartPoint({x0, y0, z0});
    line.SetEndPoint({-x0, y0, 0.0});
    return 0;
}

}  // namespace gear
