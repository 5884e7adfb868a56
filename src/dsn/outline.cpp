// Joining curve records into an outline. End points are matched through a hash of grid cells at
// least as wide as the join tolerance, so each end is compared only with the ends in its own and
// the eight neighbouring cells; frame and units are those of the file, the gear centre at the
// origin.
#include "dsn/outline.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace dsn {

namespace {

// Pairing loose ends nearest first compares every pair; beyond this many loose ends the drawing
// is not an outline at all and they are listed unpaired.
constexpr std::size_t max_paired_ends = 2000;

struct UnionFind {
    std::vector<std::size_t> parent;
    explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    std::size_t find(std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b) { parent[find(a)] = find(b); }
};

struct CellKey {
    std::int64_t x, y;
    bool operator==(const CellKey&) const = default;
};
struct CellHash {
    std::size_t operator()(const CellKey& k) const {
        return std::hash<std::int64_t>()(k.x) * 1000003u ^ std::hash<std::int64_t>()(k.y);
    }
};

// The direction in which a curve leaves a junction through the given end.
Point leaving_direction(const CurveEnds& e, bool at_end) {
    return at_end ? -1.0 * e.end_direction : e.start_direction;
}

double turn_between(const Point& leave_a, const Point& leave_b) {
    // Running smoothly through the junction, the curve arrives along -leave_a and goes on along
    // leave_b, so the turn is the angle between -leave_a and leave_b.
    Point arrive = -1.0 * leave_a;
    return std::atan2(length(cross(arrive, leave_b)), dot(arrive, leave_b));
}

// Upward crossings of the middle radius band along a run of points; with hysteresis so that
// wobbles near the band do not count twice.
int count_rises(const std::vector<Point>& points, double low, double high, bool cyclic) {
    if (points.empty()) return 0;
    std::size_t n = points.size();
    std::size_t start = 0;
    if (cyclic) {
        // Start below the band, so a tooth that straddles the start is counted once.
        while (start < n && length(points[start]) >= low) ++start;
        if (start == n) return 0;
    }
    bool up = length(points[start]) > high;
    int rises = up ? 1 : 0;
    for (std::size_t i = 1; i < n + (cyclic ? 1 : 0); ++i) {
        double r = length(points[(start + i) % n]);
        if (!up && r > high) {
            up = true;
            ++rises;
        } else if (up && r < low) {
            up = false;
        }
    }
    return rises;
}

// Walks the records into chains through the given meeting places (each with the record ends
// that meet there): open chains from a free end first, then from the branch points, then the
// loops that are left. A chain is closed when it returns to where it began and every place on
// it joins exactly two ends.
std::vector<Chain> walk_chains(const std::vector<std::vector<EndRef>>& place_ends,
                               const std::vector<std::size_t>& start_place,
                               const std::vector<std::size_t>& end_place) {
    std::vector<Chain> chains;
    std::vector<bool> walked(start_place.size(), false);
    std::vector<std::size_t> cursor(place_ends.size(), 0);
    auto walk = [&](std::size_t place, bool open) {
        Chain chain;
        std::size_t at = place;
        bool simple = place_ends[place].size() == 2;
        while (true) {
            // Ends before a place's cursor have all been walked: each end is passed over once.
            const std::vector<EndRef>& ends = place_ends[at];
            while (cursor[at] < ends.size() && walked[ends[cursor[at]].record]) ++cursor[at];
            if (cursor[at] == ends.size()) break;
            const EndRef* next = &ends[cursor[at]];
            walked[next->record] = true;
            // Leaving through its end means running the record backwards.
            chain.pieces.push_back(ChainPiece{next->record, next->at_end});
            at = next->at_end ? start_place[next->record] : end_place[next->record];
            simple = simple && place_ends[at].size() == 2;
        }
        chain.closed = !open && at == place && simple;
        if (!chain.pieces.empty()) chains.push_back(std::move(chain));
    };
    for (std::size_t j = 0; j < place_ends.size(); ++j) {
        if (place_ends[j].size() == 1) walk(j, true);
    }
    for (std::size_t j = 0; j < place_ends.size(); ++j) {
        if (place_ends[j].size() > 2) walk(j, true);
    }
    for (std::size_t j = 0; j < place_ends.size(); ++j) walk(j, false);
    return chains;
}

}  // namespace

