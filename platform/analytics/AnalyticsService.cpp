#include "platform/analytics/AnalyticsService.h"

#include <fmt/format.h>

#include <chrono>
#include <random>

#include "engine/core/Log.h"
#include "platform/MainThreadQueue.h"
#include "platform/analytics/AnalyticsStore.h"

namespace platform {

namespace {

double wallClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string newSession() {
    std::random_device rd;
    return fmt::format("{:08x}{:08x}", rd(), rd());
}

}  // namespace

AnalyticsService::AnalyticsService(MainThreadQueue& mainThread, std::string databasePath)
    : mainThread_(mainThread), path_(std::move(databasePath)), session_(newSession()) {
    writer_ = std::thread([this] { run(); });
}

AnalyticsService::~AnalyticsService() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void AnalyticsService::checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    {
        std::lock_guard lock(mutex_);
        checks_.push_back(std::move(done));
    }
    wake_.notify_all();
}

void AnalyticsService::setUserProperty(std::string name, std::string value) {
    UserProperty p{std::move(name), std::move(value), wallClock()};
    bool found = false;
    for (auto& q : properties_)
        if (q.name == p.name) q = p, found = true;
    if (!found) properties_.push_back(p);
    std::lock_guard lock(mutex_);
    if (!path_.empty()) queuedProperties_.push_back(std::move(p));
}

void AnalyticsService::logEvent(std::string name, std::string parameter, std::string value) {
    AnalyticsEvent e{wallClock(), session_, std::move(name), std::move(parameter), std::move(value)};
    // One in, the oldest out.
    if (recorded_.size() >= kRecordedLimit) recorded_.pop_front();
    recorded_.push_back(e);
    if (path_.empty()) return;
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() < kMemoryLimit) queue_.push_back(std::move(e));
        full = queue_.size() == kBatch;
    }
    if (full) wake_.notify_one();
}

void AnalyticsService::flush() {
    std::unique_lock lock(mutex_);
    flushAsked_ = true;
    wake_.notify_all();
    const int target = flushes_ + 1;
    idle_.wait(lock, [&] { return flushes_ >= target || stop_; });
}

bool AnalyticsService::storeOpen() const {
    std::lock_guard lock(mutex_);
    return store_ && store_->isOpen();
}

size_t AnalyticsService::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

int AnalyticsService::flushes() const {
    std::lock_guard lock(mutex_);
    return flushes_;
}

// The log belongs to the main thread; the writer's warnings go there.
void AnalyticsService::warnLater(std::string line) {
    mainThread_.post([line = std::move(line)] { engine::log::warning(line); });
}

void AnalyticsService::openStore() {
    // Called on the writer with the lock released: opening may take a while.
    auto store = std::make_unique<AnalyticsStore>();
    std::vector<std::string> notes;
    std::string error;
    const bool ok = !path_.empty() && store->open(path_, notes, error);
    for (auto& n : notes) warnLater("Analytics: " + n);
    if (!ok && !path_.empty())
        warnLater("Analytics: no database (" + error + "); events are kept in memory for this run");
    std::lock_guard lock(mutex_);
    if (ok) store_ = std::move(store);
    else storeFailed_ = true;
}

void AnalyticsService::writeQueued(std::unique_lock<std::mutex>& lock) {
    if (queue_.empty() && queuedProperties_.empty()) return;
    if (!store_ || storeFailed_) {
        // Memory only: the latest events stay in recorded_; the queue would only grow.
        queue_.clear();
        queuedProperties_.clear();
        return;
    }
    // Take the whole queue in O(1) so the game thread never waits behind the disk.
    std::deque<AnalyticsEvent> batch;
    std::vector<UserProperty> props;
    batch.swap(queue_);
    props.swap(queuedProperties_);
    writing_ = true;
    lock.unlock();
    std::string error;
    std::vector<std::string> notes;
    const bool ok = store_->write(batch, props, notes, error);
    for (auto& n : notes) warnLater("Analytics: " + n);
    lock.lock();
    writing_ = false;
    if (ok) return;
    // Keep the batch for a later try (the disk may free up), within the memory limit; say so once.
    if (batch.size() + queue_.size() > kMemoryLimit)
        batch.resize(kMemoryLimit > queue_.size() ? kMemoryLimit - queue_.size() : 0);
    queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    queuedProperties_.insert(queuedProperties_.begin(), props.begin(), props.end());
    if (!warnedWrite_) warnLater("Analytics: events not stored yet: " + error);
    warnedWrite_ = true;
}

void AnalyticsService::run() {
    using namespace std::chrono_literals;
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait_for(lock, 500ms,
                       [&] { return stop_ || flushAsked_ || !checks_.empty() || queue_.size() >= kBatch; });
        // Opened for a check or for something to write: a run that logged nothing leaves no file.
        if (!checks_.empty() ||
            (!store_ && !storeFailed_ && (!queue_.empty() || !queuedProperties_.empty() || flushAsked_))) {
            auto checks = std::move(checks_);
            checks_.clear();
            if (!store_ && !storeFailed_) {
                lock.unlock();
                openStore();
                lock.lock();
            }
            const DependencyStatus status =
                store_ || path_.empty() ? DependencyStatus::Available : DependencyStatus::UnavailableOther;
            for (auto& done : checks) mainThread_.post([done = std::move(done), status] { done(status); });
        }
        writeQueued(lock);
        if (flushAsked_) {
            // A flush asked for while a batch was being written covers what came in meanwhile:
            // the caller is waiting, so nothing more arrives after this second pass.
            writeQueued(lock);
            flushAsked_ = false;
            ++flushes_;
            idle_.notify_all();
        }
        if (stop_) break;
    }
    ++flushes_;
    idle_.notify_all();
}

}  // namespace platform
