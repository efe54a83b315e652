#pragma once
// The game's log: info, warning and error lines, with a capture sink for tests and scenarios.
#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace log {

void write(LogLevel level, std::string_view text);
inline void info(std::string_view text) { write(LogLevel::Info, text); }
inline void warning(std::string_view text) { write(LogLevel::Warning, text); }
inline void error(std::string_view text) { write(LogLevel::Error, text); }
template <class... A> void info(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A> void warning(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A> void error(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}
// Console output on or off (scenarios keep stdout for their report and log to stderr).
void setConsole(bool on);
void setConsoleToStderr(bool on);
// Also writes every line to `file`, rotating it at 1 MB and keeping 3 older files beside it
// ("motostunt.1.log", ...). False (the console goes on alone) when the file cannot be opened.
bool openFile(const std::filesystem::path& file);
void closeFile();

}  // namespace log

struct LogLine {
    LogLevel level;
    std::string text;
};

// Records every line written while it exists (nested captures all see the lines).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    const std::vector<LogLine>& lines() const { return lines_; }
    int count(std::string_view text) const;                  // exact text, any level
    int count(LogLevel level, std::string_view text) const;  // exact text at a level
    bool contains(std::string_view text) const { return count(text) > 0; }
    void clear() { lines_.clear(); }

private:
    friend void log::write(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
};

}  // namespace engine
