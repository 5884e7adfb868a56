// What a user who described the gear in the dialog's window learns of the rest of the run: the
// run's messages and its end-of-run report are kept as they pass on to the host, and at the end
// of the run one window says what was written, or why nothing was.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/front_end.hpp"

namespace gear {

class CRunOutcome : public host::FrontEnd {
  public:
    // Everything goes on to `inner`, unchanged; the outcome window is shown through it too.
    explicit CRunOutcome(host::FrontEnd& inner) : inner_(inner) {}

    void message_window_created() override { inner_.message_window_created(); }
    void message_line(const std::string& text) override;
    void notice_line(const std::string& text) override { inner_.notice_line(text); }
    void box(host::BoxKind kind, const std::string& caption, const std::string& text) override;
    void end_report(int status, const std::string& title, const std::string& file) override;
    void host_window_enabled() override { inner_.host_window_enabled(); }
    void file_opened(const std::string& name, const std::string& mode, int result) override {
        inner_.file_opened(name, mode, result);
    }
    std::optional<std::string> prompt_file(const host::FilePrompt& prompt) override {
        return inner_.prompt_file(prompt);
    }

    // The outcome in words: the design file written with the gear's teeth and outside diameter
    // (from the records the run left), or that nothing was written and what the run said why.
    std::string Text() const;
    // Shows Text() in an information box captioned "Gear generation".
    void Show();

  private:
    struct Said {
        bool info = false;  // a correction ("Info"), as opposed to a problem
        std::string text;
    };

    host::FrontEnd& inner_;
    std::vector<Said> said_;
    std::optional<int> status_;
    std::string file_;
};

}  // namespace gear
