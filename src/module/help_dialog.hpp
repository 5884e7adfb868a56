// The help dialog: a short explanation of every field of the gear dialog, with one button that
// closes it.
#pragma once

#include "dialog/dialog.hpp"

namespace gear {

inline constexpr int help_dialog_template_id = 144;

// The template: the frame, the Accept button and the fourteen labels.
const dialog::DialogTemplate& help_dialog_template();

class CHelpGearDlg : public dialog::CDialog {
  public:
    explicit CHelpGearDlg(void* parent_window);
    ~CHelpGearDlg() override = default;

  protected:
    // Nothing to exchange: the dialog only shows text.
    void DoDataExchange(dialog::CDataExchange& dx) override;
};

}  // namespace gear
