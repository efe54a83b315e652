/*
 * Sends each log line to the active captures, an optional rotating file and the console, in that
 * order. One function-local state holds the sinks and switches that all the functions share.
 * Console loggers are made on first use, while the file logger exists only between openFile and
 * closeFile.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace engine {
namespace {

struct LogState {
    // Not owned: each capture adds itself on construction and removes itself on destruction.
    std::vector<LogCapture*> captures;
    bool console = true;
    bool toStderr = true;
    std::shared_ptr<spdlog::logger> out;
    std::shared_ptr<spdlog::logger> err;
    std::shared_ptr<spdlog::logger> file;
};

LogState& state() {
    static LogState s;
    return s;
}

spdlog::logger& logger() {
    LogState& s = state();
    // A reference to the chosen slot, so the logger made below is stored there and reused.
    // Switching streams later leaves the other one intact.
    auto& l = s.toStderr ? s.err : s.out;
    if (!l) {
        l = s.toStderr ? std::make_shared<spdlog::logger>("motostunt-err",
                                                          std::make_shared<spdlog::sinks::stderr_color_sink_mt>())
                       : std::make_shared<spdlog::logger>("motostunt",
                                                          std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
        l->set_pattern("%^[%l]%$ %v");
        l->set_level(spdlog::level::info);
    }
    return *l;
}

}  // namespace

void log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    // Done before the console switch is consulted, so a silenced console still leaves lines in
    // captures and the file.
    for (LogCapture* c : s.captures) c->lines_.push_back({level, std::string(text)});
    if (s.file) {
        switch (level) {
            // The text goes in as an argument, not as the format, so braces in it are printed as
            // they stand.
            case LogLevel::Info: s.file->info("{}", text); break;
            case LogLevel::Warning: s.file->warn("{}", text); break;
            case LogLevel::Error: s.file->error("{}", text); break;
        }
    }
    if (!s.console) return;
    switch (level) {
        case LogLevel::Info: logger().info("{}", text); break;
        case LogLevel::Warning: logger().warn("{}", text); break;
        case LogLevel::Error: logger().error("{}", text); break;
    }
}

bool log::openFile(const std::filesystem::path& file) {
    constexpr size_t kMaxBytes = 1 << 20;
    constexpr size_t kKeptFiles = 3;
    std::error_code ec;
    // An error here is not examined: if the folder is missing, opening the sink throws and is
    // reported below.
    std::filesystem::create_directories(file.parent_path(), ec);
    try {
        // The kept files come on top of the current one, so the log takes up to about 4 MiB.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), kMaxBytes, kKeptFiles);
        auto logger = std::make_shared<spdlog::logger>("motostunt-file", std::move(sink));
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        logger->set_level(spdlog::level::info);
        // Warnings and errors reach the disk at once: they are what a crash report needs.
        logger->flush_on(spdlog::level::warn);
        state().file = std::move(logger);
        return true;
    } catch (const spdlog::spdlog_ex& e) {
        // Dropped before the warning, which therefore goes only to captures and the console.
        state().file.reset();
        warning("Log file {} cannot be opened: {}", file.string(), e.what());
        return false;
    }
}

void log::closeFile() {
    // Info lines may still be buffered, since only warnings and errors flush by themselves.
    if (auto& f = state().file) f->flush();
    state().file.reset();
}

void log::setConsole(bool on) { state().console = on; }
void log::setConsoleToStderr(bool on) { state().toStderr = on; }

LogCapture::LogCapture() { state().captures.push_back(this); }

LogCapture::~LogCapture() {
    auto& c = state().captures;
    // Removal is by address, so overlapping captures may end in any order.
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

// Counts lines whose whole text is equal, not those that merely contain it.
int LogCapture::count(std::string_view text) const {
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

int LogCapture::count(LogLevel level, std::string_view text) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const LogLine& l) { return l.level == level && l.text == text; }));
}

}  // namespace engine
