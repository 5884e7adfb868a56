// The gear dialog: its template, the exchange rules of its fields, Open, Save, Browse, Help,
// Accept and Cancel, the colour of the Data File field, and its modal run over the host window.
#include "module/gear_dialog.hpp"

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dialog/exchange.hpp"
#include "gear/data_file.hpp"
#include "gear/gear_inputs.hpp"
#include "gear/parameter_checks.hpp"
#include "gear/records.hpp"
#include "host/host.hpp"
#include "module/cogmaker_app.hpp"
#include "module/field_exchange.hpp"
#include "module/gear_preview.hpp"
#include "module/help_dialog.hpp"
#include "module/run_outcome.hpp"
#include "module/run_sequence.hpp"

#ifdef COGMAKER_HAVE_FLTK
#include "dialog/fltk/fltk_backend.hpp"
#endif

namespace gear {

namespace {

using dialog::ControlKind;
using dialog::ControlTemplate;

constexpr const char* path_key = "DSNPath";

// File-prompt filters: a description and a pattern, ended by an empty text (the literal's own
// terminator).
constexpr char gear_data_filter[] = "Gear Data files\0*.gr\0";
constexpr char dsn_filter[] = "DSN files\0*.dsn\0";
constexpr int prompt_open = 1;
constexpr int prompt_save = 2;

ControlTemplate button(int id, const char* text, dialog::Rect rect) {
    return dialog::make_control(id, ControlKind::push_button, text, rect, true);
}

// An edit field with a border that scrolls sideways as its text grows.
ControlTemplate edit(int id, dialog::Rect rect) {
    ControlTemplate field = dialog::make_control(id, ControlKind::edit, "", rect, true);
    field.border = true;
    field.auto_hscroll = true;
    return field;
}

ControlTemplate check_box(int id, const char* text, dialog::Rect rect) {
    return dialog::make_control(id, ControlKind::check_box, text, rect, true);
}

ControlTemplate label(const char* text, dialog::Rect rect) {
    return dialog::make_control(dialog::no_id, ControlKind::label, text, rect, false);
}

// The label a user reads beside a field.
std::string field_label(int id) {
    const GearInput* input = gear_input_of_control(id);
    return input != nullptr && input->control != InputControl::check_box &&
                   input->control != InputControl::text_field
               ? std::string(input->dialog_label)
               : std::string();
}

// One input's control, loaded from the dialog's copy of the values or read back into it, under
// the rule of its kind of control; a field with a range is checked right after it is read.
void exchange_input(dialog::CDataExchange& dx, const GearInput& input, GearParameterRecord& values,
                    AddedInputRecord& added, std::string& dsn_file, std::string& data_file) {
    const int id = input.control_id;
    double value = input_value(input, values, added);
    switch (input.control) {
        case InputControl::none:
            return;
        case InputControl::text_field:
            dialog::exchange_text(dx, id, id == ids::dsn_file ? dsn_file : data_file);
            return;
        case InputControl::platform_real:
            dialog::exchange_real(dx, id, value);
            break;
        case InputControl::module_real:
            exchange_real_field(dx, id, value, input.digits);
            if (has_range(input)) validate_real_range(dx, value, input.minimum, input.maximum);
            break;
        case InputControl::unsigned_field: {
            auto number = static_cast<unsigned>(static_cast<std::int32_t>(value));
            dialog::exchange_unsigned(dx, id, number);
            if (has_range(input)) {
                dialog::validate_unsigned_range(dx, number, static_cast<unsigned>(input.minimum),
                                                static_cast<unsigned>(input.maximum));
            }
            value = static_cast<std::int32_t>(number);
            break;
        }
        case InputControl::colour_list:
        case InputControl::choice_list: {
            int index = static_cast<int>(value);
            dialog::exchange_list_index(dx, id, index);
            // A choice with none chosen is the first choice.
            if (input.control == InputControl::choice_list && index < 0) index = 0;
            value = index;
            break;
        }
        case InputControl::check_box: {
            int check = static_cast<int>(value);
            dialog::exchange_check(dx, id, check);
            value = check;
            break;
        }
    }
    set_input_value(input, values, added, value);
}

dialog::Rect rect_of(const InputPlace& place) {
    return {place.x, place.y, place.width, place.height};
}

// The controls of the added inputs, after the specified ones, in the order of the table of
// inputs and where the table places them: a label and its field or list, or a check box.
void add_input_controls(std::vector<ControlTemplate>& controls) {
    for (const GearInput& input : gear_inputs()) {
        if (!input.added || input.control_place.width == 0) continue;
        if (input.label_place.width != 0)
            controls.push_back(label(input.dialog_label, rect_of(input.label_place)));
        const dialog::Rect rect = rect_of(input.control_place);
        switch (input.control) {
            case InputControl::check_box:
                controls.push_back(check_box(input.control_id, input.dialog_label, rect));
                break;
            case InputControl::choice_list:
            case InputControl::colour_list: {
                ControlTemplate list = dialog::make_control(
                    input.control_id, ControlKind::drop_down_list, "", rect, true);
                for (const InputChoice& choice : input.choices)
                    list.items.emplace_back(choice.dialog_item);
                controls.push_back(std::move(list));
                break;
            }
            default:
                controls.push_back(edit(input.control_id, rect));
                break;
        }
    }
}

}  // namespace

const dialog::DialogTemplate& gear_dialog_template() {
    static const dialog::DialogTemplate gear_dialog = [] {
        ControlTemplate data_file = edit(ids::data_file, {36, 12, 170, 15});
        data_file.disabled = true;
        ControlTemplate colour_list = dialog::make_control(ids::color, ControlKind::drop_down_list,
                                                           "", {59, 204, 65, 65}, true);
        colour_list.vertical_scroll = true;
        colour_list.items = {
            "0 - Black",     "1 - Dark Blue",   "2 - Dark Green",  "3 - Dark Cyan",
            "4 - Dark Red",  "5 - Dark Purple", "6 - Dark Yellow", "7 - Light Grey",
            "8 - Dark Grey", "9 - Blue",        "10 - Green",      "11 - Cyan",
            "12 - Red",      "13 - Purple",     "14 - Yellow",     "15 - White"};
        ControlTemplate accept = button(ids::accept, "&Accept", {172, 238, 35, 15});
        accept.kind = ControlKind::default_push_button;
        dialog::DialogTemplate dialog{
            .id = gear_dialog_template_id,
            .title = "Construct a Gear dsn file",
            .rect = {25, 25, 251, 258},
            .font = "MS Sans Serif",
            .font_points = 8,
            .title_bar = true,
            .system_menu = true,
            .modal_frame = true,
            .controls = {
                button(ids::open, "Open", {212, 8, 35, 12}),
                button(ids::save, "Save", {212, 20, 35, 12}),
                edit(ids::dsn_file, {36, 40, 170, 15}),
                button(ids::browse, "Browse...", {212, 40, 35, 15}),
                edit(ids::num_teeth, {60, 64, 65, 12}),
                edit(ids::diametral_pitch, {60, 84, 65, 12}),
                edit(ids::fillet_radius, {60, 104, 65, 12}),
                edit(ids::base_fillet_radius, {60, 124, 65, 12}),
                edit(ids::backlash, {60, 164, 65, 12}),
                edit(ids::layer, {59, 185, 65, 12}),
                colour_list,
                check_box(ids::shaved, "Shaved Teeth", {59, 225, 60, 10}),
                check_box(ids::whole_gear, "Make the whole gear", {59, 241, 88, 10}),
                button(ids::help, "&Help", {212, 220, 35, 15}),
                accept,
                data_file,
                button(ids::cancel, "&Cancel", {212, 238, 35, 15}),
                label("Data File", {4, 16, 30, 10}),
                label("Color", {4, 204, 20, 7}),
                label("Layer", {4, 185, 30, 10}),
                label("Diametral Pitch", {4, 88, 50, 10}),
                label("No. of Teeth", {4, 68, 50, 7}),
                label("Fillet radius", {4, 104, 40, 10}),
                label("Pressure angle", {4, 144, 51, 11}),
                label("DSN File", {4, 44, 30, 9}),
                label("Base fillet radius", {4, 124, 56, 10}),
                label("Backlash", {4, 164, 40, 10}),
                edit(ids::pressure_angle, {60, 142, 65, 12}),
            }};
        add_input_controls(dialog.controls);
        return dialog;
    }();
    return gear_dialog;
}

CGearDlg::CGearDlg(void* parent_window) : CDialog(gear_dialog_template(), parent_window) {
    LoadFromRecord();
}

CGearDlg::~CGearDlg() { grey_brush_.DeleteObject(); }

void CGearDlg::LoadFromRecord() {
    values_ = GearParameters;
    added_ = AddedInputs;
    dsn_file_ = GearParameters.dsn_file;
    data_file_ = GearParameters.data_file;
}

void CGearDlg::DoDataExchange(dialog::CDataExchange& dx) {
    for (const GearInput& input : gear_inputs())
        exchange_input(dx, input, values_, added_, dsn_file_, data_file_);
}

bool CGearDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    brush_ready_ = grey_brush_.CreateSolidBrush(dialog::light_grey) ? 1 : 0;
    return true;  // the focus goes to the first tab stop, Open
}

