// The headless backend: runs dialogs without a display by playing a script of user input (type
// into a field, click a button, choose a list item, press Enter or Esc, close the box) against
// the dialog on top, nested dialogs included. The platform's boxes have only an OK button, so
// answering one is closing it: they go to the host's front end, where a recording front end
// keeps every one that was shown.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialog/dialog.hpp"

namespace dialog {

class HeadlessBackend : public Backend {
  public:
    // Script steps, played in order; each goes to the dialog open on top when its turn comes.
    HeadlessBackend& Type(int id, std::string text);
    HeadlessBackend& Click(int id);
    HeadlessBackend& Choose(int id, int index);
    HeadlessBackend& Focus(int id);
    HeadlessBackend& Tab(bool shift = false);
    HeadlessBackend& Enter();
    HeadlessBackend& Escape();
    HeadlessBackend& CloseBox();
    // Looks at (or works on) the open dialog at this point of the script.
    HeadlessBackend& Inspect(std::function<void(CDialog&)> step);

    void RunModal(CDialog& dialog) override;

    // Steps the dialog refused (typing into a disabled field, clicking an unknown id), described.
    const std::vector<std::string>& Refused() const { return refused_; }
    // The titles of the dialogs run, in the order they opened.
    const std::vector<std::string>& Shown() const { return shown_; }
    // Whether the script ran out with a dialog still open (which was then closed as Cancel).
    bool RanOut() const { return ran_out_; }
    std::size_t StepsLeft() const { return steps_.size(); }

  private:
    struct Step {
        std::string what;
        std::function<bool(CDialog&)> act;
    };
    HeadlessBackend& Add(std::string what, std::function<bool(CDialog&)> act);

    std::deque<Step> steps_;
    std::vector<std::string> refused_;
    std::vector<std::string> shown_;
    bool ran_out_ = false;
};

}  // namespace dialog
