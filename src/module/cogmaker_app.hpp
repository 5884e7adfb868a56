// The module's application object: it lives from the loading of the module to its unloading,
// names the module in the captions of the dialogs' message boxes, and gives every dialog of the
// module its light grey background with black text.
#pragma once

#include "dialog/dialog.hpp"

namespace gear {

inline constexpr const char* application_name = "cogmaker.dll";

class CogmakerApp : public dialog::CWinApp {
  public:
    CogmakerApp();
    ~CogmakerApp() override;

    // Sets the dialog colours: light grey (192, 192, 192) with black text.
    bool InitInstance() override;
};

// The one application object, constructed and initialised when the module is loaded.
CogmakerApp& the_app();

}  // namespace gear
