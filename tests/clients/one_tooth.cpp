// Makes a design file of one tooth. A data file can switch "the whole gear" on but never off, so
// this runs the module once as the host would, with the setting cleared first, as the dialog
// leaves it when its box is cleared.
//
// Usage: one_tooth DSNPATH DATA.gr DESIGN.dsn
// Exit status 0 when the run reported success and wrote the design file, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gear/module_state.hpp"
#include "gear/records.hpp"
#include "module/run_sequence.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: one_tooth DSNPATH DATA.gr DESIGN.dsn\n");
        return 64;
    }
    ::unsetenv("DISPLAY");  // never the dialog
    gear::reset_module_state_for_testing();
    gear::GearParameters.whole_gear = 0;
    std::string environment = std::string("DSNPath=") + argv[1];
    std::string options = std::string(argv[2]) + " " + argv[3];
    char* entry_argv[2] = {environment.data(), options.data()};
    int window = 0;
    gear::cogmaker_entry(entry_argv, &window);
    std::FILE* made = std::fopen(argv[3], "rb");
    if (made == nullptr) {
        std::fprintf(stderr, "one_tooth: %s was not written\n", argv[3]);
        return 1;
    }
    std::fclose(made);
    return 0;
}
