// Placeholder until the gear dialog is built: delete this file with it.
#include "host/host.hpp"
#include "module/gear_dialog.hpp"

namespace gear {
int run_gear_dialog(void*) {
    host::show_error_box("The gear dialog is not built yet", "Error");
    return dialog_cancelled;
}
}  // namespace gear
