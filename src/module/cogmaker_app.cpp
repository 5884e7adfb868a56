// The module's application object.
#include "module/cogmaker_app.hpp"

namespace gear {

namespace {

// Constructs the application object and runs its initialisation when the module is loaded;
// destroys it when the module is unloaded. The gear dialog refers to it through the_app(), which
// keeps this object file in every link of the module.
struct AppHolder {
    CogmakerApp app;
    AppHolder() { app.InitInstance(); }
};

AppHolder holder;

}  // namespace

CogmakerApp::CogmakerApp() : CWinApp(application_name) {}

// The instance clean-up is the base class's; then the application leaves the dialog kit, which
// forgets its name and colours. (There are no window classes to unregister: the kit's windows
// are made by its backends for each run of a dialog and gone when it ends.)
CogmakerApp::~CogmakerApp() { ExitInstance(); }

bool CogmakerApp::InitInstance() {
    SetDialogBkColor(dialog::light_grey, dialog::black);
    return true;
}

CogmakerApp& the_app() { return holder.app; }

}  // namespace gear
