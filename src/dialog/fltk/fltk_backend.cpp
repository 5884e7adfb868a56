// The FLTK backend: one window per running dialog, built from the dialog's template. The dialog
// model stays the only keeper of state: every input goes to the model, and after it the widgets
// are set from the model again (texts, check states, selections, enabled states, focus).
#include "dialog/fltk/fltk_backend.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Preferences.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace dialog::fltk {

namespace {

// The dialog font: at 9 pixels its average character is about 6 by 12 pixels, close to the base
// units the mapping stands for, so that the labels fit their rectangles.
constexpr Fl_Font dialog_font = FL_HELVETICA;
constexpr Fl_Fontsize dialog_font_size = 9;

// A closed drop-down list is one line high, whatever height its template gives the open list.
constexpr int closed_list_height_units = 12;

// The picture is drawn again once typing has paused this long (seconds): longer than the gap
// between the keys of a steady typist, short enough to follow a number as soon as it is typed.
constexpr double typing_pause = 0.25;

Fl_Color fl_colour(Colour colour) { return fl_rgb_color(colour.red, colour.green, colour.blue); }

// The default button: pressed by Enter, and framed in black as the platform marks it. Its
// label's mnemonic (Alt and the underlined letter) presses it too: Enter is tested beside the
// mnemonic rather than set as the button's shortcut, which would replace it.
class CDefaultButton : public Fl_Button {
  public:
    CDefaultButton(int x, int y, int w, int h, const char* label) : Fl_Button(x, y, w, h, label) {}

    int handle(int event) override {
        if (event == FL_SHORTCUT && active_r() &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
            (Fl::event_state() & (FL_ALT | FL_CTRL | FL_META)) == 0) {
            do_callback();
            return 1;
        }
        return Fl_Button::handle(event);
    }

  protected:
    void draw() override {
        Fl_Button::draw();
        fl_color(FL_BLACK);
        fl_rect(x(), y(), w(), h());
    }
};

// The pane of a dialog's picture: the paths scaled to fit above, the notes wrapped below.
class CPicturePane : public Fl_Widget {
  public:
    CPicturePane(int x, int y, int w, int h, CDialog& dialog)
        : Fl_Widget(x, y, w, h), dialog_(dialog) {
        clear_visible_focus();
    }

    // The picture the dialog holds now; redrawn when it has been drawn again since.
    void Refresh() {
        const CPicture& picture = dialog_.Picture();
        picture_ = &picture;
        if (dialog_.PictureRevision() != shown_revision_) {
            shown_revision_ = dialog_.PictureRevision();
            redraw();
        }
    }

  protected:
    void draw() override {
        fl_push_clip(x(), y(), w(), h());
        fl_rectf(x(), y(), w(), h(), FL_WHITE);
        fl_color(FL_DARK3);
        fl_rect(x(), y(), w(), h());
        if (picture_ == nullptr) {
            fl_pop_clip();
            return;
        }
        const CPicture& picture = *picture_;
        fl_font(dialog_font, dialog_font_size + 2);
        const int line_height = fl_height();
        const int inner_w = w() - 2 * pad;
        std::vector<std::string> lines;
        for (const std::string& note : picture.notes) {
            for (std::string& line : wrap_text(note, inner_w)) lines.push_back(std::move(line));
        }
        const bool has_view =
            picture.view_max.x > picture.view_min.x && picture.view_max.y > picture.view_min.y;
        const int text_h = static_cast<int>(lines.size()) * line_height;
        const int draw_h = h() - 3 * pad - text_h;
        int text_y = y() + pad;
        if (has_view && draw_h > 20) {
            const double view_w = picture.view_max.x - picture.view_min.x;
            const double view_h = picture.view_max.y - picture.view_min.y;
            const double scale = std::min(inner_w / view_w, draw_h / view_h);
            const double mid_x = (picture.view_min.x + picture.view_max.x) / 2.0;
            const double mid_y = (picture.view_min.y + picture.view_max.y) / 2.0;
            const double centre_x = x() + pad + inner_w / 2.0;
            const double centre_y = y() + pad + draw_h / 2.0;
            fl_push_clip(x() + 1, y() + 1, w() - 2, draw_h + 2 * pad - 2);
            for (const PicturePath& path : picture.paths) {
                fl_color(fl_rgb_color(path.colour.red, path.colour.green, path.colour.blue));
                fl_line_style(path.dashed ? FL_DASH : FL_SOLID, path.dashed ? 1 : 2);
                // Points closer together than a pixel add nothing to the line.
                double last_x = 0, last_y = 0;
                bool started = false;
                for (std::size_t i = 0; i < path.points.size(); ++i) {
                    const double px = std::round(centre_x + (path.points[i].x - mid_x) * scale);
                    const double py = std::round(centre_y - (path.points[i].y - mid_y) * scale);
                    const bool last = i + 1 == path.points.size();
                    if (!started) {
                        started = true;
                    } else if (px != last_x || py != last_y || last) {
                        ClippedLine(last_x, last_y, px, py);
                    } else {
                        continue;
                    }
                    last_x = px;
                    last_y = py;
                }
            }
            fl_line_style(0);
            fl_pop_clip();
            text_y = y() + 2 * pad + draw_h;
        }
        fl_color(FL_BLACK);
        fl_font(dialog_font, dialog_font_size + 2);
        for (const std::string& line : lines) {
            fl_draw(line.c_str(), static_cast<int>(line.size()), x() + pad,
                    text_y + line_height - fl_descent());
            text_y += line_height;
        }
        fl_pop_clip();
    }

