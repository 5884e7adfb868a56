// The front end in use, the scoped switch between front ends, and the recording front end that
// tests read.
#include "host/front_end.hpp"

#include <utility>

namespace host {
namespace {

// Built on first use, so it is ready even when a static initialiser elsewhere asks for a front
// end.
ConsoleFrontEnd& console() {
    static ConsoleFrontEnd instance;
    return instance;
}

// Null stands for the console. The pointer does not own its target, so an installed front end must
// stay alive until it is replaced.
FrontEnd* current = nullptr;

// Gives every kind of event the same shape, so one list keeps them in order. For events other than
// boxes, the box kind is only a filler.
RecordingFrontEnd::Event event_of(RecordingFrontEnd::Kind kind, BoxKind box = BoxKind::error,
                                  std::string caption = {}, std::string text = {}, int status = 0) {
    RecordingFrontEnd::Event event;
    event.kind = kind;
    event.box = box;
    event.caption = std::move(caption);
    event.text = std::move(text);
    event.status = status;
    return event;
}

}  // namespace

FrontEnd& front_end() { return current != nullptr ? *current : console(); }

void set_front_end(FrontEnd* front_end) { current = front_end; }

// previous_ is read before the body replaces current. A null is kept as null, so leaving the
// outermost scope leads back to the console.
ScopedFrontEnd::ScopedFrontEnd(FrontEnd& front_end) : previous_(current) {
    set_front_end(&front_end);
}

// Puts back the saved pointer whatever was set meanwhile, so nested scopes must end in reverse
// order of creation.
ScopedFrontEnd::~ScopedFrontEnd() { set_front_end(previous_); }

void RecordingFrontEnd::message_window_created() { events.push_back(event_of(Kind::window)); }

void RecordingFrontEnd::message_line(const std::string& text) {
    events.push_back(event_of(Kind::line, BoxKind::error, {}, text));
}

void RecordingFrontEnd::notice_line(const std::string& text) {
    events.push_back(event_of(Kind::notice, BoxKind::error, {}, text));
}

void RecordingFrontEnd::box(BoxKind kind, const std::string& caption, const std::string& text) {
    events.push_back(event_of(Kind::box, kind, caption, text));
}

void RecordingFrontEnd::end_report(int status, const std::string& title, const std::string& file) {
    events.push_back(event_of(Kind::report, BoxKind::error, title, file, status));
}

void RecordingFrontEnd::host_window_enabled() { events.push_back(event_of(Kind::enable)); }

void RecordingFrontEnd::file_opened(const std::string& name, const std::string& mode, int result) {
    events.push_back(event_of(Kind::open, BoxKind::error, mode, name, result));
}

// The event is recorded before an answer is sought, so dismissed prompts show up too. The filter
// is not kept in the event.
std::optional<std::string> RecordingFrontEnd::prompt_file(const FilePrompt& prompt) {
    events.push_back(
        event_of(Kind::prompt, BoxKind::error, prompt.path_key, prompt.initial_name, prompt.mode));
    if (prompt_answers_.empty()) return std::nullopt;
    // Moved out first, because pop_front destroys the element.
    std::optional<std::string> answer = std::move(prompt_answers_.front());
    prompt_answers_.pop_front();
    return answer;
}

void RecordingFrontEnd::script_prompt(std::optional<std::string> answer) {
    prompt_answers_.push_back(std::move(answer));
}

// Returns copies, which stay valid after clear() or further recording.
std::vector<RecordingFrontEnd::Event> RecordingFrontEnd::boxes() const {
    std::vector<Event> result;
    for (const Event& event : events) {
        if (event.kind == Kind::box) result.push_back(event);
    }
    return result;
}

std::vector<std::string> RecordingFrontEnd::lines() const {
    std::vector<std::string> result;
    for (const Event& event : events) {
        if (event.kind == Kind::line) result.push_back(event.text);
    }
    return result;
}

std::vector<RecordingFrontEnd::Event> RecordingFrontEnd::reports() const {
    std::vector<Event> result;
    for (const Event& event : events) {
        if (event.kind == Kind::report) result.push_back(event);
    }
    return result;
}

// Unused prompt answers go as well, so a script for the next step must be queued after this call.
void RecordingFrontEnd::clear() {
    events.clear();
    prompt_answers_.clear();
}

}  // namespace host
