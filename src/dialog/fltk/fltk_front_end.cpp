// The host's front end while a dialog runs in a real window: boxes in message windows of our
// own that wrap their text to the screen, and file prompts in the toolkit's own file chooser
// with its preferences kept out of the user's home folder; everything else goes on to the front
// end that was in use.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/fl_draw.H>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dialog/fltk/fltk_backend.hpp"
#include "host/host.hpp"

namespace dialog::fltk {

namespace {

constexpr Fl_Font box_font = FL_HELVETICA;
constexpr Fl_Fontsize box_font_size = 14;
constexpr int margin = 12;
constexpr int icon_size = 40;
constexpr int button_width = 80;
constexpr int button_height = 26;

// The text of a box never takes more than this share of the screen's width, so that the box
// and its button always fit on the screen beside whatever it stands over.
constexpr double box_width_share = 0.6;
// A text taller than this share of the screen's height scrolls inside the box.
constexpr double box_height_share = 0.7;

// The bytes of the UTF-8 character that starts at `at`.
std::size_t character_length(const std::string& text, std::size_t at) {
    const int length = fl_utf8len1(text[at]);
    return length > 0 ? std::min<std::size_t>(std::size_t(length), text.size() - at) : 1;
}

// Texts longer than this are measured piece by piece: the window system measures in 16-bit
// pixels, and the width of a text some 4000 pixels long or more wraps round to a small or
// negative number.
constexpr std::size_t measured_piece = 256;

double text_width(const std::string& text) {
    if (text.size() <= measured_piece) return fl_width(text.c_str(), int(text.size()));
    double width = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && end - at < measured_piece) end += character_length(text, end);
        width += fl_width(text.c_str() + at, int(end - at));
        at = end;
    }
    return width;
}

