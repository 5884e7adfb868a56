// The help dialog's template and class. The long runs of blanks inside some labels push the
// words after them onto the label's next line, since the labels wrap at word boundaries.
#include "module/help_dialog.hpp"

namespace gear {

namespace {

using dialog::ControlKind;

// Every label shares dialog::no_id, so none can be addressed by id; the texts are fixed here and
// DoDataExchange touches no control.
dialog::ControlTemplate label(dialog::Rect rect, const char* text) {
    return dialog::make_control(dialog::no_id, ControlKind::label, text, rect, false);
}

}  // namespace

// The template is built on the first call and kept in a function-local static, so each call
// returns a reference to the same constant object, which lasts until the program ends.
const dialog::DialogTemplate& help_dialog_template() {
    // Designated initializers must follow the order in which DialogTemplate declares its members,
    // or this stops compiling. A control's place comes from its rectangle, not its position in the
    // list: the DSN File label at y 59 stands before the Data File label at y 38. The lowest label
    // ends at 228 + 20 = 248, five units above the button's top at 253.
    static const dialog::DialogTemplate help = {
        .id = help_dialog_template_id,
        .title = "Help on Cogmaker",
        .rect = {50, 50, 234, 273},
        .font = "MS Sans Serif",
        .font_points = 8,
        .title_bar = true,
        .system_menu = true,
        .modal_frame = true,
        .controls =
            {
                dialog::make_control(dialog::id_ok, ControlKind::default_push_button, "&Accept",
                                     {195, 253, 35, 15}, true),
                label({22, 12, 178, 8}, "Generate KELDRA Design file with given gear data."),
                label({5, 25, 30, 8}, "Fields:"),
                label({5, 59, 105, 8}, "DSN File: Output dsnfile. "),
                label({5, 38, 230, 16},
                      "Data File: Read and save gear data in this file. Default extension is \n    "
                      "            *.gr in the DSNPATH."),
                label({5, 85, 184, 8}, "Diametral Pitch: Number of teeth per unit diameter."),
                label({5, 72, 192, 8}, "No. of Teeth: Number of teeth on the gear."),
                label({5, 119, 228, 8},
                      "Base Fillet radius: Radius of the fillet at the base of the tooth."),
                label({5, 160, 228, 16},
                      "Backlash: Amount by which a tooth space exceeds the tooth                   "
                      "          thickness at pitch diameter."),
                label({5, 98, 228, 16},
                      "Fillet radius: Radius of the fillet between the top and the flank of the    "
                      "                 tooth. It must be less than half the Top Width."),
                label({5, 183, 225, 10},
                      "Layer: The layer number for the drawing in the dsn file."),
                label({5, 198, 225, 10}, "Color: The color for the drawing in the dsn file."),
                label({5, 213, 145, 10}, "Shaved teeth: For a closer tolerance gear."),
                label({5, 228, 225, 20},
                      "Make whole gear: The dsn file will have the entire gear profile             "
                      "                         instead of just one tooth."),
                label({5, 135, 225, 15},
                      "Pressure Angle: Direction of the resultant force between the mating         "
                      "                  teeth."),
            },
    };
    return help;
}

// The static template outlives the dialog, whether CDialog keeps a reference or a copy. OnOK is
// not overridden, so the Accept button, whose id is dialog::id_ok, is left to CDialog's handling.
CHelpGearDlg::CHelpGearDlg(void* parent_window) : CDialog(help_dialog_template(), parent_window) {}

// A field added to the template would need its transfer written here.
void CHelpGearDlg::DoDataExchange(dialog::CDataExchange& /*dx*/) {}

}  // namespace gear
