// The configuration step: reads the tooth proportions for the run's gear from gear.cfg into
// ToothProportions and corrects an oversized base fillet radius or backlash.
#pragma once

#include <cstdio>

namespace gear {

struct ConfigVariableTable;

// Returns 0 on success, -1 on failure (after telling the user why). When gear.cfg cannot be
// opened it does not return: the run is aborted (see gear/abort.hpp).
[[nodiscard]] int read_configuration();

// The same step over an open gear.cfg stream (any readable, seekable stream, e.g. one from
// fmemopen), which it leaves open: the lookup, the definitions, the proportions and the checks,
// with the same messages and results.
[[nodiscard]] int read_configuration_from(std::FILE* stream);

// Fills ToothProportions from a table in which P, A, C and B have values, then lowers a base
// fillet radius larger than the clearance or than the tooth space takes, and clears a backlash
// larger than the tooth thickness, each with an "Info" box.
void derive_proportions(const ConfigVariableTable& table);

// The largest base fillet radius, up to the one given, that fits the tooth space of the run's
// gear (ToothProportions and GearParameters), or the one given when it fits. The tooth geometry
// knows it and the module hands it to the configuration step, which knows nothing of the tooth;
// without one (null, as at load and after gear::reset_module_state_for_testing) only the
// clearance limits the base fillet. It stays set from one run to the next.
using BaseFilletFit = double (*)(double radius);
void set_base_fillet_fit(BaseFilletFit fit);

// The base fillet of a gear whose root the rack cutter generates is the radius of the cutter's
// tips, which has limits of its own: the correction returns true when the run's root is
// generated (and has then corrected the radius itself, with its own "Info" box), false when the
// base fillet's rules apply. Null, as at load and after the reset: they always apply.
using CutterTipFit = bool (*)();
void set_cutter_tip_fit(CutterTipFit fit);

}  // namespace gear
