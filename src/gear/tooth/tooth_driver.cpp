// The tooth driver: one tooth's outline from ToothProportions (flank, base fillet, tip fillet,
// top land, root arc), handed with its rotation and mirror to the writing functions.
#include "gear/tooth/tooth_driver.hpp"

#include <cstdio>

#include "gear/part_kind.hpp"
#include "gear/records.hpp"
#include "gear/tooth/base_fillet.hpp"
#include "gear/tooth/flank.hpp"
#include "gear/tooth/generated_fillet.hpp"
#include "gear/tooth/involute.hpp"
#include "gear/tooth/layer_record.hpp"
#include "gear/tooth/rack.hpp"
#include "gear/tooth/replication.hpp"
#include "gear/tooth/ring.hpp"
#include "gear/tooth/root_arc.hpp"
#include "gear/tooth/tip_fillet.hpp"
#include "gear/tooth/tooth_angles.hpp"
#include "gear/tooth/top_land.hpp"
#include "geometry/entities.hpp"

namespace gear {

namespace {

// The outline of an external gear's teeth, or of a ring's tooth spaces.
int generate_teeth() {
    const auto color = static_cast<geometry::byte>(GearParameters.color & 0xFF);
    const auto layer = static_cast<geometry::byte>(GearParameters.layer & 0xFF);
    geometry::CSpline flank(color, layer);
    geometry::CLine top_land(color, layer);
    geometry::CArc root_arc(color, layer);
    geometry::CArc base_fillet(color, layer);
    geometry::CArc tip_fillet(color, layer);
    geometry::CMatrix rotation;
    geometry::CMatrix mirror;

    compute_tooth_angles();
    const int copy_count = GearParameters.whole_gear != 0 ? ToothProportions.tooth_count : 1;

    // The tip fillet is fitted to the flank's last node and the top land taken from the tip
    // fillet, so the order of these stages matters.
    build_flank(flank, base_angle, ToothProportions);
    // A generated root has the cutter's fillet, a spline, in place of the base fillet's arc.
    const bool generated = generated_root_requested();
    geometry::CSpline generated_fillet(color, layer);
    if (generated) {
        make_generated_fillet(generated_fillet, flank, base_angle, ToothProportions);
    } else {
        make_base_fillet(base_fillet, base_angle, flank, ToothProportions);
    }
    make_tip_fillet(tip_fillet, flank, ToothProportions);
    make_top_land(top_land, tip_fillet);
    make_root_arc(root_arc, base_angle, ToothProportions);
    // Always one tooth pitch, also when only one tooth is written.
    make_rotation_matrix(rotation, ToothProportions.tooth_count);
    make_mirror_matrix(mirror);

    write_layer_name_record();
    write_spline_pair(flank, rotation, mirror, copy_count);
    if (generated) {
        write_spline_pair(generated_fillet, rotation, mirror, copy_count);
    } else {
        write_arc_pair(base_fillet, rotation, mirror, copy_count);
    }
    // A radius of 1e-8 or less draws no tip fillet.
    if (math.tolerance < ToothProportions.tip_fillet_radius)
        write_arc_pair(tip_fillet, rotation, mirror, copy_count);
    // The top land is symmetric about the centre line and the root arc spans the tooth space:
    // neither has a mirror image.
    write_line_copies(top_land, rotation, copy_count);
    write_arc_copies(root_arc, rotation, copy_count);

    // A failed write must not pass for a complete design file.
    return std::ferror(run_state.dsn_stream) ? -1 : 0;
}

}  // namespace

int generate_gear() {
    switch (part_kind_of_run()) {
        case PartKind::rack:
            return generate_rack();
        case PartKind::internal: {
            const int status = generate_teeth();
            // A whole ring is closed on the outside by its rim.
            if (GearParameters.whole_gear != 0) write_ring_rim();
            return status == 0 && !std::ferror(run_state.dsn_stream) ? 0 : -1;
        }
        case PartKind::external:
            break;
    }
    return generate_teeth();
}

}  // namespace gear
