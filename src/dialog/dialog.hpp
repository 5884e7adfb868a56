// The dialog model: a dialog built from its template, with the state of every control (text,
// selection, check state, enabled state), focus and tab order, the data exchange between the
// dialog's values and its fields, the colour request, and the modal run with its result. It knows
// no toolkit: a backend shows it (the FLTK backend) or a script drives it (the headless backend),
// both through the user-input operations below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialog/templates.hpp"

namespace dialog {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour light_grey{192, 192, 192};
inline constexpr Colour black{0, 0, 0};
inline constexpr Colour white{255, 255, 255};

// ---------------------------------------------------------------------------------------------
struct DialogColours {
    Colour background;
    Colour text;
};

// The application: its name is the caption of the platform's message boxes, and it sets the
// colours of every dialog. The application constructed last is the one in force; when it is
// destroyed, the one before it is in force again.
class CWinApp {
  public:
    explicit CWinApp(std::string name);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

    const std::string& Name() const { return name_; }
    const std::optional<DialogColours>& Colours() const { return colours_; }

  protected:
    // The background of every dialog and of its labels, and the text colour on it.
    void SetDialogBkColor(Colour background, Colour text) { colours_ = {background, text}; }

  private:
    std::string name_;
    std::optional<DialogColours> colours_;
    CWinApp* previous_;
};

// The registered application, or nullptr.
CWinApp* current_app();

// What the application in force set; until then the system's own dialog face.
DialogColours dialog_colours();

// The platform's message box: an exclamation icon, one OK button and the application's name as
// caption. Returns when the user has closed it. While a dialog reads its fields quietly (for a
// preview), the message is kept for the dialog instead of being shown.
void message_box(const std::string& text);

// ---------------------------------------------------------------------------------------------
// A picture that a dialog shows in a pane beside its controls: paths in the picture's own units
// (x to the right, y up), shown scaled to fit the pane with the region `view` in the middle, and
// lines of text under them.
struct PicturePoint {
    double x = 0.0;
    double y = 0.0;
};

struct PicturePath {
    std::vector<PicturePoint> points;
    Colour colour;
    bool dashed = false;
};

struct CPicture {
    std::vector<PicturePath> paths;
    PicturePoint view_min, view_max;  // the region to show; empty when view_max is not above min
    std::vector<std::string> notes;   // under the picture, or alone when there is nothing to draw
};

// ---------------------------------------------------------------------------------------------
// A solid brush; empty until created.
class CBrush {
  public:
    bool CreateSolidBrush(Colour colour);
    void DeleteObject() { colour_.reset(); }
    bool IsReady() const { return colour_.has_value(); }
    std::optional<Colour> GetColour() const { return colour_; }

  private:
    std::optional<Colour> colour_;
};

// The kinds of colour request, by the kind of control that asks.
enum class CtlColor { dialog, edit, list, button, static_text };

// The answer to a colour request: the brush that paints the control's background, and the text
// colour and text background of its drawing context.
struct ControlColours {
    Colour brush;
    Colour text;
    std::optional<Colour> text_background;  // nothing: the brush's colour
};

// ---------------------------------------------------------------------------------------------
// The state of one control of an open dialog.
class CControl {
  public:
    explicit CControl(const ControlTemplate& control);

    const ControlTemplate& Template() const { return *template_; }
    int Id() const { return template_->id; }
    ControlKind Kind() const { return template_->kind; }
    bool IsEdit() const { return Kind() == ControlKind::edit; }
    bool IsButton() const;

    const std::string& GetText() const { return text_; }
    void SetText(std::string text);

    bool IsEnabled() const { return enabled_; }
    void Enable(bool enabled) { enabled_ = enabled; }

    // Check boxes: 0 clear, 1 checked, 2 indeterminate.
    int GetCheck() const { return check_; }
    void SetCheck(int state) { check_ = state; }

    // Lists: the items and the index of the selected one, -1 for none.
    const std::vector<std::string>& Items() const { return items_; }
    void ResetContent();
    void AddString(std::string item) { items_.push_back(std::move(item)); }
    int GetCurSel() const { return selection_; }
    // Selects an item; an index outside the list selects nothing. Returns the new selection.
    int SetCurSel(int index);

    // Edit fields: the selected range of the text [start, end).
    int SelectionStart() const { return sel_start_; }
    int SelectionEnd() const { return sel_end_; }
    void SetSel(int start, int end);  // end -1: to the end of the text

  private:
    const ControlTemplate* template_;
    std::string text_;
    bool enabled_ = true;
    int check_ = 0;
    int selection_ = -1;
    std::vector<std::string> items_;
    int sel_start_ = 0;
    int sel_end_ = 0;
};

class CDialog;

// The exchange context: the direction, the dialog, and the field prepared last, which gets the
// focus (with its whole text selected, being an edit field) when the exchange fails. Once failed,
// every later exchange and check of the same pass does nothing, so a pass stops at the first
// failure.
class CDataExchange {
  public:
    // A quiet exchange (reading back for a preview) moves no focus when it fails.
    CDataExchange(CDialog& dialog, bool save_and_validate, bool quiet = false)
        : dialog_(&dialog), save_and_validate_(save_and_validate), quiet_(quiet) {}

