// The pluggable front ends of the host services: where message-window lines, boxes, the
// end-of-run report and file-name prompts go. The console front end writes message lines, the
// banner and boxes to stderr and only the end-of-run report to stdout; the recording front end
// keeps every event in order for tests; a GUI front end shows real windows.
// Sources: front_end.cpp (the front end in use, the recording front end), console_front_end.cpp.
#pragma once

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/fault_injection.hpp"

namespace host {

enum class BoxKind { error, info, platform };

struct FilePrompt {
    std::string path_key;
    std::vector<std::string> filter;  // description, pattern, description, pattern, ...
    int mode = 0;                     // 1 open, 2 save
    std::string initial_name;         // what the name buffer held when the prompt was asked
};

// Thrown by a front end whose windows went away while it showed one (the connection to the
// display was lost): what it showed was never seen, and the run cannot go on as if it had been.
// The module's entry ends the run as a failure, its unfinished files removed.
struct DisplayLost : std::runtime_error {
    DisplayLost() : std::runtime_error("the connection to the display was lost") {}
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    virtual void message_window_created() = 0;
    virtual void message_line(const std::string& text) = 0;  // one message_printf
    virtual void notice_line(const std::string& text) = 0;   // one notice_printf
    virtual void box(BoxKind kind, const std::string& caption, const std::string& text) = 0;
    virtual void end_report(int status, const std::string& title, const std::string& file) = 0;
    virtual void host_window_enabled() = 0;
    // Every open_host_file call: the name asked for, the mode, and the result (0 opened).
    virtual void file_opened(const std::string& name, const std::string& mode, int result) = 0;
    // A file-name prompt: the chosen name, or nothing when dismissed.
    virtual std::optional<std::string> prompt_file(const FilePrompt& prompt) = 0;
};

// The front end in use; the console front end until another is set. Not owned.
FrontEnd& front_end();
void set_front_end(FrontEnd* front_end);  // nullptr restores the console front end

class ConsoleFrontEnd : public FrontEnd { /* defined in console_front_end.cpp */
  public:
    void message_window_created() override;
    void message_line(const std::string& text) override;
    void notice_line(const std::string& text) override;
    void box(BoxKind kind, const std::string& caption, const std::string& text) override;
    void end_report(int status, const std::string& title, const std::string& file) override;
    void host_window_enabled() override;
    void file_opened(const std::string& name, const std::string& mode, int result) override;
    std::optional<std::string> prompt_file(const FilePrompt& prompt) override;
};

// Keeps every event, in order, for tests; answers file prompts from a script.
class RecordingFrontEnd : public FrontEnd {
  public:
    enum class Kind { window, line, notice, box, report, enable, open, prompt };
    struct Event {
        Kind kind;
        BoxKind box = BoxKind::error;  // for Kind::box
        std::string caption;           // box caption; report title; open mode; prompt path key
        std::string text;              // line, notice or box text; report file; opened name
        int status = 0;                // report status; open result; prompt mode
    };

    void message_window_created() override;
    void message_line(const std::string& text) override;
    void notice_line(const std::string& text) override;
    void box(BoxKind kind, const std::string& caption, const std::string& text) override;
    void end_report(int status, const std::string& title, const std::string& file) override;
    void host_window_enabled() override;
    void file_opened(const std::string& name, const std::string& mode, int result) override;
    std::optional<std::string> prompt_file(const FilePrompt& prompt) override;

    // Answers for the next prompts, in order; nullopt dismisses. No answer left dismisses.
    void script_prompt(std::optional<std::string> answer);

    std::vector<Event> events;
    std::vector<Event> boxes() const;        // the box events alone
    std::vector<std::string> lines() const;  // message_printf lines alone
    std::vector<Event> reports() const;      // end-of-run reports alone
    void clear();

  private:
    std::deque<std::optional<std::string>> prompt_answers_;
};

// RAII: installs a front end for a scope and restores the previous one.
class ScopedFrontEnd {
  public:
    explicit ScopedFrontEnd(FrontEnd& front_end);
    ~ScopedFrontEnd();
    ScopedFrontEnd(const ScopedFrontEnd&) = delete;
    ScopedFrontEnd& operator=(const ScopedFrontEnd&) = delete;

  private:
    FrontEnd* previous_;
};

}  // namespace host
