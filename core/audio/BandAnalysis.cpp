#include "core/audio/BandAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace q840::audio {

namespace {

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return a > kMax64 - b ? kMax64 : a + b;
}

int32_t Saturate32(uint64_t value) {
    return static_cast<int32_t>(std::min<uint64_t>(value, uint64_t(kMax32)));
}

int32_t ReadLittleEndian(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

}  // namespace

uint64_t IntegerSquareRoot(uint64_t value) {
    uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<long double>(value)));
    // The floating root may be one off either way near the top of the range.
    while (root > 0 && (root > 0xFFFFFFFFull || root * root > value)) {
        --root;
    }
    while (root < 0xFFFFFFFFull && (root + 1) * (root + 1) <= value) {
        ++root;
    }
    return root;
}

bool BandAnalysis::TakeLevelFrame(const void* data, size_t size) {
    if (data == nullptr) {
        size = 0;
    }
    const size_t taken = std::min(size, kLevelFrameBytes);
    // The frame is kept as values; the bytes that came replace the start of its byte image.
    uint8_t bytes[kLevelFrameBytes];
    for (size_t i = 0; i < size_t(kLevelFrameValues); ++i) {
        const uint32_t v = static_cast<uint32_t>(m_frame[i]);
        bytes[i * 4] = uint8_t(v);
        bytes[i * 4 + 1] = uint8_t(v >> 8);
        bytes[i * 4 + 2] = uint8_t(v >> 16);
        bytes[i * 4 + 3] = uint8_t(v >> 24);
    }
    if (taken > 0) {
        std::memcpy(bytes, data, taken);
    }
    for (size_t i = 0; i < size_t(kLevelFrameValues); ++i) {
        m_frame[i] = ReadLittleEndian(bytes + i * 4);
    }
    return Analyse();
}

bool BandAnalysis::Analyse() {
    ++m_counter;
    std::array<uint64_t, kLevelFrameValues> change{};
    for (size_t i = 0; i < size_t(kLevelFrameValues); ++i) {
        const int64_t d = int64_t(m_frame[i]) - int64_t(m_previous[i]);
        change[i] = static_cast<uint64_t>(d < 0 ? -d : d);  // at most 2^32 - 1
    }
    m_previous = m_frame;
    for (size_t j = 0; j < size_t(kBandCount); ++j) {
        // Four values of each group of five; the old mean is not cleared, so it decays by a
        // quarter per frame.
        const uint64_t* values = &change[j * 5];
        uint64_t sum = uint64_t(std::max(m_mean[j], 0));
        for (int k = 0; k < 4; ++k) {
            sum += values[k];  // at most 2^31 + 4 * 2^32: no overflow
        }
        m_mean[j] = Saturate32(sum / 4);
        uint64_t squares = uint64_t(std::max(m_spread[j], 0));
        for (int k = 0; k < 4; ++k) {
            const int64_t diff = int64_t(values[k]) - int64_t(m_mean[j]);
            const uint64_t magnitude = static_cast<uint64_t>(diff < 0 ? -diff : diff);
            squares = SaturatingAdd(squares, magnitude * magnitude);  // magnitude < 2^32
        }
        m_spread[j] = Saturate32(IntegerSquareRoot(squares / 3));
    }
    if (m_counter > 2) {
        m_counter = 0;
        return true;
    }
    return false;
}

BandOutput BandAnalysis::Output() const {
    BandOutput out{};
    std::copy(m_mean.begin(), m_mean.end(), out.begin());
    return out;
}

}  // namespace q840::audio