bool CGearDlg::OnCommand(int id) {
    switch (id) {
        case ids::help:
            OnHelp();
            return true;
        case ids::browse:
            OnBrowse();
            return true;
        case ids::save:
            OnSave();
            return true;
        case ids::open:
            OnOpen();
            return true;
        default:
            return CDialog::OnCommand(id);
    }
}

void CGearDlg::OnOpen() {
    char name[file_name_size] = {};
    if (host::prompt_file_name(path_key, gear_data_filter, name, file_name_size, prompt_open, 0,
                               this) != 0) {
        return;
    }
    data_file_ = name;
    SetDlgItemText(ids::data_file, data_file_);
    copy_file_name(GearParameters.data_file, name);
    if (read_gear_data_file() != 0) return;
    // What the file does not name shows the record's values, not what was typed before.
    LoadFromRecord();
    UpdateData(false);
}

void CGearDlg::OnSave() {
    char name[file_name_size] = {};
    if (host::prompt_file_name(path_key, gear_data_filter, name, file_name_size, prompt_save, 0,
                               this) != 0) {
        return;
    }
    // The file is written at Accept, under the name the field shows then.
    SetDlgItemText(ids::data_file, name);
}

void CGearDlg::OnBrowse() {
    char name[file_name_size] = {};
    if (host::prompt_file_name(path_key, dsn_filter, name, file_name_size, prompt_save, 0, this) !=
        0) {
        return;
    }
    dsn_file_ = name;
    SetDlgItemText(ids::dsn_file, dsn_file_);
}