  private:
    // A line between two points in the window's pixels, cut to the pane and as much again on
    // every side: the window system takes 16-bit coordinates, and a line to a point far off the
    // pane (a circle of a large gear seen close up) would wrap round and cross it.
    void ClippedLine(double x0, double y0, double x1, double y1) const {
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            return;
        const double dx = x1 - x0, dy = y1 - y0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - (x() - w()), (x() + 2.0 * w()) - x0, y0 - (y() - h()),
                             (y() + 2.0 * h()) - y0};
        double t0 = 0.0, t1 = 1.0;
        for (int k = 0; k < 4; ++k) {
            if (p[k] == 0.0) {
                if (q[k] < 0.0) return;
            } else if (p[k] < 0.0) {
                t0 = std::max(t0, q[k] / p[k]);
            } else {
                t1 = std::min(t1, q[k] / p[k]);
            }
        }
        if (t0 > t1) return;
        fl_line(static_cast<int>(std::lround(x0 + t0 * dx)),
                static_cast<int>(std::lround(y0 + t0 * dy)),
                static_cast<int>(std::lround(x0 + t1 * dx)),
                static_cast<int>(std::lround(y0 + t1 * dy)));
    }

    static constexpr int pad = 6;
    CDialog& dialog_;
    const CPicture* picture_ = nullptr;
    int shown_revision_ = -1;
};

}  // namespace

namespace {

// The toolkit reads its options once, from preference files under the system's and the user's
// folders, and the file chooser keeps its favourites in one too; both write their files back
// (the user's under HOME) whatever was read. What decides that is private to the toolkit:
// whether the options were read, the options themselves, and the chooser's preferences. An
// explicit instantiation may name private members, which is how they are reached here, so that
// neither the process's environment nor the user's home need change.
template <unsigned char* OptionsRead, unsigned char (*Options)[Fl::OPTION_LAST],
          Fl_Preferences** ChooserPreferences>
struct ToolkitPreferences {
    friend unsigned char& options_read() { return *OptionsRead; }
    friend unsigned char (&options())[Fl::OPTION_LAST] { return *Options; }
    friend Fl_Preferences*& chooser_preferences() { return *ChooserPreferences; }
};
template struct ToolkitPreferences<&Fl::options_read_, &Fl::options_, &Fl_File_Chooser::prefs_>;
unsigned char& options_read();
unsigned char (&options())[Fl::OPTION_LAST];
Fl_Preferences*& chooser_preferences();

// The options the toolkit knows, the key it keeps each under and its value when no file says.
struct ToolkitOption {
    Fl::Fl_Option option;
    const char* key;
    int initial;
};
constexpr ToolkitOption toolkit_options[] = {
    {Fl::OPTION_ARROW_FOCUS, "ArrowFocus", 0},    {Fl::OPTION_VISIBLE_FOCUS, "VisibleFocus", 1},
    {Fl::OPTION_DND_TEXT, "DNDText", 1},          {Fl::OPTION_SHOW_TOOLTIPS, "ShowTooltips", 1},
    {Fl::OPTION_FNFC_USES_GTK, "FNFCUsesGTK", 1},
};

// Reads the options as the toolkit would, the system's first and the user's over them, without
// writing: the group that holds them is opened by its index, which adds nothing to the file.
void read_toolkit_options() {
    for (const ToolkitOption& known : toolkit_options) options()[known.option] = known.initial;
    for (const Fl_Preferences::Root root : {Fl_Preferences::SYSTEM, Fl_Preferences::USER}) {
        Fl_Preferences file(root, "fltk.org", "fltk");
        for (int index = 0; index < file.groups(); ++index) {
            if (std::strcmp(file.group(index), "options") != 0) continue;
            Fl_Preferences group(file, index);
            for (const ToolkitOption& known : toolkit_options) {
                int value = -1;
                group.get(known.key, value, -1);
                if (value >= 0) options()[known.option] = static_cast<unsigned char>(value);
            }
        }
    }
    options_read() = 1;
}

}  // namespace

