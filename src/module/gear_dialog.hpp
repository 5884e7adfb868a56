// The gear dialog run modally over the host window: loads its fields from GearParameters and on
// Accept validates them, copies them back and saves the data file.
#pragma once

#include <optional>
#include <string>

#include "dialog/dialog.hpp"
#include "gear/gear_inputs.hpp"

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

// The ids of the gear dialog's buttons; those of its inputs' controls are in gear/gear_inputs.hpp.
namespace ids {
inline constexpr int open = 106;
inline constexpr int save = 107;
inline constexpr int browse = 109;
inline constexpr int help = 108;
inline constexpr int accept = dialog::id_ok;
inline constexpr int cancel = dialog::id_cancel;
}  // namespace ids

// The template: the frame and its 28 specified controls in tab order, the colour list's 16 items
// included, then the 7 controls of the added inputs.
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

    // The dialog's own copy of every gear value: the file names as typed, and the numbers,
    // flags and choices of the table of inputs in records of their own.
    GearParameterRecord values_{};
    AddedInputRecord added_{};
    std::string dsn_file_;
    std::string data_file_;
    dialog::CBrush grey_brush_;  // paints the disabled Data File field like the dialog round it
    int brush_ready_ = 0;
};

}  // namespace gear