    // true: read the fields back and validate them; false: load the fields.
    bool SaveAndValidate() const { return save_and_validate_; }
    CDialog& Dialog() const { return *dialog_; }

    CControl& PrepareCtrl(int id);
    CControl& PrepareEditCtrl(int id);
    int PreparedId() const { return prepared_id_; }

    // Fails the exchange: focuses the field prepared last and selects its whole text.
    void Fail();
    bool Failed() const { return failed_; }

  private:
    CDialog* dialog_;
    bool save_and_validate_;
    bool quiet_;
    int prepared_id_ = no_id;
    bool failed_ = false;
};

// What runs a dialog modally: shows it, feeds it the user's input, and returns once it has
// ended. It runs nested dialogs (a dialog opened by a handler) the same way.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual void RunModal(CDialog& dialog) = 0;
};

// ---------------------------------------------------------------------------------------------
class CDialog {
  public:
    // `parent_window` is the window of a host or of another dialog; it is only passed on.
    CDialog(const DialogTemplate& dialog_template, void* parent_window);
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Builds the controls, initialises the dialog, runs it on the backend and returns the result
    // given to EndDialog (id_ok, id_cancel, ...). A backend that stops without an ending counts
    // as Cancel.
    int DoModal(Backend& backend);

    const DialogTemplate& Template() const { return *template_; }
    void* ParentWindow() const { return parent_window_; }
    bool IsOpen() const { return open_ && !ended_; }
    // The backend of the modal run in progress, for dialogs opened by a handler; nullptr before.
    Backend* ActiveBackend() const { return backend_; }

    // The controls of the open dialog, in template order.
    std::vector<CControl>& Controls() { return controls_; }
    const std::vector<CControl>& Controls() const { return controls_; }
    CControl* GetDlgItem(int id);
    const CControl* GetDlgItem(int id) const;
    CControl& Item(int id);  // the control must exist
    const CControl& Item(int id) const;

    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;

    // The id of the control that has the focus, no_id for none.
    int GetFocus() const { return focus_; }
    // Focuses a control; an edit field gets its whole text selected.
    void GotoDlgCtrl(int id);
    // Moves the focus to the next (or previous) enabled tab stop in template order.
    void NextDlgCtrl(bool previous = false);

    void EndDialog(int result);

    // Runs the exchange in one direction; false when reading back failed.
    bool UpdateData(bool save_and_validate = true);

    // The colours of a control (of the dialog itself for nullptr), as the dialog answers them.
    ControlColours ControlColoursOf(const CControl* control);

    // The pane beside the template's controls where the dialog shows its picture, in dialog
    // units of the dialog's client area; nothing for a dialog without one. The pane lies outside
    // the template's frame, so no control moves for it.
    virtual std::optional<Rect> PicturePane() const { return std::nullopt; }
    // The picture as the fields stand now. It is drawn again only when a field it is drawn from
    // has changed (text, check state, selection) since it was last drawn, and counts its
    // drawings.
    const CPicture& Picture();
    // Whether the picture is drawn from the control of this id; by default from every one.
    virtual bool PictureReads(int /*id*/) const { return true; }
    int PictureRevision() const { return picture_revision_; }

    // Reads the fields back as Accept would, but quietly: no message box and no focus change.
    // Returns false with the message the field's rule would have shown and the field's id.
    bool ReadFieldsQuietly(std::string& message, int& failed_id);

    // User input, as a backend delivers it. Each returns false when the dialog refuses the input
    // (a disabled control, a control of the wrong kind, a closed dialog), and then changes nothing.
    bool TypeText(int id, const std::string& text);  // focuses the field and replaces its text
    bool Click(int id);  // a push button, or a check box (which toggles itself)
    bool ChooseItem(int id, int index);
    bool SetFocusTo(int id);  // a click into a control or a tab stop reached
    bool PressEnter();        // the default button
    bool PressEscape();       // Cancel
    bool CloseBox();          // Cancel
    bool PressTab(bool shift = false);

  protected:
    virtual void DoDataExchange(CDataExchange& /*dx*/) {}
    // Fills the lists from the template's initialisation data and loads every field. Returning
    // true gives the focus to the first tab stop.
    virtual bool OnInitDialog();
    virtual void OnOK();      // reads back and validates, then ends with id_ok
    virtual void OnCancel();  // ends with id_cancel
    // A button was clicked; returns true when the dialog handled it. The default handles the
    // standard ids id_ok and id_cancel.
    virtual bool OnCommand(int id);
    virtual ControlColours OnCtlColor(CtlColor kind, int id);
    // What the platform answers to a colour request.
    ControlColours DefaultCtlColor(CtlColor kind) const;
    // Draws the picture of the pane from the fields as they stand.
    virtual void DrawPicture(CPicture& /*picture*/) {}

  private:
    void CreateControls();
    bool Accepts(int id, bool (*kind_ok)(const CControl&)) const;

    const DialogTemplate* template_;
    void* parent_window_;
    std::vector<CControl> controls_;
    Backend* backend_ = nullptr;
    bool open_ = false;
    bool ended_ = false;
    int result_ = id_cancel;
    int focus_ = no_id;
    CPicture picture_;
    std::string picture_fields_;  // the fields' state the picture was drawn from
    int picture_revision_ = 0;
};

}  // namespace dialog
