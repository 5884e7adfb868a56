// The headless backend: a script of user input played against the dialogs it runs.
#include "dialog/headless.hpp"

#include <utility>

namespace dialog {

// Queues scripted input as descriptions paired with actions, then plays it against whichever
// dialog is being run. The builder calls append to one queue and return the backend, so they
// chain. RunModal takes steps from the front until its dialog closes, and a nested run draws on
// the same queue, so the outer dialog resumes with whatever the inner one left.
HeadlessBackend& HeadlessBackend::Add(std::string what, std::function<bool(CDialog&)> act) {
    steps_.push_back({std::move(what), std::move(act)});
    return *this;
}

HeadlessBackend& HeadlessBackend::Type(int id, std::string text) {
    return Add("type \"" + text + "\" into " + std::to_string(id),
               [id, text](CDialog& d) { return d.TypeText(id, text); });
}

HeadlessBackend& HeadlessBackend::Click(int id) {
    return Add("click " + std::to_string(id), [id](CDialog& d) { return d.Click(id); });
}

HeadlessBackend& HeadlessBackend::Choose(int id, int index) {
    return Add("choose item " + std::to_string(index) + " of " + std::to_string(id),
               [id, index](CDialog& d) { return d.ChooseItem(id, index); });
}

HeadlessBackend& HeadlessBackend::Focus(int id) {
    return Add("focus " + std::to_string(id), [id](CDialog& d) { return d.SetFocusTo(id); });
}

HeadlessBackend& HeadlessBackend::Tab(bool shift) {
    return Add(shift ? "shift+tab" : "tab", [shift](CDialog& d) { return d.PressTab(shift); });
}

HeadlessBackend& HeadlessBackend::Enter() {
    return Add("enter", [](CDialog& d) { return d.PressEnter(); });
}

HeadlessBackend& HeadlessBackend::Escape() {
    return Add("escape", [](CDialog& d) { return d.PressEscape(); });
}

HeadlessBackend& HeadlessBackend::CloseBox() {
    return Add("close box", [](CDialog& d) { return d.CloseBox(); });
}

HeadlessBackend& HeadlessBackend::Inspect(std::function<void(CDialog&)> step) {
    return Add("inspect", [step = std::move(step)](CDialog& d) {
        step(d);
        // An inspection counts as accepted, so it adds nothing to the refused list.
        return true;
    });
}

void HeadlessBackend::RunModal(CDialog& dialog) {
    shown_.push_back(dialog.Template().title);
    // A step may open a nested dialog, which plays the following steps until it ends.
    while (dialog.IsOpen()) {
        if (steps_.empty()) {
            ran_out_ = true;
            // The close box may leave the dialog open, so EndDialog follows with id_cancel.
            dialog.CloseBox();
            if (dialog.IsOpen()) dialog.EndDialog(id_cancel);
            break;
        }
        // Taken off the queue before it acts: a nested RunModal would otherwise find this same
        // step at the front and play it again.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        // A refusal is recorded and the script carries on with the next step.
        if (!step.act(dialog)) refused_.push_back(dialog.Template().title + ": " + step.what);
        if (!dialog.IsOpen()) break;
    }
}

}  // namespace dialog
