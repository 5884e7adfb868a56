// The preview of the gear dialog: the tooth or the whole gear that a run would write for the
// values the fields hold, drawn from the design-file records that the run's own stages write.
#pragma once

#include "dialog/dialog.hpp"
#include "gear/records.hpp"

namespace gear {

// Draws the gear that a run would make from `values` and `added` (the gear values as Accept would
// copy them into GearParameters and AddedInputs) into `picture`: the outline as the tooth driver
// writes it, the pitch, base and root circles, and one line of figures (outside and root diameter,
// tooth thickness on the pitch circle). When the values cannot make a gear, the picture holds only
// the message the run would give. Notes of the run (a corrected base fillet radius or backlash,
// mates that cut into a radial foot) follow the figures. A whole gear of more than 1000 teeth is
// drawn as one tooth, and a note says so.
//
// The run's stages (run_pipeline) work on the module's records. They run here within a snapshot
// of the module's state (gear::ModuleSnapshot), with their messages kept from the user, and every
// record and subsystem's state is put back as it was before this returns: GearParameters,
// AddedInputs, ToothProportions, the run state, the tooth state and the scanner's cursor are
// never changed by a preview.
void draw_gear_preview(const GearParameterRecord& values, const AddedInputRecord& added,
                       dialog::CPicture& picture);

}  // namespace gear
