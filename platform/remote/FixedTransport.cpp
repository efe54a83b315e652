/*
 * A transport that hands back the one answer given at construction, copied out on each fetch.
 * Because it reports itself immediate, the service calls it in place and starts no worker thread.
 */
#include "platform/remote/ConfigTransport.h"

namespace platform {

namespace {

class FixedTransport final : public ConfigTransport {
public:
    explicit FixedTransport(FetchResult answer) : answer_(std::move(answer)) {}
    FetchResult fetch() override { return answer_; }
    std::string describe() const override { return "a fixed answer"; }
    bool immediate() const override { return true; }

private:
    FetchResult answer_;
};

}  // namespace

std::unique_ptr<ConfigTransport> makeFixedTransport(FetchResult answer) {
    return std::make_unique<FixedTransport>(std::move(answer));
}

}  // namespace platform