void keep_preferences_out_of_home() {
    static bool done = false;
    if (done) return;
    done = true;
    if (options_read() == 0) read_toolkit_options();
    // The chooser's favourites live for the session in a preferences file whose folder cannot
    // be made ("/dev/null" is no folder): nothing is ever written for them.
    if (chooser_preferences() == nullptr) {
        chooser_preferences() = new Fl_Preferences("/dev/null", "fltk.org", "filechooser");
    }
}

namespace {

// The module's own connection, and whether it was lost.
Display* module_display = nullptr;
bool connection_lost = false;
// What handled a lost connection before the toolkit came: the host's, for its own displays.
XIOErrorHandler host_io_error_handler = nullptr;

// Xlib calls this first when a connection breaks; the toolkit's own handler would end the
// process. The module's connection is marked lost; any other is the host's business.
int on_io_error(Display* display) {
    if (display == module_display) {
        connection_lost = true;
        return 0;
    }
    return host_io_error_handler != nullptr ? host_io_error_handler(display) : 0;
}

// Then this, in place of the exit Xlib would make: the connection is dead, and Xlib does no
// more with it; the window loops see the mark and end.
void on_io_error_exit(Display* /*display*/, void* /*data*/) { connection_lost = true; }

}  // namespace

bool display_lost() { return connection_lost; }

bool display_available() {
    keep_preferences_out_of_home();
    if (connection_lost) return false;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return false;
    // The toolkit ends the process when it cannot open the display itself, and in a host that
    // would end the host. So the connection is opened here, where a failure is an answer, and
    // handed to the toolkit, which then opens none of its own; it stays for the module's later
    // runs. A connection lost later must not end the host either (on_io_error).
    if (fl_display != nullptr) return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    host_io_error_handler = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(host_io_error_handler);
    module_display = display;
    fl_open_display(display);
    XSetIOErrorHandler(on_io_error);
    XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
    return true;
}

PixelRect to_pixels(const Rect& rect) {
    return {rect.x * 6 / 4, rect.y * 13 / 8, rect.width * 6 / 4, rect.height * 13 / 8};
}

// ---------------------------------------------------------------------------------------------
class CFltkBackend::CWindow {
  public:
    CWindow(CDialog& dialog, const CWindow* parent);
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    bool Shown() const { return window_->shown() != 0; }
    unsigned long XId() const { return Shown() ? static_cast<unsigned long>(fl_xid(window_)) : 0; }
    int X() const { return window_->x(); }
    int Y() const { return window_->y(); }

  private:
    struct Binding {
        CWindow* window;
        std::size_t index;  // of the control in the dialog's list
        Fl_Widget* widget;
    };

    static void OnWidget(Fl_Widget* widget, void* data);
    static void OnWindow(Fl_Widget* widget, void* data);
    // The picture, drawn again once typing has paused.
    static void OnTypingPaused(void* data);

    // The widget that has FLTK's focus, told to the model.
    void PullFocus();
    // Every widget set from the model; `focus` also moves the focus (and an edit field's
    // selection) to where the model has it. The picture follows at once, or with `typing` once
    // the keys have paused for typing_pause seconds, so that a long text typed or pasted key by
    // key does not draw the gear again at every key.
    void Sync(bool focus, bool typing = false);

    CDialog& dialog_;
    Fl_Double_Window* window_ = nullptr;
    std::vector<Binding> bindings_;
    CPicturePane* pane_ = nullptr;
};

