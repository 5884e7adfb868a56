// The FLTK backend: shows a dialog of the kit in a real window drawn from its template (dialog
// units mapped to pixels), hands the user's input to the dialog model and shows the model's state
// back; and a front end of the host that shows boxes and file prompts as real windows while a
// dialog runs. No FLTK header is needed to use it. Sources: fltk_backend.cpp (the windows),
// fltk_front_end.cpp (the front end).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dialog/dialog.hpp"
#include "host/front_end.hpp"

namespace dialog::fltk {

// Whether there is a display to show windows on: DISPLAY is set and the X server answers, and
// the connection has not been lost since.
bool display_available();

// Whether the connection to the display was lost (the server went, or the client was killed).
// The toolkit would end the process then; instead every window loop ends, and what was being
// shown throws host::DisplayLost. The module shows no window again while it stays loaded.
bool display_lost();

// The toolkit keeps its options and the file chooser's favourites in preference files under the
// home folder, which it writes back whenever it reads them. Called before the toolkit is first
// used, this reads the options without writing and gives the chooser preferences that are never
// written, so that the module writes nothing under the user's home; the environment (HOME
// included) is left as it is, and the chooser's Home entry names the user's home.
void keep_preferences_out_of_home();

// Dialog units to pixels, for the dialog font's base units of 6 by 13 pixels (an 8-point sans
// serif font on a 96-dpi screen): x and width times 6/4, y and height times 13/8.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
PixelRect to_pixels(const Rect& rect);

// A message box of our own: the text wrapped to at most about 60 % of the screen's width (a
// word longer than a line is cut), scrolling when it is taller than most of the screen, an icon
// for the kind, and the buttons (the first is the default, which Enter presses). Returns the
// index of the button pressed once it is closed, -1 for Esc and the close box.
int show_message_window(host::BoxKind kind, const std::string& caption, const std::string& text,
                        const std::vector<std::string>& buttons);

// Breaks a text into lines no wider than `width` pixels in the font set for drawing: at blanks,
// and inside a word that alone is wider than a line.
std::vector<std::string> wrap_text(const std::string& text, double width);

class CFltkBackend : public Backend {
  public:
    CFltkBackend();
    ~CFltkBackend() override;
    CFltkBackend(const CFltkBackend&) = delete;
    CFltkBackend& operator=(const CFltkBackend&) = delete;

    void RunModal(CDialog& dialog) override;

    // The X window id of the dialog shown on top, 0 for none (for screenshots and tests).
    unsigned long TopWindowId() const;

  private:
    class CWindow;
    std::vector<CWindow*> open_;
};

// Shows boxes in show_message_window and file prompts in the file chooser; message-window
// lines, the banner, the end-of-run report, host-window and file-open events go on to `previous`.
class CFltkFrontEnd : public host::FrontEnd {
  public:
    explicit CFltkFrontEnd(host::FrontEnd& previous) : previous_(previous) {}

    void message_window_created() override { previous_.message_window_created(); }
    void message_line(const std::string& text) override { previous_.message_line(text); }
    void notice_line(const std::string& text) override { previous_.notice_line(text); }
    void box(host::BoxKind kind, const std::string& caption, const std::string& text) override;
    void end_report(int status, const std::string& title, const std::string& file) override {
        previous_.end_report(status, title, file);
    }
    void host_window_enabled() override { previous_.host_window_enabled(); }
    void file_opened(const std::string& name, const std::string& mode, int result) override {
        previous_.file_opened(name, mode, result);
    }
    std::optional<std::string> prompt_file(const host::FilePrompt& prompt) override;

  private:
    host::FrontEnd& previous_;
};

}  // namespace dialog::fltk
