// Dialog templates as data: the dialog's frame and every control with its id, kind, text,
// position and size in dialog units and its styles, in template order (which is the tab order).
#pragma once

#include <string>
#include <vector>

namespace dialog {

// The id of controls that nobody addresses (labels).
inline constexpr int no_id = -1;

// The ids of the two standard buttons and the results of a modal run.
inline constexpr int id_ok = 1;
inline constexpr int id_cancel = 2;

// A rectangle in dialog units: x and width in quarters of the dialog font's average character
// width, y and height in eighths of its height.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class ControlKind {
    push_button,
    default_push_button,
    edit,
    drop_down_list,  // a list to choose from, no typing
    check_box,       // toggles itself when clicked
    label,           // left-aligned static text that wraps at word boundaries
};

struct ControlTemplate {
    int id = no_id;
    ControlKind kind = ControlKind::label;
    std::string text;
    Rect rect;
    bool tab_stop = false;
    bool disabled = false;
    bool border = false;             // edit fields
    bool auto_hscroll = false;       // edit fields that scroll sideways as the text grows
    bool vertical_scroll = false;    // lists
    std::vector<std::string> items;  // initialisation data of a list, in order (not sorted)
};

// A control with the common fields set; the styles of edit fields and lists are set after.
ControlTemplate make_control(int id, ControlKind kind, std::string text, Rect rect, bool tab_stop);

struct DialogTemplate {
    int id = 0;
    std::string title;
    Rect rect;
    std::string font;
    int font_points = 0;
    bool title_bar = false;
    bool system_menu = false;  // the close box
    bool modal_frame = false;
    std::vector<ControlTemplate> controls;

    // The control with this id, or nullptr.
    const ControlTemplate* find(int control_id) const;
};

}  // namespace dialog
