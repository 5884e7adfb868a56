// The tip fillet: its contact with the flank by a root search, and its arc.
//
// The top land is the horizontal line y = outside_radius * sin(tip_angle) through the flank's
// point on the outside circle; the fillet of radius rf touches it from below, so its centre lies
// at that height less rf, inside the tooth (towards +x from the computed flank).
#include "gear/tooth/tip_fillet.hpp"

#include <algorithm>
#include <cmath>

#include "gear/tooth/involute.hpp"
#include "host/vector_functions.hpp"

namespace gear {

using geometry::db_point;

namespace {
const double z_axis[3] = {0.0, 0.0, 1.0};

double top_land_height() { return std::sin(tip_angle) * ToothProportions.outside_radius; }
}  // namespace

double find_tip_contact_radius() {
    const double y_tip = top_land_height();
    const double rf = GearParameters.fillet_radius;
    // A radius of 1e-8 or less draws no tip fillet (the driver writes none), so the flank runs
    // up to the outside circle; the search could not start that close to zero anyway.
    if (!(math.tolerance < rf)) return ToothProportions.outside_radius;
    // From the radius of a point at the fillet centre's height up to the outside circle.
    return find_root_brent(tip_contact_gap, y_tip - rf, ToothProportions.outside_radius,
                           math.tolerance);
}

double tip_contact_gap(double x) {
    const double rb = ToothProportions.base_radius;
    const double rf = GearParameters.fillet_radius;
    const double t = std::sqrt(x * x / (rb * rb) - 1.0);
    const double phi = involute_origin - t;
    db_point p, tangent;
    involute_point(p, phi, -1);
    involute_tangent(tangent, phi, -1);
    // A quarter turn clockwise gives the inward normal of the left flank.
    db_point n;
    host::vec_cross(n.data(), tangent.data(), z_axis);
    host::vec_normalize(n.data());
    host::vec_scale(n.data(), rf);
    db_point centre;
    host::vec_add(centre.data(), p.data(), n.data());
    return centre.y - (top_land_height() - rf);
}

double find_root_brent(double (*f)(double), double x1, double x2, double tol) {
    // EPS: products and values below 1e-16 count as zero.
    const double eps = math.fine_tolerance;
    double a = x1, b = x2;
    double fa = f(x1);
    double fb = f(x2);
    double c = 0.0, fc = fb, d = 0.0, e = 0.0;
    const double half = tol * 0.5;
    for (;;) {
        if (fb * fc > eps) {
            // b and c on the same side of the zero: c goes back to the other end.
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            // The best estimate moves to b.
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = std::fabs(b) * eps * 2.0 + half;
        const double xm = (c - b) * 0.5;
        // Both exits are also taken when the compared value is not a number.
        if (!(std::fabs(xm) > tol1)) return b;
        if (!(std::fabs(fb) >= eps)) return b;
        if (std::fabs(e) > tol1 && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (c == a) {
                // Secant step.
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                // Inverse quadratic interpolation.
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (std::fabs(p) > eps) q = -q;
            p = std::fabs(p);
            const double min1 = 3.0 * xm * q - std::fabs(tol1 * q);
            const double min2 = std::fabs(e * q);
            if (2.0 * p < std::min(min1, min2)) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // A step no longer than tol1 is not taken; with fa equal to fb the next pass bisects.
        if (std::fabs(d) > tol1) b = b + d;
        fb = f(b);
    }
}

void make_tip_fillet(geometry::CArc& arc, geometry::CSpline& flank,
                     ToothProportionRecord& proportions) {
    if (!(math.tolerance < proportions.tip_fillet_radius)) return;
    const geometry::ssegment& k = flank[flank.GetNumberOfNodes() - 1];
    db_point n;
    host::vec_cross(n.data(), k.tangent.data(), z_axis);
    host::vec_normalize(n.data());
    host::vec_scale(n.data(), GearParameters.fillet_radius);
    db_point centre;
    host::vec_add(centre.data(), k.point.data(), n.data());
    db_point u = n;
    host::vec_scale(u.data(), -1.0);
    host::vec_normalize(u.data());
    // From straight above the centre (on the top land) counter-clockwise down to the flank.
    geometry::db_arc a;
    a.center = centre;
    a.normal = {0.0, 0.0, 1.0};
    a.begin_vector = {0.0, 1.0, 0.0};
    a.angle = std::acos(u.y);
    a.radius = proportions.tip_fillet_radius;
    arc.SetArc(a);
}

}  // namespace gear
