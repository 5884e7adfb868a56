// The gear dialog run modally over the host window: loads its fields from GearParameters and on
// Accept validates them, copies them back and saves the data file.
#pragma once

#include <optional>
#include <string>

#include "dialog/dialog.hpp"

namespace gear {

inline constexpr int dialog_accepted = 1;
inline constexpr int dialog_cancelled = 2;

// Runs the gear dialog with `parent` as its parent window; returns dialog_accepted or
// dialog_cancelled. Without a display to show it on, the user is told so and the run ends as
// if cancelled.
int run_gear_dialog(void* parent);

// Ends the run's windows: when the dialog was shown in a window and accepted, a window says what
// the run wrote, or why nothing was written (unless `show_outcome` is false). Called once at the
// end of every run.
void end_run_windows(bool show_outcome = true);

inline constexpr int gear_dialog_template_id = 143;

// The ids of the gear dialog's controls.
namespace ids {
inline constexpr int open = 106;
inline constexpr int save = 107;
inline constexpr int dsn_file = 103;
inline constexpr int browse = 109;
inline constexpr int num_teeth = 1002;
inline constexpr int diametral_pitch = 1001;
inline constexpr int fillet_radius = 1007;
inline constexpr int base_fillet_radius = 1010;
inline constexpr int backlash = 1009;
inline constexpr int layer = 1005;
inline constexpr int color = 198;
inline constexpr int shaved = 1006;
inline constexpr int whole_gear = 1008;
inline constexpr int help = 108;
inline constexpr int accept = dialog::id_ok;
inline constexpr int data_file = 101;
inline constexpr int cancel = dialog::id_cancel;
inline constexpr int pressure_angle = 199;
}  // namespace ids

// The template: the frame and its 28 controls in tab order, the colour list's 16 items included.
const dialog::DialogTemplate& gear_dialog_template();

// Where the preview of the gear is shown: a pane right of the template's frame (251 units
// wide), in dialog units, so that no control of the template moves for it.
inline constexpr dialog::Rect preview_pane{255, 6, 200, 246};

// The gear dialog. It holds its own copy of every gear value; the fields show those copies, and
// Accept reads them back, checks them and hands them on to GearParameters and the data file.
class CGearDlg : public dialog::CDialog {
  public:
    // Loads the dialog's values from GearParameters; nothing is shown yet.
    explicit CGearDlg(void* parent_window);
    ~CGearDlg() override;

  protected:
    void DoDataExchange(dialog::CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id) override;
    dialog::ControlColours OnCtlColor(dialog::CtlColor kind, int id) override;
    std::optional<dialog::Rect> PicturePane() const override { return preview_pane; }
    // The gear as the fields stand, read quietly; the dialog's own values are left as they were.
    void DrawPicture(dialog::CPicture& picture) override;
    // The preview draws the gear, not its files: typing a file name leaves it as it is.
    bool PictureReads(int id) const override;

  private:
    void LoadFromRecord();
    void OnOpen();
    void OnSave();
    void OnBrowse();
    void OnHelp();

    // In the order the dialog declares them.
    double diametral_pitch_ = 0.0;
    std::string dsn_file_;
    std::string data_file_;
    unsigned layer_ = 0;
    int color_ = 0;  // the index of the selected colour item, -1 for none
    int shaved_ = 0;
    int whole_gear_ = 0;
    unsigned num_teeth_ = 0;
    double fillet_radius_ = 0.0;
    dialog::CBrush grey_brush_;  // paints the disabled Data File field like the dialog round it
    int brush_ready_ = 0;
    double backlash_ = 0.0;
    double base_fillet_radius_ = 0.0;
    double pressure_angle_ = 0.0;
};

}  // namespace gear
