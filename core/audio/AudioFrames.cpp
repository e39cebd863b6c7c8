#include "core/audio/AudioFrames.h"

#include <algorithm>
#include <cstring>

#include "core/audio/RecorderLink.h"

namespace q840::audio {

int AudioFrames::Take(uint64_t kind, const void* data, size_t size, IAudioFrameSink* sink) {
    if (size == 0 || data == nullptr) {
        return 0;
    }
    if (kind == kKindLevelFrame) {
        ++m_levelFrames;
        if (m_analysis.TakeLevelFrame(data, size) && sink != nullptr) {
            const BandOutput out = m_analysis.Output();
            sink->SetAudioLevels(out.data(), int(out.size()));
            ++m_outputsSent;
        }
        return 1;
    }
    if (kind == kKindColourFrame) {
        ++m_colourFrames;
        // A shorter frame leaves the rest as the last one had it, like the level frame.
        std::memcpy(m_colour.data(), data, std::min(size, m_colour.size()));
        if (sink != nullptr) {
            sink->SetAudioColours(m_colour.data(), kColourBytesSent);
        }
        return 2;
    }
    return 0;
}

}  // namespace q840::audio
