// A bracketed search for where a monotone condition stops holding: bisection with a stated
// tolerance and an iteration bound, used for the roll angle at which the base fillet touches the
// flank and for the largest base fillet that fits the tooth space.
#pragma once

namespace gear {

// With holds(low) true and holds(high) false, halves [low, high] until it is no wider than
// `tolerance` or `max_steps` halvings are done, and returns the last point at which `holds` was
// seen true (low itself when no midpoint held). The condition is never evaluated at the two ends:
// the caller vouches for them, so an end where the condition cannot be evaluated (a vanishing
// tangent, say) is safe. A midpoint that is not a number counts as not holding.
template <class Condition>
double last_point_holding(Condition holds, double low, double high, double tolerance,
                          int max_steps) {
    for (int step = 0; step < max_steps && high - low > tolerance; ++step) {
        const double mid = low + (high - low) * 0.5;
        if (!(mid > low && mid < high)) break;  // the bracket is down to adjacent doubles
        if (holds(mid)) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return low;
}

}  // namespace gear
