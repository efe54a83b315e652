#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace engine {
namespace {

struct LogState {
    std::vector<LogCapture*> captures;
    bool console = true;
    bool toStderr = true;
    std::shared_ptr<spdlog::logger> out;
    std::shared_ptr<spdlog::logger> err;
};

LogState& state() {
    static LogState s;
    return s;
}

spdlog::logger& logger() {
    LogState& s = state();
    auto& l = s.toStderr ? s.err : s.out;
    if (!l) {
        l = s.toStderr ? std::make_shared<spdlog::logger>("motostunt-err", std::make_shared<spdlog::sinks::stderr_color_sink_mt>())
                       : std::make_shared<spdlog::logger>("motostunt", std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
        l->set_pattern("%^[%l]%$ %v");
        l->set_level(spdlog::level::info);
    }
    return *l;
}

}  // namespace

void log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    for (LogCapture* c : s.captures) c->lines_.push_back({level, std::string(text)});
    if (!s.console) return;
    switch (level) {
        case LogLevel::Info: logger().info("{}", text); break;
        case LogLevel::Warning: logger().warn("{}", text); break;
        case LogLevel::Error: logger().error("{}", text); break;
    }
}

void log::setConsole(bool on) { state().console = on; }
void log::setConsoleToStderr(bool on) { state().toStderr = on; }

LogCapture::LogCapture() { state().captures.push_back(this); }

LogCapture::~LogCapture() {
    auto& c = state().captures;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

int LogCapture::count(std::string_view text) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

int LogCapture::count(LogLevel level, std::string_view text) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const LogLine& l) { return l.level == level && l.text == text; }));
}

}  // namespace engine
