// The one exported function of the plug-in module. Everything else in cogmaker.so is hidden.
#include "module/run_sequence.hpp"

extern "C" __attribute__((visibility("default"))) int CogmakerMain(char** argv, void* host_window) {
    return gear::cogmaker_entry(argv, host_window);
}