void CGearDlg::OnHelp() {
    CHelpGearDlg help(this);
    if (dialog::Backend* backend = ActiveBackend()) help.DoModal(*backend);
}

void CGearDlg::OnOK() {
    if (!UpdateData(true)) return;
    if (!host::file_name_given(dsn_file_) && !host::file_name_given(data_file_)) {
        host::show_error_box("No file name specified", "Error");
        return;
    }
    if (host::set_output_file(data_file_, path_key, dsn_file_, "dsn") != 0) return;
    if (refuse_design_file_over_data_file(data_file_, dsn_file_) != 0) return;

    // A refused pitch leaves the record with every value but those set after the check.
    copy_gear_inputs(values_, added_, GearParameters, AddedInputs, true);
    // A pitch equal to the tolerance passes.
    if (GearParameters.diametral_pitch < math.tolerance) {
        host::show_error_box(pitch_refusal_text(GearParameters.diametral_pitch).c_str(), "Error");
        return;
    }
    copy_gear_inputs(values_, added_, GearParameters, AddedInputs);

    write_gear_data_file(GearParameters, AddedInputs, data_file_.c_str(), dsn_file_.c_str());
    copy_file_name(GearParameters.dsn_file, dsn_file_.c_str());
    copy_file_name(GearParameters.data_file, data_file_.c_str());
    host::enable_host_window();
    CDialog::OnOK();  // reads back and checks every field once more, then ends with 1
}