// Breaks one paragraph (no newline in it) into lines no wider than `width` pixels in the current
// font: at blanks where it can, and inside a word that alone is wider than a line (a long file
// name), so that nothing runs past the box.
void wrap_paragraph(const std::string& paragraph, double width, std::vector<std::string>& lines) {
    std::string line;
    std::size_t at = 0;
    while (at <= paragraph.size()) {
        std::size_t end = paragraph.find(' ', at);
        if (end == std::string::npos) end = paragraph.size();
        std::string word = paragraph.substr(at, end - at);
        at = end + 1;
        std::string joined = line;
        if (!joined.empty()) joined += ' ';
        joined += word;
        if (text_width(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // The word alone: cut it where the line is full.
        while (text_width(word) > width) {
            std::size_t cut = 0;
            while (cut < word.size()) {
                const std::size_t next = cut + character_length(word, cut);
                if (text_width(word.substr(0, next)) > width && cut > 0) break;
                cut = next;
            }
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        line = word;
    }
    lines.push_back(line);
}

}  // namespace

std::vector<std::string> wrap_text(const std::string& text, double width) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(at, end - at);
        std::replace(paragraph.begin(), paragraph.end(), '\t', ' ');
        wrap_paragraph(paragraph, width, lines);
        at = end + 1;
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

namespace {

// Text drawn as it stands, line by line: no character is read as a symbol or a shortcut.
class CTextLines : public Fl_Widget {
  public:
    CTextLines(int x, int y, int w, int h, std::vector<std::string> lines)
        : Fl_Widget(x, y, w, h), lines_(std::move(lines)) {}

  protected:
    void draw() override {
        fl_font(box_font, box_font_size);
        fl_color(FL_BLACK);
        int line_y = y() + fl_height() - fl_descent();
        for (const std::string& line : lines_) {
            fl_draw(line.c_str(), int(line.size()), x(), line_y);
            line_y += fl_height();
        }
    }

  private:
    std::vector<std::string> lines_;
};

// The answer of a box: which button closed it, -1 for Esc or the close box.
struct Answer {
    Fl_Window* window = nullptr;
    int chosen = -1;
};

struct ButtonAnswer {
    Answer* answer;
    int index;
};

void on_button(Fl_Widget* /*widget*/, void* data) {
    auto* button = static_cast<ButtonAnswer*>(data);
    button->answer->chosen = button->index;
    button->answer->window->hide();
}

void on_close(Fl_Widget* /*widget*/, void* data) { static_cast<Answer*>(data)->window->hide(); }

}  // namespace

int show_message_window(host::BoxKind kind, const std::string& caption, const std::string& text,
                        const std::vector<std::string>& buttons) {
    if (display_lost()) return -1;
    fl_open_display();
    int screen_x = 0, screen_y = 0, screen_w = 0, screen_h = 0;
    Fl::screen_work_area(screen_x, screen_y, screen_w, screen_h);

    fl_font(box_font, box_font_size);
    const int max_text_width =
        std::max(120, int(screen_w * box_width_share) - icon_size - 3 * margin);
    const std::vector<std::string> lines = wrap_text(text, max_text_width);
    int text_w = 0;
    for (const std::string& line : lines) text_w = std::max(text_w, int(text_width(line)) + 2);
    const int text_h = int(lines.size()) * fl_height();
    const int max_text_height = int(screen_h * box_height_share);
    const bool scrolls = text_h > max_text_height;
    const int shown_text_h = scrolls ? max_text_height : std::max(text_h, icon_size);
    const int scrollbar = scrolls ? Fl::scrollbar_size() : 0;

    const int button_count = std::max<int>(1, int(buttons.size()));
    const int buttons_w = button_count * button_width + (button_count - 1) * margin;
    const int w = std::max(icon_size + 3 * margin + text_w + scrollbar, buttons_w + 2 * margin);
    const int h = margin + shown_text_h + margin + button_height + margin;
    Fl_Double_Window window(w, h, caption.c_str());
    window.color(FL_BACKGROUND_COLOR);

    // The icon: an exclamation mark for errors and refusals, an "i" for information.
    auto* icon =
        new Fl_Box(margin, margin, icon_size, icon_size, kind == host::BoxKind::info ? "i" : "!");
    icon->box(FL_THIN_UP_BOX);
    icon->labelfont(FL_TIMES_BOLD);
    icon->labelsize(34);
    icon->color(FL_WHITE);
    icon->labelcolor(kind == host::BoxKind::info ? FL_BLUE : FL_RED);

    const int text_x = 2 * margin + icon_size;
    if (scrolls) {
        auto* scroll = new Fl_Scroll(text_x, margin, text_w + scrollbar, shown_text_h);
        scroll->type(Fl_Scroll::VERTICAL);
        new CTextLines(text_x, margin, text_w, text_h, lines);
        scroll->end();
    } else {
        new CTextLines(text_x, margin, text_w, text_h, lines);
    }
    // The buttons, right-aligned; the first is the default, which Enter presses.
    Answer answer{&window, -1};
    std::vector<ButtonAnswer> answers(std::size_t(button_count), ButtonAnswer{&answer, 0});
    Fl_Button* first = nullptr;
    int button_x = w - margin - buttons_w;
    for (int i = 0; i < button_count; ++i) {
        const char* label = buttons.empty() ? "OK" : buttons[std::size_t(i)].c_str();
        const int button_y = h - margin - button_height;
        Fl_Button* button =
            i == 0 ? new Fl_Return_Button(button_x, button_y, button_width, button_height, label)
                   : new Fl_Button(button_x, button_y, button_width, button_height, label);
        answers[std::size_t(i)].index = i;
        button->callback(&on_button, &answers[std::size_t(i)]);
        if (first == nullptr) first = button;
        button_x += button_width + margin;
    }
    window.callback(&on_close, &answer);  // Esc and the close box
    window.end();
    window.set_modal();
    // Over the middle of the screen, and never past its edges.
    window.position(screen_x + std::max(0, (screen_w - w) / 2),
                    screen_y + std::max(0, (screen_h - h) / 3));
    window.show();
    first->take_focus();
    while (window.shown() && !display_lost()) Fl::wait();
    return answer.chosen;
}

void CFltkFrontEnd::box(host::BoxKind kind, const std::string& caption, const std::string& text) {
    // Once the display is gone, boxes go where they went before the windows came.
    if (display_lost()) {
        previous_.box(kind, caption, text);
        return;
    }
    show_message_window(kind, caption, text, {"OK"});
    if (display_lost()) throw host::DisplayLost();
}

std::optional<std::string> CFltkFrontEnd::prompt_file(const host::FilePrompt& prompt) {
    if (display_lost()) return previous_.prompt_file(prompt);
    // The chooser's patterns: "Description (*.gr)", one after the other, tab-separated.
    std::string filter;
    for (std::size_t i = 0; i + 1 < prompt.filter.size(); i += 2) {
        if (!filter.empty()) filter += "\t";
        filter += prompt.filter[i] + " (" + prompt.filter[i + 1] + ")";
    }
    // Names are offered from the first directory of DSNPath, and one chosen there is given
    // without it, as the user would type it.
    const std::string& path = host::dsn_path();
    std::string directory(path, 0, path.find(':'));
    if (directory.empty()) directory.assign(1, '.');

    // The chooser keeps its favourites in preferences that are never written; made for each
    // prompt, its Home entry names the home folder as the environment says it now.
    keep_preferences_out_of_home();
    const auto chooser = std::make_unique<Fl_File_Chooser>(directory.c_str(), filter.c_str(),
                                                           Fl_File_Chooser::SINGLE, "");
    chooser->preview(0);
    chooser->type(prompt.mode == 1 ? Fl_File_Chooser::SINGLE : Fl_File_Chooser::CREATE);
    chooser->label(prompt.mode == 1 ? "Open" : "Save As");
    chooser->filter(filter.c_str());
    // An empty name takes the chooser to its list of file systems: the folder is set after it.
    if (prompt.initial_name.empty()) {
        chooser->value("");
        chooser->directory(directory.c_str());
    } else {
        chooser->directory(directory.c_str());
        chooser->value(prompt.initial_name.c_str());
    }
    chooser->show();
    while (chooser->shown() && !display_lost()) Fl::wait();
    if (display_lost()) throw host::DisplayLost();
    if (chooser->value() == nullptr || *chooser->value() == '\0') return std::nullopt;
    std::string name = chooser->value();
    if (prompt.mode != 1 && ::access(name.c_str(), F_OK) == 0) {
        const std::string question = "The file " + name + " exists already. Replace it?";
        const int chosen =
            show_message_window(host::BoxKind::error, "Save As", question, {"Cancel", "Replace"});
        if (display_lost()) throw host::DisplayLost();
        if (chosen != 1) return std::nullopt;
    }
    const std::string prefix = directory.back() == '/' ? directory : directory + "/";
    if (directory != "." && name.compare(0, prefix.size(), prefix) == 0)
        name.erase(0, prefix.size());
    return name;
}

}  // namespace dialog::fltk
