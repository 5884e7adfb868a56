// The host's front end while a dialog runs in a real window: boxes in FLTK's message windows and
// file prompts in the file chooser; everything else goes on to the front end that was in use.
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>

#include "dialog/fltk/fltk_backend.hpp"
#include "host/host.hpp"

namespace dialog::fltk {

void CFltkFrontEnd::box(host::BoxKind kind, const std::string& caption, const std::string& text) {
    fl_message_title(caption.c_str());
    if (kind == host::BoxKind::info) {
        fl_message("%s", text.c_str());
    } else {
        fl_alert("%s", text.c_str());
    }
}

std::optional<std::string> CFltkFrontEnd::prompt_file(const host::FilePrompt& prompt) {
    Fl_Native_File_Chooser chooser;
    chooser.type(prompt.mode == 1 ? Fl_Native_File_Chooser::BROWSE_FILE
                                  : Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
    if (prompt.mode != 1) chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);
    chooser.title(prompt.mode == 1 ? "Open" : "Save As");
    std::string filter;
    for (std::size_t i = 0; i + 1 < prompt.filter.size(); i += 2) {
        filter += prompt.filter[i] + "\t" + prompt.filter[i + 1] + "\n";
    }
    chooser.filter(filter.c_str());
    // Names are offered from the first directory of DSNPath, and one chosen there is given
    // without it, as the user would type it.
    std::string directory = host::dsn_path();
    directory = directory.substr(0, directory.find(':'));
    if (!directory.empty()) chooser.directory(directory.c_str());
    if (!prompt.initial_name.empty()) chooser.preset_file(prompt.initial_name.c_str());
    if (chooser.show() != 0 || chooser.filename() == nullptr) return std::nullopt;
    std::string name = chooser.filename();
    if (!directory.empty()) {
        const std::string prefix = directory.back() == '/' ? directory : directory + "/";
        if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    }
    return name;
}

}  // namespace dialog::fltk
