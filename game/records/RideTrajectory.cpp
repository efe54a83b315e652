#include "game/records/RideTrajectory.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace game {
namespace {

constexpr char kMagic[4] = {'M', 'S', 'R', 'T'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderBytes = 4 + 2 + 2 + 4 + 4 + 4;  // magic, version, parts, step (us), steps, raw bytes
constexpr float kMillimetres = 1000.0f;
constexpr float kQuatScale = 32767.0f;
constexpr int32_t kMaxWorldMm = 100'000'000;  // (mm) 100 km from the origin: past that a pose is absurd
constexpr size_t kMaxBlobBytes = 64u << 20;

void put16(std::vector<uint8_t>& out, uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

int32_t quantise(float v, float scale) {
    const double q = std::round(double(v) * scale);
    return int32_t(std::clamp(q, -double(kMaxWorldMm), double(kMaxWorldMm)));
}

}  // namespace

void RideTrajectory::record(const PartPose& root, const PartPose* parts) {
    auto push = [this](const PartPose& p) {
        values_.push_back(quantise(p.position.x, kMillimetres));
        values_.push_back(quantise(p.position.y, kMillimetres));
        values_.push_back(quantise(p.position.z, kMillimetres));
        const engine::Quat q = glm::normalize(p.rotation);
        const float s = q.w < 0 ? -1.0f : 1.0f;  // one hemisphere, so neighbours stay close
        values_.push_back(quantise(q.w * s, kQuatScale));
        values_.push_back(quantise(q.x * s, kQuatScale));
        values_.push_back(quantise(q.y * s, kQuatScale));
        values_.push_back(quantise(q.z * s, kQuatScale));
    };
    push(root);
    for (int i = 0; i < parts_; ++i) push(parts[i]);
}

PartPose RideTrajectory::poseAt(uint32_t step, int index) const {
    const int32_t* v = values_.data() + size_t(step) * channels() + size_t(index) * 7;
    PartPose p;
    p.position = engine::Vec3(v[0], v[1], v[2]) / kMillimetres;
    p.rotation =
        glm::normalize(engine::Quat(v[3] / kQuatScale, v[4] / kQuatScale, v[5] / kQuatScale, v[6] / kQuatScale));
    return p;
}

bool RideTrajectory::sample(double seconds, std::vector<PartPose>& out) const {
    const uint32_t n = steps();
    if (n == 0) return false;
    out.resize(size_t(1 + parts_));
    const double at = std::clamp(seconds / double(step_), 0.0, double(n - 1));
    const auto i = static_cast<uint32_t>(std::floor(at));
    const uint32_t j = std::min(i + 1, n - 1);
    const float f = float(at - i);
    for (int k = 0; k <= parts_; ++k) {
        const PartPose a = poseAt(i, k), b = poseAt(j, k);
        out[size_t(k)].position = glm::mix(a.position, b.position, f);
        out[size_t(k)].rotation = glm::slerp(a.rotation, b.rotation, f);
    }
    return true;
}

std::vector<uint8_t> RideTrajectory::encode() const {
    std::vector<uint8_t> raw;
    raw.reserve(values_.size() * 2);
    const int c = channels();
    for (size_t i = 0; i < values_.size(); ++i) {
        const int64_t delta = int64_t(values_[i]) - (i >= size_t(c) ? int64_t(values_[i - c]) : 0);
        uint64_t z = (uint64_t(delta) << 1) ^ uint64_t(delta >> 63);  // zigzag: small either way is short
        do {
            raw.push_back(uint8_t((z & 0x7f) | (z >= 0x80 ? 0x80 : 0)));
            z >>= 7;
        } while (z);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out;
    for (char c : kMagic) out.push_back(uint8_t(c));
    put16(out, kVersion);
    put16(out, uint16_t(parts_));
    put32(out, uint32_t(std::lround(double(step_) * 1e6)));
    put32(out, steps());
    put32(out, uint32_t(raw.size()));
    out.resize(kHeaderBytes + packedSize);
    // The fastest level: this runs in the frame that crosses the finish line, where the default
    // level took about 4 ms for the longest level's ride (a dropped frame) for a blob a tenth
    // smaller.
    if (compress2(out.data() + kHeaderBytes, &packedSize, raw.data(), uLong(raw.size()), Z_BEST_SPEED) != Z_OK)
        return {};  // no trajectory rather than a broken one
    out.resize(kHeaderBytes + packedSize);
    return out;
}

std::optional<RideTrajectory> RideTrajectory::decode(const std::vector<uint8_t>& blob, std::string& why) {
    if (blob.size() < kHeaderBytes || std::memcmp(blob.data(), kMagic, 4) != 0) {
        why = "not a ride trajectory";
        return std::nullopt;
    }
    const uint8_t* h = blob.data();
    if (get16(h + 4) != kVersion) {
        why = "trajectory version " + std::to_string(get16(h + 4)) + " (this build reads " + std::to_string(kVersion) +
              ")";
        return std::nullopt;
    }
    const int parts = get16(h + 6);
    const uint32_t stepMicros = get32(h + 8), steps = get32(h + 12), rawBytes = get32(h + 16);
    if (parts > kMaxParts || stepMicros < 1000 || stepMicros > 1'000'000 || steps > kMaxSteps ||
        blob.size() > kMaxBlobBytes) {
        why = "trajectory header out of range";
        return std::nullopt;
    }
    RideTrajectory t(parts, float(stepMicros) / 1e6f);
    const size_t count = size_t(steps) * size_t(t.channels());
    // Every value takes one to ten bytes, so anything else is a lie about the size; and deflate
    // packs at most about 1032 to 1, so a small blob cannot stand for a huge payload (the header
    // alone must not make us allocate gigabytes).
    if (rawBytes < count || rawBytes > count * 10 || rawBytes > (blob.size() - kHeaderBytes) * 1032 + 64) {
        why = "trajectory sizes do not agree";
        return std::nullopt;
    }
    std::vector<uint8_t> raw(rawBytes);
    uLongf got = rawBytes;
    if (uncompress(raw.data(), &got, blob.data() + kHeaderBytes, uLong(blob.size() - kHeaderBytes)) != Z_OK ||
        got != rawBytes) {
        why = "trajectory data is damaged";
        return std::nullopt;
    }
    t.values_.resize(count);
    size_t at = 0;
    const int c = t.channels();
    for (size_t i = 0; i < count; ++i) {
        uint64_t z = 0;
        for (int shift = 0;; shift += 7) {
            if (at >= raw.size() || shift > 63) {
                why = "trajectory data is damaged";
                return std::nullopt;
            }
            const uint8_t b = raw[at++];
            z |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        const int64_t delta = int64_t(z >> 1) ^ -int64_t(z & 1);
        // The previous value is within the world, so a larger step is impossible, and adding it
        // could overflow.
        if (delta < -2 * int64_t{kMaxWorldMm} || delta > 2 * int64_t{kMaxWorldMm}) {
            why = "trajectory holds an impossible pose";
            return std::nullopt;
        }
        const int64_t v = (i >= size_t(c) ? int64_t(t.values_[i - c]) : 0) + delta;
        const bool quat = (i % 7) >= 3;
        // The recorder clamps at the limit, so a value on it means a pose that had flown off.
        if (v <= -kMaxWorldMm || v >= kMaxWorldMm || (quat && (v < -32767 || v > 32767))) {
            why = "trajectory holds an impossible pose";
            return std::nullopt;
        }
        t.values_[i] = int32_t(v);
    }
    // A rotation must be a rotation: a unit quaternion give or take the grid.
    for (size_t i = 0; i < count; i += 7) {
        const double w = t.values_[i + 3], x = t.values_[i + 4], y = t.values_[i + 5], zq = t.values_[i + 6];
        const double norm = std::sqrt(w * w + x * x + y * y + zq * zq) / kQuatScale;
        if (std::abs(norm - 1.0) > 0.01) {
            why = "trajectory holds an impossible pose";
            return std::nullopt;
        }
    }
    if (at != raw.size()) {
        why = "trajectory data is damaged";
        return std::nullopt;
    }
    return t;
}

}  // namespace game