bool Outline::closed() const {
    return curve_count > degenerate.size() && gaps.empty() && loose_ends.empty() &&
           branches.empty();
}

std::optional<std::size_t> Outline::junction_of(std::size_t record, bool at_end) const {
    const std::vector<std::size_t>& side = at_end ? end_junction : start_junction;
    if (record >= side.size() || side[record] == npos) return std::nullopt;
    return side[record];
}

Outline analyse_outline(const Drawing& d) {
    Outline o;
    const std::size_t record_count = d.records.size();
    o.start_junction.assign(record_count, Outline::npos);
    o.end_junction.assign(record_count, Outline::npos);

    std::vector<std::optional<CurveEnds>> ends(record_count);
    double extent = 0;
    o.smallest_radius = INFINITY;
    for (std::size_t i = 0; i < record_count; ++i) {
        ends[i] = curve_ends(d.records[i]);
        if (!ends[i]) continue;
        ++o.curve_count;
        RadiusRange range = radius_range(d.records[i]);
        o.smallest_radius = std::min(o.smallest_radius, range.smallest);
        o.largest_radius = std::max(o.largest_radius, range.largest);
        for (const Point& p : {ends[i]->start, ends[i]->end}) {
            extent = std::max({extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        }
    }
    if (o.curve_count == 0) {
        o.smallest_radius = 0;
        return o;
    }
    o.join_tolerance = 1e-9 * std::max(o.largest_radius, extent);

    // Records whose ends meet and that have no extent of their own (a fillet of radius 0, a
    // line of length 0) are no piece of the outline: the pieces either side meet directly.
    std::vector<bool> in_chains(record_count, false);
    for (std::size_t i = 0; i < record_count; ++i) {
        if (!ends[i]) continue;
        bool ends_meet = distance(ends[i]->start, ends[i]->end) <= o.join_tolerance;
        if (ends_meet) {
            double reach = 0;
            for (const Point& p : sample_curve(d.records[i], std::max(o.join_tolerance, 1e-300))) {
                reach = std::max(reach, distance(p, ends[i]->start));
            }
            if (reach <= o.join_tolerance) {
                o.degenerate.push_back(i);
                continue;
            }
        }
        in_chains[i] = true;
    }

    // End points: 2 i is the start of record i, 2 i + 1 its end.
    auto end_point = [&](std::size_t e) { return e % 2 ? ends[e / 2]->end : ends[e / 2]->start; };
    UnionFind groups(2 * record_count);
    // Cells at least as wide as the tolerance; never so fine that a cell index overflows.
    double cell = std::max({o.join_tolerance, extent * std::ldexp(1.0, -40), 1e-300});
    std::unordered_map<CellKey, std::vector<std::size_t>, CellHash> grid;
    auto key_of = [&](const Point& p) {
        return CellKey{static_cast<std::int64_t>(std::floor(p.x / cell)),
                       static_cast<std::int64_t>(std::floor(p.y / cell))};
    };
    for (std::size_t i = 0; i < record_count; ++i) {
        if (!in_chains[i]) continue;
        for (std::size_t e : {2 * i, 2 * i + 1}) {
            Point p = end_point(e);
            CellKey k = key_of(p);
            // An end at the very point of one already in the grid joins it and stands for it
            // from then on, so that many ends at one point cost no more than one.
            bool stands_for_itself = true;
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    auto found = grid.find(CellKey{k.x + dx, k.y + dy});
                    if (found == grid.end()) continue;
                    for (std::size_t other : found->second) {
                        Point q = end_point(other);
                        if (distance(p, q) <= o.join_tolerance) groups.join(e, other);
                        if (q.x == p.x && q.y == p.y && q.z == p.z) stands_for_itself = false;
                    }
                }
            }
            if (stands_for_itself) grid[k].push_back(e);
        }
    }

    // Junctions in the order their first end appears.
    std::unordered_map<std::size_t, std::size_t> junction_of_group;
    for (std::size_t i = 0; i < record_count; ++i) {
        if (!in_chains[i]) continue;
        for (std::size_t e : {2 * i, 2 * i + 1}) {
            std::size_t g = groups.find(e);
            auto [it, fresh] = junction_of_group.try_emplace(g, o.junctions.size());
            if (fresh) o.junctions.push_back(Junction{end_point(e), {}});
            o.junctions[it->second].ends.push_back(EndRef{i, e % 2 == 1});
            (e % 2 ? o.end_junction : o.start_junction)[i] = it->second;
        }
    }

    std::vector<std::size_t> loose;
    for (std::size_t j = 0; j < o.junctions.size(); ++j) {
        const Junction& junction = o.junctions[j];
        if (junction.ends.size() == 1) loose.push_back(j);
        if (junction.ends.size() > 2) o.branches.push_back(j);
        if (junction.ends.size() == 2) {
            const EndRef& a = junction.ends[0];
            const EndRef& b = junction.ends[1];
            double turn = turn_between(leaving_direction(*ends[a.record], a.at_end),
                                       leaving_direction(*ends[b.record], b.at_end));
            if (!(turn <= corner_tolerance)) {
                o.corners.push_back(Corner{a, b, junction.point, turn});
            }
        }
    }

    // Pair loose ends nearest first; each pair is one gap in the outline.
    if (loose.size() <= max_paired_ends) {
        struct Candidate {
            double distance;
            std::size_t a, b;
        };
        std::vector<Candidate> candidates;
        for (std::size_t i = 0; i < loose.size(); ++i) {
            for (std::size_t k = i + 1; k < loose.size(); ++k) {
                candidates.push_back(
                    {distance(o.junctions[loose[i]].point, o.junctions[loose[k]].point), i, k});
            }
        }
        std::stable_sort(
            candidates.begin(), candidates.end(),
            [](const Candidate& x, const Candidate& y) { return x.distance < y.distance; });
        std::vector<bool> used(loose.size(), false);
        for (const Candidate& c : candidates) {
            if (used[c.a] || used[c.b]) continue;
            used[c.a] = used[c.b] = true;
            const Junction& ja = o.junctions[loose[c.a]];
            const Junction& jb = o.junctions[loose[c.b]];
            o.gaps.push_back(Gap{ja.ends[0], jb.ends[0], ja.point, jb.point, c.distance});
        }
        for (std::size_t i = 0; i < loose.size(); ++i) {
            if (!used[i]) o.loose_ends.push_back(o.junctions[loose[i]].ends[0]);
        }
        std::stable_sort(o.gaps.begin(), o.gaps.end(), [](const Gap& x, const Gap& y) {
            return std::min(x.a.record, x.b.record) < std::min(y.a.record, y.b.record);
        });
    } else {
        for (std::size_t j : loose) o.loose_ends.push_back(o.junctions[j].ends[0]);
    }

    std::vector<std::vector<EndRef>> junction_ends;
    for (const Junction& junction : o.junctions) junction_ends.push_back(junction.ends);
    o.chains = walk_chains(junction_ends, o.start_junction, o.end_junction);

    // Teeth: each rise of the outline from the root band to the tip band is one tooth. Counted
    // along the chains with every gap bridged, so that a gap does not split a tooth in two.
    double span = o.largest_radius - o.smallest_radius;
    if (span > 1e-6 * o.largest_radius) {
        UnionFind bridged(o.junctions.size());
        for (const Gap& g : o.gaps) {
            bridged.join(*o.junction_of(g.a.record, g.a.at_end),
                         *o.junction_of(g.b.record, g.b.at_end));
        }
        std::vector<std::vector<EndRef>> bridged_ends(o.junctions.size());
        std::vector<std::size_t> start = o.start_junction, end = o.end_junction;
        for (std::size_t j = 0; j < o.junctions.size(); ++j) {
            std::vector<EndRef>& to = bridged_ends[bridged.find(j)];
            to.insert(to.end(), o.junctions[j].ends.begin(), o.junctions[j].ends.end());
        }
        for (std::size_t& j : start) j = j == Outline::npos ? j : bridged.find(j);
        for (std::size_t& j : end) j = j == Outline::npos ? j : bridged.find(j);

        double low = o.smallest_radius + 0.25 * span, high = o.smallest_radius + 0.75 * span;
        for (const Chain& chain : walk_chains(bridged_ends, start, end)) {
            std::vector<Point> points;
            for (const ChainPiece& p : chain.pieces) {
                std::vector<Point> piece = sample_curve(d.records[p.record], 1e-3 * span);
                if (p.reversed) std::reverse(piece.begin(), piece.end());
                points.insert(points.end(), piece.begin(), piece.end());
            }
            o.tooth_count += count_rises(points, low, high, chain.closed);
        }
    }
    return o;
}

}  // namespace dsn
