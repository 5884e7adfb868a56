// The outcome of a run told in a window: what passed through the front end after Accept, turned
// into one message at the end of the run.
#include "module/run_outcome.hpp"

#include "base/c_locale.hpp"
#include "gear/records.hpp"

namespace gear {

namespace {

// Only trailing newlines and blanks go, so they do not widen the gap Text puts between messages. A
// text of nothing else becomes empty, and testing for that first keeps back() off an empty string.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

void CRunOutcome::message_line(const std::string& text) {
    // Recorded as not info, so Text leaves it out after a success; the inner front end still gets
    // the untrimmed text.
    said_.push_back({false, trimmed(text)});
    inner_.message_line(text);
}

void CRunOutcome::box(host::BoxKind kind, const std::string& caption, const std::string& text) {
    said_.push_back({kind == host::BoxKind::info, trimmed(text)});
    inner_.box(kind, caption, text);
}

void CRunOutcome::end_report(int status, const std::string& title, const std::string& file) {
    status_ = status;
    file_ = file;
    inner_.end_report(status, title, file);
}

// Reads GearParameters and ToothProportions as they stand at the call, so it must run before
// another gear's values replace them.
std::string CRunOutcome::Text() const {
    std::string text;
    // An unset status_ means end_report was never called, which is told below as a stopped run.
    if (status_ && *status_ == 0) {
        text = "The design file " + file_ + " was written: ";
        text += GearParameters.whole_gear != 0 ? "the whole gear" : "one tooth of the gear";
        text += ", " + std::to_string(ToothProportions.tooth_count) + " teeth, outside diameter " +
                base::significant(2.0 * ToothProportions.outside_radius) + ".";
        for (const Said& said : said_) {
            if (said.info) text += "\n\n" + said.text;
        }
        return text;
    }
    if (status_) {
        text = file_.empty() ? std::string("No design file was written.")
                             : "No design file was written to " + file_ + ".";
    } else {
        text = "The run was stopped: no design file was written.";
    }
    for (const Said& said : said_) text += "\n\n" + said.text;
    return text;
}

// Goes straight to inner_, since this class's own box would record the outcome as one more
// message.
void CRunOutcome::Show() { inner_.box(host::BoxKind::info, "Gear generation", Text()); }

}  // namespace gear
