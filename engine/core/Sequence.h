#pragma once
// Timed sequences as C++20 coroutines:
//
//     engine::Sequence Countdown() {
//         co_await engine::WaitForSeconds{1.0f};     // scaled time
//         co_await engine::WaitForSecondsRealtime{1}; // unscaled, runs on while paused
//         co_await engine::NextFrame{};
//         co_await engine::WaitForFixedUpdate{};
//         co_await engine::WaitUntil{[&] { return ready; }};
//         co_await otherHandle;                       // until another sequence ends
//     }
//     startCoroutine(Countdown());
//
// A sequence is owned by the behaviour that started it (Behaviour::startCoroutine).
// Pitfall: a coroutine's parameters are copied into its frame, but references and `this` are not
// kept alive; capture by value what must outlive the caller. The owner rule stops sequences
// when their owner goes away, which covers `this` of the owner itself.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

class Scheduler;

// Generation-checked id of a running sequence; stale ids are harmless.
struct SequenceHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const SequenceHandle&) const = default;
    bool running() const;  // false once finished or stopped
};

struct WaitForSeconds {
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
struct NextFrame {};
struct WaitForFixedUpdate {};
// GCC before 13 mishandles temporaries in a co_await expression that are built by brace
// initialisation (aggregates, lambda closures): it copies them bit for bit inside the coroutine frame
// and destroys both copies. For the wait itself that is avoided by giving it a constructor. A lambda
// written inline in the co_await is still destroyed twice: harmless when it only captures references
// and plain values, a double free when it owns memory (a std::string, a shared_ptr, a vector by
// value). Such a condition is refused at compile time; name it first:
//     auto ready = [name = std::string(id)] { return loaded(name); };
//     co_await engine::WaitUntil{ready};
namespace detail {
template <class F> inline constexpr bool safeWaitCondition =
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;
#else
    true;
#endif

template <class F>
concept WaitCondition = std::is_invocable_r_v < bool,
        std::remove_cvref_t<F>
& > ;
}  // namespace detail

struct WaitUntil {
    template <detail::WaitCondition F> WaitUntil(F&& f) : condition(std::forward<F>(f)) {
        static_assert(detail::safeWaitCondition<F>,
                      "a condition that owns memory by value must be named before the co_await (GCC 12)");
    }
    std::function<bool()> condition;
};
struct WaitWhile {
    template <detail::WaitCondition F> WaitWhile(F&& f) : condition(std::forward<F>(f)) {
        static_assert(detail::safeWaitCondition<F>,
                      "a condition that owns memory by value must be named before the co_await (GCC 12)");
    }
    std::function<bool()> condition;
};

class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // What a pending wait is, so the scheduler can file the sequence in the right queue.
    enum class Wait : uint8_t { None, Frame, Scaled, Realtime, Fixed, Condition, Sequence };

    struct promise_type {
        uint32_t slot = 0;  // set by the scheduler before the first resume
        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;  // game code does not throw; terminate loudly

        struct Awaiter {
            promise_type* promise;
            Wait kind;
            double amount = 0;
            std::function<bool()> condition;
            SequenceHandle other{};
            bool await_ready() const noexcept;
            void await_suspend(std::coroutine_handle<>) noexcept;
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(WaitForSeconds w) { return {this, Wait::Scaled, w.seconds, {}, {}}; }
        Awaiter await_transform(WaitForSecondsRealtime w) { return {this, Wait::Realtime, w.seconds, {}, {}}; }
        Awaiter await_transform(NextFrame) { return {this, Wait::Frame, 0, {}, {}}; }
        Awaiter await_transform(std::nullptr_t) { return {this, Wait::Frame, 0, {}, {}}; }
        Awaiter await_transform(WaitForFixedUpdate) { return {this, Wait::Fixed, 0, {}, {}}; }
        Awaiter await_transform(WaitUntil w) { return {this, Wait::Condition, 0, std::move(w.condition), {}}; }
        Awaiter await_transform(WaitWhile w) {
            return {this, Wait::Condition, 0, [c = std::move(w.condition)] { return !c(); }, {}};
        }
        Awaiter await_transform(SequenceHandle h) { return {this, Wait::Sequence, 0, {}, h}; }
    };

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    ~Sequence();

    Handle release() {
        auto h = h_;
        h_ = {};
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(h_); }

private:
    explicit Sequence(Handle h) : h_(h) {}
    Handle h_{};
};

}  // namespace engine
