// The mirror and rotation matrices and the writing functions that replicate the half tooth.
#include "gear/tooth/replication.hpp"

#include <cmath>
#include <cstdio>

#include "gear/records.hpp"
#include "geometry/record_io.hpp"

namespace gear {

void make_rotation_matrix(geometry::CMatrix& m, int n) {
    const double a = math.two_pi / n;
    m[0][0] = std::cos(a);
    m[0][1] = -std::sin(a);
    m[1][0] = std::sin(a);
    m[1][1] = std::cos(a);
    m[2][2] = 1.0;
    m[3][3] = 1.0;
}

geometry::CMatrix& make_mirror_matrix(geometry::CMatrix& m) {
    m[0][0] = -1.0;
    m[1][1] = 1.0;
    m[2][2] = 1.0;
    m[3][3] = 1.0;
    return m;
}

namespace {
// Record k of the loop is the entity after k successive turns: no matrix product is formed.
// The copies are gathered in blocks of about a megabyte on their way to the stream; once the
// stream has failed (a full disk) no more of them reach the file, and they stop.
template <typename Entity>
void write_turned_copies(Entity& entity, const geometry::CMatrix& rotation, int count) {
    std::FILE* stream = run_state.dsn_stream;
    geometry::RecordBlock block(stream);
    entity.WriteToFile(stream);
    for (int k = 1; k < count; ++k) {
        if (k % 1024 == 0 && std::ferror(stream)) break;
        entity.Transform(rotation);
        entity.WriteToFile(stream);
    }
}
}  // namespace

void write_arc_copies(geometry::CArc arc, geometry::CMatrix& rotation, int count) {
    write_turned_copies(arc, rotation, count);
}

void write_line_copies(geometry::CLine& line, geometry::CMatrix& rotation, int count) {
    write_turned_copies(line, rotation, count);
}

void write_spline_copies(geometry::CSpline& spline, geometry::CMatrix& rotation, int count) {
    write_turned_copies(spline, rotation, count);
}

void write_arc_pair(geometry::CArc& arc, geometry::CMatrix& rotation, geometry::CMatrix& mirror,
                    int count) {
    geometry::CArc mirrored = arc;
    mirrored.Transform(mirror);
    write_arc_copies(arc, rotation, count);
    write_arc_copies(mirrored, rotation, count);
}

void write_spline_pair(geometry::CSpline& spline, geometry::CMatrix& rotation,
                       geometry::CMatrix& mirror, int count) {
    // The mirror image is taken before the given spline is turned: mirror first, rotation after,
    // so that both halves of every tooth are turned alike.
    geometry::CSpline mirrored;
    mirrored = spline;
    mirrored.Transform(mirror);
    write_spline_copies(spline, rotation, count);
    write_spline_copies(mirrored, rotation, count);
}

}  // namespace gear