CFltkBackend::CWindow::CWindow(CDialog& dialog, const CWindow* parent) : dialog_(dialog) {
    const DialogTemplate& tmpl = dialog.Template();
    PixelRect frame = to_pixels(tmpl.rect);
    // A picture pane widens the window to its right; the template's controls stay where they are.
    const std::optional<Rect> pane = dialog.PicturePane();
    if (pane) {
        const PixelRect p = to_pixels(*pane);
        // As far beyond the pane as the pane stands off the template's frame, and as far below
        // it as it stands below the top.
        const int gap = std::max(0, p.x - frame.width);
        frame.width = std::max(frame.width, p.x + p.width + gap);
        frame.height = std::max(frame.height, p.y + p.height + p.y);
    }
    window_ = new Fl_Double_Window(frame.width, frame.height, tmpl.title.c_str());
    if (parent != nullptr)
        window_->position(parent->X() + frame.x, parent->Y() + frame.y);
    else
        window_->position(frame.x, frame.y);
    window_->color(fl_colour(dialog.ControlColoursOf(nullptr).brush));
    window_->callback(&CWindow::OnWindow, this);

    bindings_.reserve(dialog.Controls().size());
    for (std::size_t i = 0; i < dialog.Controls().size(); ++i) {
        const CControl& control = dialog.Controls()[i];
        const ControlTemplate& t = control.Template();
        PixelRect r = to_pixels(t.rect);
        Fl_Widget* widget = nullptr;
        switch (t.kind) {
            case ControlKind::push_button:
                widget = new Fl_Button(r.x, r.y, r.width, r.height, t.text.c_str());
                break;
            case ControlKind::default_push_button:
                widget = new CDefaultButton(r.x, r.y, r.width, r.height, t.text.c_str());
                break;
            case ControlKind::edit: {
                auto* input = new Fl_Input(r.x, r.y, r.width, r.height);
                input->textfont(dialog_font);
                input->textsize(dialog_font_size);
                input->when(FL_WHEN_CHANGED);
                widget = input;
                break;
            }
            case ControlKind::drop_down_list: {
                r.height = to_pixels({0, 0, 0, closed_list_height_units}).height;
                auto* choice = new Fl_Choice(r.x, r.y, r.width, r.height);
                choice->textfont(dialog_font);
                choice->textsize(dialog_font_size);
                widget = choice;
                break;
            }
            case ControlKind::check_box:
                widget = new Fl_Check_Button(r.x, r.y, r.width, r.height, t.text.c_str());
                break;
            case ControlKind::label: {
                // FLTK keeps 3 pixels clear on either side of a left-aligned label; the text
                // itself is to start and wrap where the template says.
                r.x -= 3;
                r.width += 6;
                auto* box = new Fl_Box(FL_NO_BOX, r.x, r.y, r.width, r.height, t.text.c_str());
                box->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
                widget = box;
                break;
            }
        }
        widget->labelfont(dialog_font);
        widget->labelsize(dialog_font_size);
        const ControlColours colours = dialog.ControlColoursOf(&control);
        widget->color(fl_colour(colours.brush));
        widget->labelcolor(fl_colour(colours.text));
        if (t.kind == ControlKind::edit) {
            static_cast<Fl_Input*>(widget)->textcolor(fl_colour(colours.text));
        }
        if (t.kind == ControlKind::label) widget->clear_visible_focus();
        bindings_.push_back({this, i, widget});
    }
    for (Binding& binding : bindings_) binding.widget->callback(&CWindow::OnWidget, &binding);
    if (pane) {
        const PixelRect p = to_pixels(*pane);
        pane_ = new CPicturePane(p.x, p.y, p.width, p.height, dialog);
    }
    window_->end();
    window_->set_modal();
    Sync(true);
    window_->show();
    Sync(true);
}

CFltkBackend::CWindow::~CWindow() {
    Fl::remove_timeout(&CWindow::OnTypingPaused, this);
    window_->hide();
    Fl::delete_widget(window_);
    Fl::flush();
}

void CFltkBackend::CWindow::PullFocus() {
    for (const Binding& binding : bindings_) {
        if (binding.widget == Fl::focus()) {
            dialog_.SetFocusTo(dialog_.Controls()[binding.index].Id());
            return;
        }
    }
}

void CFltkBackend::CWindow::OnTypingPaused(void* data) {
    CWindow& self = *static_cast<CWindow*>(data);
    if (self.pane_ != nullptr && self.dialog_.IsOpen()) self.pane_->Refresh();
}