void CGearDlg::DrawPicture(dialog::CPicture& picture) {
    // The quiet read writes the dialog's values as Accept's would; they are put back after, so
    // that only Accept and Open change what the dialog holds.
    const GearParameterRecord kept_values = values_;
    const AddedInputRecord kept_added = added_;
    const std::string dsn = dsn_file_, data = data_file_;

    std::string message;
    int failed_id = dialog::no_id;
    const bool read = ReadFieldsQuietly(message, failed_id);
    GearParameterRecord values = GearParameters;
    AddedInputRecord added = AddedInputs;
    copy_gear_inputs(values_, added_, values, added);

    values_ = kept_values;
    added_ = kept_added;
    dsn_file_ = dsn;
    data_file_ = data;

    if (!read) {
        // The field's own message, after the field's label.
        const std::string field = field_label(failed_id);
        picture.notes.push_back(field.empty() ? message : field + ": " + message);
        return;
    }
    draw_gear_preview(values, added, picture);
}

bool CGearDlg::PictureReads(int id) const { return id != ids::dsn_file && id != ids::data_file; }

void CGearDlg::OnCancel() {
    host::enable_host_window();
    EndDialog(dialog::id_cancel);
}

dialog::ControlColours CGearDlg::OnCtlColor(dialog::CtlColor kind, int id) {
    dialog::ControlColours colours = DefaultCtlColor(kind);
    if (kind == dialog::CtlColor::edit && id == ids::data_file) {
        colours.text_background = dialog::light_grey;
        if (brush_ready_ != 0) colours.brush = *grey_brush_.GetColour();
    }
    return colours;
}

namespace {

#ifdef COGMAKER_HAVE_FLTK
// The windows of a run whose dialog was shown in a real window: from the dialog's opening the
// host's boxes and file prompts are real windows too, and after Accept the rest of the run is
// watched so that its outcome can be shown in a window at the end. Members go in reverse order,
// so the front ends in use before come back in order.
struct WindowSession {
    explicit WindowSession(host::FrontEnd& previous) : windows(previous), windows_in_use(windows) {}

    dialog::fltk::CFltkFrontEnd windows;
    host::ScopedFrontEnd windows_in_use;
    std::optional<CRunOutcome> outcome;
    std::optional<host::ScopedFrontEnd> outcome_in_use;
};

std::unique_ptr<WindowSession> window_session;
#endif

}  // namespace

int run_gear_dialog([[maybe_unused]] void* parent) {
    the_app();
#ifdef COGMAKER_HAVE_FLTK
    if (dialog::fltk::display_available()) {
        end_run_windows(false);  // what an earlier run may have left
        window_session = std::make_unique<WindowSession>(host::front_end());
        int result = dialog_cancelled;
        {
            dialog::fltk::CFltkBackend backend;
            CGearDlg dlg(parent);
            result = dlg.DoModal(backend) == dialog::id_ok ? dialog_accepted : dialog_cancelled;
        }
        if (result == dialog_cancelled) {
            window_session.reset();
        } else {
            window_session->outcome.emplace(window_session->windows);
            window_session->outcome_in_use.emplace(*window_session->outcome);
        }
        return result;
    }
#endif
    host::show_error_box(
        "The gear dialog needs a graphical display, and none is available (DISPLAY is not set or "
        "cannot be opened). Name a gear data file in the option text to generate a gear without "
        "the dialog, for example: gear1.gr gear1.dsn",
        "Error");
    return dialog_cancelled;
}

void end_run_windows([[maybe_unused]] bool show_outcome) {
#ifdef COGMAKER_HAVE_FLTK
    if (window_session == nullptr) return;
    if (show_outcome && window_session->outcome) window_session->outcome->Show();
    window_session.reset();
#endif
}

}  // namespace gear
