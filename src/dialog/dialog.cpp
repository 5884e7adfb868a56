// The dialog model: controls built from the template, focus and tab order, the data exchange
// passes, the colour request, user input and the modal run.
#include "dialog/dialog.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "base/assert.hpp"
#include "host/host.hpp"

namespace dialog {

namespace {

// Runs a modal dialog on an in-memory copy of its template's controls. DoModal builds the copy,
// lets OnInitDialog fill it and hands the dialog to a backend; TypeText, Click, PressEnter and the
// other input methods then act on the controls, and refuse once the dialog has ended. Buttons lead
// through OnCommand to OnOK or OnCancel, and EndDialog records the result that DoModal returns.
// Fields are read and filled by DoDataExchange passes. Two pointers shared by all dialogs, the
// registered application and quiet_message, decide the colours, the caption and where messages go.
CWinApp* registered_app = nullptr;

// Where message_box puts its message while a dialog reads its fields quietly.
std::string* quiet_message = nullptr;

// The system's dialog face, which dialogs have until the application sets its own colours.
constexpr DialogColours system_colours{{240, 240, 240}, black};

// A label never takes the focus by Tab, even when its template marks it as a tab stop.
bool is_tab_stop(const CControl& control) {
    return control.Template().tab_stop && control.IsEnabled() &&
           control.Kind() != ControlKind::label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
CWinApp::CWinApp(std::string name) : name_(std::move(name)), previous_(registered_app) {
    // The newest object takes over; previous_ keeps the one it displaced, for the destructor to
    // put back.
    registered_app = this;
}

// Objects must be destroyed in the reverse order of their making: a later one still holds a
// pointer to this one in previous_.
CWinApp::~CWinApp() {
    if (registered_app == this) registered_app = previous_;
}

CWinApp* current_app() { return registered_app; }

DialogColours dialog_colours() {
    if (registered_app != nullptr && registered_app->Colours()) return *registered_app->Colours();
    return system_colours;
}

void message_box(const std::string& text) {
    if (quiet_message != nullptr) {
        // Only the first message of a quiet pass is kept; later ones are dropped, and no box is
        // shown.
        if (quiet_message->empty()) *quiet_message = text;
        return;
    }
    const std::string caption = registered_app != nullptr ? registered_app->Name() : std::string();
    host::show_platform_box(text.c_str(), caption.c_str());
}

bool CBrush::CreateSolidBrush(Colour colour) {
    colour_ = colour;
    return true;
}

// ---------------------------------------------------------------------------------------------
CControl::CControl(const ControlTemplate& control)
    : template_(&control), text_(control.text), enabled_(!control.disabled) {}

bool CControl::IsButton() const {
    return Kind() == ControlKind::push_button || Kind() == ControlKind::default_push_button;
}

void CControl::SetText(std::string text) {
    text_ = std::move(text);
    // An empty selection after the last character; the old positions could lie beyond the end of a
    // shorter text.
    sel_start_ = sel_end_ = static_cast<int>(text_.size());
}

void CControl::ResetContent() {
    items_.clear();
    selection_ = -1;
}

int CControl::SetCurSel(int index) {
    // An index outside the list clears the selection: with three items, 0 to 2 are taken and 3
    // gives -1.
    selection_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
    return selection_;
}

void CControl::SetSel(int start, int end) {
    const int size = static_cast<int>(text_.size());
    // The end is settled first because it bounds the start, which keeps 0 <= start <= end <= size.
    // With five characters, (0, -1) selects 0 to 5 and (7, 3) becomes 3 to 3.
    if (end < 0 || end > size) end = size;
    start = std::clamp(start, 0, end);
    sel_start_ = start;
    sel_end_ = end;
}

// ---------------------------------------------------------------------------------------------
CControl& CDataExchange::PrepareCtrl(int id) {
    // Remembered so that Fail knows which control to focus and a quiet read can tell which one was
    // being handled.
    prepared_id_ = id;
    return dialog_->Item(id);
}

CControl& CDataExchange::PrepareEditCtrl(int id) { return PrepareCtrl(id); }

void CDataExchange::Fail() {
    // Only the first failure of a pass moves the focus, so a later one cannot draw it away; a
    // quiet pass leaves it where it is.
    if (!failed_ && !quiet_ && prepared_id_ != no_id) dialog_->GotoDlgCtrl(prepared_id_);
    failed_ = true;
}

// ---------------------------------------------------------------------------------------------
CDialog::CDialog(const DialogTemplate& dialog_template, void* parent_window)
    : template_(&dialog_template), parent_window_(parent_window) {}

void CDialog::CreateControls() {
    // Pointers and references from GetDlgItem or Item end here, since each run starts with new
    // controls. Each control points into the template, which must therefore outlive the dialog.
    controls_.clear();
    controls_.reserve(template_->controls.size());
    for (const ControlTemplate& control : template_->controls) controls_.emplace_back(control);
    focus_ = no_id;
}

int CDialog::DoModal(Backend& backend) {
    CreateControls();
    Backend* outer = backend_;
    backend_ = &backend;
    open_ = true;
    ended_ = false;
    // Stands until EndDialog sets another result.
    result_ = id_cancel;
    // When OnInitDialog returns false, the focus stays as it left it.
    if (OnInitDialog()) {
        const auto first = std::find_if(controls_.begin(), controls_.end(), is_tab_stop);
        if (first != controls_.end()) GotoDlgCtrl(first->Id());
    }
    // OnInitDialog may already have called EndDialog; the backend is then never run and that
    // result is returned.
    if (!ended_) backend.RunModal(*this);
    open_ = false;
    backend_ = outer;
    return ended_ ? result_ : id_cancel;
}

CControl* CDialog::GetDlgItem(int id) {
    if (id == no_id) return nullptr;
    for (CControl& control : controls_) {
        if (control.Id() == id) return &control;
    }
    return nullptr;
}

const CControl* CDialog::GetDlgItem(int id) const {
    return const_cast<CDialog*>(this)->GetDlgItem(id);
}

CControl& CDialog::Item(int id) {
    CControl* control = GetDlgItem(id);
    // The id must belong to the template and CreateControls must have run, as the pointer is
    // dereferenced next.
    COGMAKER_ASSERT(control != nullptr, "a dialog addresses only the controls of its template");
    return *control;
}

const CControl& CDialog::Item(int id) const { return const_cast<CDialog*>(this)->Item(id); }

void CDialog::SetDlgItemText(int id, const std::string& text) { Item(id).SetText(text); }

std::string CDialog::GetDlgItemText(int id) const { return Item(id).GetText(); }

void CDialog::GotoDlgCtrl(int id) {
    CControl* control = GetDlgItem(id);
    if (control == nullptr) return;
    focus_ = id;
    // Selects the whole text of an edit field; the end of -1 stands for the text's end.
    if (control->IsEdit()) control->SetSel(0, -1);
}

void CDialog::NextDlgCtrl(bool previous) {
    const int count = static_cast<int>(controls_.size());
    if (count == 0) return;
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (controls_[static_cast<std::size_t>(i)].Id() == focus_) at = i;
    }
    // Going up to count steps comes back to the starting control last, so a lone tab stop gets the
    // focus again.
    for (int step = 1; step <= count; ++step) {
        int i = previous ? at - step : at + step;
        // The remainder of a negative number is negative in C++, hence the added count: with five
        // controls, one step back from 0 gives -1, then 4, and one step on from 4 gives 0.
        i = ((i % count) + count) % count;
        const CControl& control = controls_[static_cast<std::size_t>(i)];
        if (is_tab_stop(control)) {
            GotoDlgCtrl(control.Id());
            return;
        }
    }
}

// Only notes the result: DoModal goes on when the backend's RunModal returns, and input is refused
// from here on.
void CDialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
}

// True reads the fields into the dialog's data and checks them, false fills the fields from the
// data. The result is false once the exchange has called Fail.
bool CDialog::UpdateData(bool save_and_validate) {
    CDataExchange dx(*this, save_and_validate);
    DoDataExchange(dx);
    return !dx.Failed();
}

const CPicture& CDialog::Picture() {
    // Everything the user can change that the picture is drawn from, in one text: when it
    // differs, the fields have changed.
    std::string fields;
    for (const CControl& control : controls_) {
        if (!PictureReads(control.Id())) continue;
        fields += control.GetText();
        // The zero characters keep neighbouring values apart: without them, texts "1" and "23"
        // would look the same as "12" and "3".
        fields += '\0';
        fields += std::to_string(control.GetCheck()) + ' ' + std::to_string(control.GetCurSel());
        fields += '\0';
    }
    // Revision 0 means nothing has been drawn yet. The test is needed because a dialog whose
    // picture reads no control has an empty text, equal to the initial one.
    if (picture_revision_ == 0 || fields != picture_fields_) {
        // Drawing starts from an empty picture, so nothing of the last one remains.
        picture_ = CPicture{};
        DrawPicture(picture_);
        picture_fields_ = std::move(fields);
        ++picture_revision_;
    }
    return picture_;
}

bool CDialog::ReadFieldsQuietly(std::string& message, int& failed_id) {
    message.clear();
    failed_id = no_id;
    struct Quiet {
        // Initialised before the constructor's body replaces the pointer, so a quiet read inside
        // another gives the outer one its target back, on an exception too.
        std::string* outer = quiet_message;
        explicit Quiet(std::string& to) { quiet_message = &to; }
        ~Quiet() { quiet_message = outer; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;
    } quiet(message);
    // The same saving pass as UpdateData(true), except that Fail leaves the focus alone.
    CDataExchange dx(*this, true, true);
    DoDataExchange(dx);
    if (!dx.Failed()) return true;
    // This is the control prepared last, so it names the failing one only if DoDataExchange
    // prepares no other after a failure.
    failed_id = dx.PreparedId();
    return false;
}

// A null control asks for the colours of the dialog itself.
ControlColours CDialog::ControlColoursOf(const CControl* control) {
    CtlColor kind = CtlColor::dialog;
    int id = no_id;
    if (control != nullptr) {
        id = control->Id();
        switch (control->Kind()) {
            case ControlKind::edit:
                kind = CtlColor::edit;
                break;
            case ControlKind::drop_down_list:
                kind = CtlColor::list;
                break;
            case ControlKind::push_button:
            case ControlKind::default_push_button:
                kind = CtlColor::button;
                break;
            case ControlKind::check_box:
            case ControlKind::label:
                kind = CtlColor::static_text;
                break;
        }
    }
    return OnCtlColor(kind, id);
}

bool CDialog::OnInitDialog() {
    // Lists are filled before UpdateData, because SetCurSel turns an index into a still empty list
    // into -1.
    for (CControl& control : controls_) {
        if (control.Kind() != ControlKind::drop_down_list) continue;
        control.ResetContent();
        for (const std::string& item : control.Template().items) control.AddString(item);
    }
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    // A failed check leaves the dialog open for the user to correct the field.
    if (!UpdateData(true)) return;
    EndDialog(id_ok);
}

void CDialog::OnCancel() { EndDialog(id_cancel); }

bool CDialog::OnCommand(int id) {
    if (id == id_ok) {
        OnOK();
        return true;
    }
    if (id == id_cancel) {
        OnCancel();
        return true;
    }
    return false;
}

ControlColours CDialog::OnCtlColor(CtlColor kind, int /*id*/) { return DefaultCtlColor(kind); }

ControlColours CDialog::DefaultCtlColor(CtlColor kind) const {
    // The application's colours paint the dialog and the text that stands on it; fields and
    // lists keep the window colours.
    switch (kind) {
        case CtlColor::edit:
        case CtlColor::list:
            return {white, black, std::nullopt};
        case CtlColor::dialog:
        case CtlColor::button:
        case CtlColor::static_text:
            break;
    }
    const DialogColours colours = dialog_colours();
    return {colours.background, colours.text, std::nullopt};
}

// ---------------------------------------------------------------------------------------------
bool CDialog::Accepts(int id, bool (*kind_ok)(const CControl&)) const {
    // The tests run in this order so that kind_ok is only called with a control that exists and is
    // enabled.
    if (!open_ || ended_) return false;
    const CControl* control = GetDlgItem(id);
    return control != nullptr && control->IsEnabled() && kind_ok(*control);
}

bool CDialog::TypeText(int id, const std::string& text) {
    if (!Accepts(id, [](const CControl& c) { return c.IsEdit(); })) return false;
    focus_ = id;
    Item(id).SetText(text);
    return true;
}

bool CDialog::Click(int id) {
    if (!Accepts(id, [](const CControl& c) {
            return c.IsButton() || c.Kind() == ControlKind::check_box;
        })) {
        return false;
    }
    CControl& control = Item(id);
    // Set before OnCommand, whose handler may move the focus, as a failed check on OK does.
    if (control.Template().tab_stop) focus_ = id;
    if (control.Kind() == ControlKind::check_box) {
        control.SetCheck(control.GetCheck() == 1 ? 0 : 1);
        return true;
    }
    // The answer is not passed on: true from Click means that the button took the click, not that
    // a command was handled.
    OnCommand(id);
    return true;
}

bool CDialog::ChooseItem(int id, int index) {
    if (!Accepts(id, [](const CControl& c) { return c.Kind() == ControlKind::drop_down_list; })) {
        return false;
    }
    CControl& control = Item(id);
    // Refused here, since SetCurSel would clear the present selection for such an index.
    if (index < 0 || index >= static_cast<int>(control.Items().size())) return false;
    focus_ = id;
    control.SetCurSel(index);
    return true;
}

bool CDialog::SetFocusTo(int id) {
    if (!Accepts(id, [](const CControl& c) { return c.Kind() != ControlKind::label; }))
        return false;
    // Unlike GotoDlgCtrl, this leaves an edit field's selection as it was.
    focus_ = id;
    return true;
}

bool CDialog::PressEnter() {
    if (!open_ || ended_) return false;
    // Enter presses the default button, whatever control has the focus.
    for (const CControl& control : controls_) {
        if (control.Kind() == ControlKind::default_push_button) {
            // A disabled default button swallows Enter; OK is sent below only when the template
            // has no default button.
            if (!control.IsEnabled()) return false;
            OnCommand(control.Id());
            return true;
        }
    }
    OnCommand(id_ok);
    return true;
}

bool CDialog::PressEscape() {
    if (!open_ || ended_) return false;
    // Sent whether or not the template has a Cancel button, or has it enabled.
    OnCommand(id_cancel);
    return true;
}

bool CDialog::CloseBox() {
    if (!open_ || ended_ || !template_->system_menu) return false;
    OnCommand(id_cancel);
    return true;
}

bool CDialog::PressTab(bool shift) {
    if (!open_ || ended_) return false;
    // The key counts as taken even when no control can receive the focus.
    NextDlgCtrl(shift);
    return true;
}

}  // namespace dialog