void CFltkBackend::CWindow::Sync(bool focus, bool typing) {
    for (const Binding& binding : bindings_) {
        const CControl& control = dialog_.Controls()[binding.index];
        Fl_Widget* widget = binding.widget;
        if (control.IsEnabled())
            widget->activate();
        else
            widget->deactivate();
        switch (control.Kind()) {
            case ControlKind::edit: {
                auto* input = static_cast<Fl_Input*>(widget);
                if (std::strcmp(input->value(), control.GetText().c_str()) != 0) {
                    input->value(control.GetText().c_str());
                }
                break;
            }
            case ControlKind::drop_down_list: {
                auto* choice = static_cast<Fl_Choice*>(widget);
                if (choice->size() - 1 != static_cast<int>(control.Items().size())) {
                    choice->clear();
                    // Items are plain text: escape what menus read as paths or shortcuts.
                    for (const std::string& item : control.Items()) {
                        std::string escaped;
                        for (char c : item) {
                            if (c == '/' || c == '\\' || c == '&' || c == '_') escaped += '\\';
                            escaped += c;
                        }
                        choice->add(escaped.c_str(), 0, nullptr, nullptr, 0);
                    }
                }
                choice->value(control.GetCurSel());
                break;
            }
            case ControlKind::check_box:
                static_cast<Fl_Check_Button*>(widget)->value(control.GetCheck() == 1 ? 1 : 0);
                break;
            case ControlKind::push_button:
            case ControlKind::default_push_button:
            case ControlKind::label:
                break;
        }
        if (focus && control.Id() != no_id && control.Id() == dialog_.GetFocus()) {
            if (Fl::focus() != widget) widget->take_focus();
            if (control.IsEdit()) {
                static_cast<Fl_Input*>(widget)->position(control.SelectionEnd(),
                                                         control.SelectionStart());
            }
        }
    }
    if (pane_ != nullptr) {
        Fl::remove_timeout(&CWindow::OnTypingPaused, this);
        if (typing) {
            Fl::add_timeout(typing_pause, &CWindow::OnTypingPaused, this);
        } else {
            pane_->Refresh();
        }
    }
    window_->redraw();
}

void CFltkBackend::CWindow::OnWidget(Fl_Widget* /*widget*/, void* data) {
    auto* binding = static_cast<Binding*>(data);
    CWindow& self = *binding->window;
    CDialog& dialog = self.dialog_;
    const CControl& control = dialog.Controls()[binding->index];
    const int id = control.Id();
    self.PullFocus();
    bool move_focus = true;
    bool typing = false;
    switch (control.Kind()) {
        case ControlKind::edit:
            dialog.TypeText(id, static_cast<Fl_Input*>(binding->widget)->value());
            move_focus = false;  // keep the cursor where the user is typing
            typing = true;
            break;
        case ControlKind::drop_down_list:
            dialog.ChooseItem(id, static_cast<Fl_Choice*>(binding->widget)->value());
            break;
        case ControlKind::check_box:
        case ControlKind::push_button:
        case ControlKind::default_push_button:
            dialog.Click(id);
            break;
        case ControlKind::label:
            break;
    }
    if (dialog.IsOpen()) self.Sync(move_focus, typing);
}

void CFltkBackend::CWindow::OnWindow(Fl_Widget* /*widget*/, void* data) {
    CWindow& self = *static_cast<CWindow*>(data);
    self.PullFocus();
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
        self.dialog_.PressEscape();
    } else {
        self.dialog_.CloseBox();
    }
    if (self.dialog_.IsOpen()) self.Sync(true);
}

// ---------------------------------------------------------------------------------------------
CFltkBackend::CFltkBackend() = default;

CFltkBackend::~CFltkBackend() = default;

void CFltkBackend::RunModal(CDialog& dialog) {
    CWindow window(dialog, open_.empty() ? nullptr : open_.back());
    open_.push_back(&window);
    while (dialog.IsOpen() && window.Shown() && !display_lost()) Fl::wait();
    open_.pop_back();
    // A window closed behind the model's back ends the dialog as Cancel.
    if (dialog.IsOpen()) dialog.EndDialog(id_cancel);
    if (display_lost()) throw host::DisplayLost();
}

unsigned long CFltkBackend::TopWindowId() const { return open_.empty() ? 0 : open_.back()->XId(); }

}  // namespace dialog::fltk
