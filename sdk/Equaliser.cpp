/*
 * Holds the parts of the equaliser that need no PipeWire connection. These are the filter-chain
 * module's argument text, the test that picks the headset's sink among PipeWire nodes, the lookup
 * of a node name in default-sink metadata, and the mapping of the host's equaliser property names
 * onto an IEqualiser. EqualiserProperty is the only function that calls into another object, the
 * IEqualiser it is given; the others only compute from their arguments.
 */
#include "sdk/Equaliser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace q840::sdk {

namespace {

// Compared with the numbers parsed from the "device.vendor.id" and "device.product.id" properties
// of a node or device.
constexpr unsigned kHeadsetVendor = 0x0C76;
constexpr unsigned kHeadsetProduct = 0x1630;

// A quoted SPA JSON string.
std::string Quoted(const std::string& text) {
    // Backslash-escapes quotes and backslashes and drops every byte below 0x20, so a name can
    // neither end the string early nor break its line. For example, a"b becomes "a\"b".
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        if (static_cast<unsigned char>(c) >= 0x20) {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// A missing key reads as an empty string, which none of the comparisons in this file accepts as a
// match.
std::string Find(const Properties& props, const char* key) {
    const auto it = props.find(key);
    return it != props.end() ? it->second : std::string();
}

// "0x0c76" or "0c76": the number, or -1.
long Hex(const std::string& text) {
    if (text.empty()) {
        return -1;
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 16);
    // strtol with base 16 takes an optional 0x prefix. Anything left after the digits, as in "0c76
    // " or "12g", turns the result into -1.
    return end != nullptr && *end == '\0' ? value : -1;
}

bool CarriesHeadsetIds(const Properties& props) {
    return Hex(Find(props, "device.vendor.id")) == long(kHeadsetVendor) &&
           Hex(Find(props, "device.product.id")) == long(kHeadsetProduct);
}

}  // namespace

// Holds a gain within kMinGainDb..kMaxGainDb: 35 becomes 20 and -25 becomes -20.
int32_t ClampGain(int32_t db) {
    return std::clamp(db, int32_t(kMinGainDb), int32_t(kMaxGainDb));
}

// Bands are counted from 0 here but named from 1, so band 0 is "band1:Gain".
std::string GainControl(int band) {
    return "band" + std::to_string(band + 1) + ":Gain";
}

std::string FilterChainArgs(const std::string& headsetSink, const Gains& gains) {
    std::string nodes, links;
    char control[160];
    // Each band becomes a bq_peaking node; band 3 with a gain of 4, for example, gets "Freq =
    // 125.0 Q = 1.41 Gain = 4.0". The links join bandN:Out to bandN+1:In, so the filters run in
    // series from band1:In to band10:Out.
    for (int i = 0; i < kEqualiserBands; ++i) {
        std::snprintf(control, sizeof control, "Freq = %.1f Q = %.2f Gain = %d.0",
                      kBandHz[size_t(i)], kBandQ, ClampGain(gains[size_t(i)]));
        nodes += "      { type = builtin name = band" + std::to_string(i + 1) +
                 " label = bq_peaking control = { " + control + " } }\n";
        if (i > 0) {
            links += "      { output = \"band" + std::to_string(i) + ":Out\" input = \"band" +
                     std::to_string(i + 1) + ":In\" }\n";
        }
    }
    // The chain's input is the sink named kEqualiserSinkName. Its output is passive, targets
    // headsetSink and is marked not to be reconnected elsewhere.
    return std::string("{\n") +
           "  node.description = \"Headset equaliser\"\n"
           "  media.name = \"Headset equaliser\"\n"
           "  audio.channels = 2\n"
           "  audio.position = [ FL FR ]\n"
           "  filter.graph = {\n"
           "    nodes = [\n" +
           nodes +
           "    ]\n"
           "    links = [\n" +
           links +
           "    ]\n"
           "    inputs = [ \"band1:In\" ]\n"
           "    outputs = [ \"band" +
           std::to_string(kEqualiserBands) + ":Out\" ]\n" +
           "  }\n"
           "  capture.props = {\n"
           "    node.name = " +
           Quoted(kEqualiserSinkName) + "\n" +
           "    node.description = \"Headset (equaliser)\"\n"
           "    media.class = Audio/Sink\n"
           "  }\n"
           "  playback.props = {\n"
           "    node.name = " +
           Quoted(kEqualiserOutputName) + "\n" +
           "    node.description = \"Headset equaliser output\"\n"
           "    node.passive = true\n"
           "    node.dont-reconnect = true\n"
           "    target.object = " +
           Quoted(headsetSink) + "\n" +
           "  }\n"
           "}\n";
}

// The node must be an Audio/Sink that is not the equaliser's own sink. After that, USB ids on the
// node or on its device decide. Failing those, and only with a known card, the node's ALSA card
// properties or the card part of api.alsa.path must equal the card number.
bool IsHeadsetSink(const Properties& node, const Properties* device, int alsaCard) {
    if (Find(node, "media.class") != "Audio/Sink" ||
        Find(node, "node.name") == kEqualiserSinkName) {
        return false;
    }
    if (CarriesHeadsetIds(node) || (device != nullptr && CarriesHeadsetIds(*device))) {
        return true;
    }
    if (alsaCard < 0) {
        return false;
    }
    const std::string card = std::to_string(alsaCard);
    if (Find(node, "api.alsa.pcm.card") == card || Find(node, "alsa.card") == card) {
        return true;
    }
    // "hw:2,0" or "front:2" as the node's ALSA path.
    const std::string path = Find(node, "api.alsa.path");
    const size_t colon = path.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    // Only the text between the colon and the first comma is compared. With card 2, "hw:2,0" and
    // "front:CARD=2" match, but "hw:12,0" does not.
    const std::string_view rest = std::string_view(path).substr(colon + 1);
    return rest.substr(0, rest.find(',')) == card ||
           rest.substr(0, rest.find(',')) == "CARD=" + card;
}

// A plain text scan rather than a JSON parse: it finds the first "name" key, where +6 skips that
// quoted key itself, then takes the next quoted text. So { "name": "abc" } gives "abc", and a
// missing key or quote gives an empty string.
std::string MetadataName(const std::string& json) {
    const size_t key = json.find("\"name\"");
    const size_t open = key == std::string::npos ? key : json.find('"', key + 6);
    const size_t close = open == std::string::npos ? open : json.find('"', open + 1);
    return close == std::string::npos ? std::string() : json.substr(open + 1, close - open - 1);
}

int EqualiserProperty(IEqualiser& eq, const std::string& name, bool set, int32_t value,
                      std::string* answer) {
    int band = -1;
    if (name.rfind("EQ_Slider", 0) == 0) {
        const std::string number = name.substr(9);
        // Only one or two digits after "EQ_Slider" name a band. EQ_Slider1 to EQ_Slider10 become
        // bands 0 to 9, while EQ_Slider0, EQ_Slider11 and EQ_Slider3x fail.
        band = number.empty() || number.size() > 2 ||
                       number.find_first_not_of("0123456789") != std::string::npos
                   ? -1
                   : std::atoi(number.c_str()) - 1;
        if (band < 0 || band >= kEqualiserBands) {
            return -1;
        }
    } else if (name != "Enable_EQ_GFX") {
        return -1;
    }
    // Unknown names were already rejected above. Here every equaliser property fails while the
    // state is anything but ready; null asks for the state without its reason text.
    if (eq.State(nullptr) != EqualiserState::kReady) {
        return -1;
    }
    if (band < 0) {
        if (set) {
            // Only 0 and 1 are accepted; any other value fails without calling SetEnabled.
            return value == 0 || value == 1 ? (eq.SetEnabled(value == 1) ? 0 : -1) : -1;
        }
        *answer = eq.Enabled() ? "1" : "0";
        return 0;
    }
    if (set) {
        // The gain is passed on as given; the IEqualiser decides its range, and Gain reports what
        // it kept.
        return eq.SetGain(band, value) ? 0 : -1;
    }
    *answer = std::to_string(eq.Gain(band));
    return 0;
}

}  // namespace q840::sdk
