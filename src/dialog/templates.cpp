// Lookup in dialog templates.
#include "dialog/templates.hpp"

#include <utility>

namespace dialog {

// Builds control templates and finds them by id with a linear search in template order, so the
// first of any duplicates wins.
ControlTemplate make_control(int id, ControlKind kind, std::string text, Rect rect, bool tab_stop) {
    ControlTemplate control;
    control.id = id;
    control.kind = kind;
    control.text = std::move(text);
    control.rect = rect;
    control.tab_stop = tab_stop;
    return control;
}

const ControlTemplate* DialogTemplate::find(int control_id) const {
    // Controls without an id share no_id, so it must not match one.
    if (control_id == no_id) return nullptr;
    for (const ControlTemplate& control : controls) {
        if (control.id == control_id) return &control;
    }
    return nullptr;
}

}  // namespace dialog
