/*
 * Reads and writes a headset's settings and equalizer bands in the device's JSON node
 * m_deviceNode, and keeps what it read or wrote in the m_settings, m_eqBands, m_customEqNames and
 * m_customEqBands members. Settings are eight members of "SystemSetStages". Built-in bands sit in
 * "EQHzValueInfo" at the index EqIndexOfType gives, and custom bands sit in "CustomEQHzValueInfo"
 * at position k, with their names at the same position in "CustomEQNameInfo". Reading bands can
 * change the node, since a band without a value is given 0.
 */
#include "core/profile/CVa6533Profiledata.h"

#include "core/profile/JsonAccess.h"

namespace q840::profile {

using namespace json;

// Twelve rows of kBandCount values each.
const std::array<std::array<int32_t, CVa6533Profiledata::kBandCount>, 12>
    CVa6533Profiledata::kBuiltInEq = {{
        {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
        {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
        {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
        {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
        {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
        {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
        {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
        {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
        {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
        {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
    }};

namespace {
// Setting i of HeadsetSettings is read and written under kSettingKeys[i], so the order here fixes
// where each value goes in the profile.
constexpr const char* kSettingKeys[8] = {"MagicEnable",        "MagicType",      "EqType",
                                         "CustomEqSeletIndex", "MicInSelect",    "MicInValue",
                                         "MicMoniterSelect",   "MicMoniterValue"};
}  // namespace

HeadsetSettings CVa6533Profiledata::ReadHeadsetSettings() {
    HeadsetSettings s{};
    const Json::Value& stages = Member(m_deviceNode, "SystemSetStages");
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = MemberInt32(stages, kSettingKeys[i]);
    }
    // The cached settings are replaced on every read.
    m_settings = s;
    return s;
}

void CVa6533Profiledata::WriteHeadsetSettings(const HeadsetSettings& s) {
    m_settings = s;
    // Only the eight keys are assigned; other members of SystemSetStages stay.
    Json::Value& stages = ObjectMember(m_deviceNode, "SystemSetStages");
    for (size_t i = 0; i < s.size(); ++i) {
        stages[kSettingKeys[i]] = s[i];
    }
}

// The custom type gives -1, which makes ReadEqBands and WriteEqBands do nothing with
// EQHzValueInfo; types 1-12 map to themselves, and any other type, 0 or 13 for example, falls back
// to 1.
int CVa6533Profiledata::EqIndexOfType(int type) {
    if (type == kCustomEqType) {
        return -1;
    }
    if (type >= 1 && type <= 12) {
        return type;
    }
    return 1;
}

std::vector<int32_t> CVa6533Profiledata::ReadBands(Json::Value& sets, int index) {
    std::vector<int32_t> values;
    Json::Value& bands = AsArray(ElementAt(AsArray(sets), static_cast<Json::ArrayIndex>(index)));
    for (int i = 0; i < kBandCount; ++i) {
        Json::Value& band = ElementAt(bands, static_cast<Json::ArrayIndex>(i));
        // A null value is written back as 0, so a read fills missing band values into the node.
        Json::Value& value = AsObject(band)["value"];
        if (value.isNull()) {
            value = 0;
        }
        values.push_back(Int32(value));
    }
    return values;
}

void CVa6533Profiledata::WriteBands(Json::Value& sets, int index,
                                    const std::vector<int32_t>& values) {
    Json::Value& bands = AsArray(ElementAt(AsArray(sets), static_cast<Json::ArrayIndex>(index)));
    // Writes min(values.size(), kBandCount) bands: extra values are ignored, and bands past a
    // short list keep their values.
    for (size_t i = 0; i < values.size() && i < size_t(kBandCount); ++i) {
        AsObject(ElementAt(bands, static_cast<Json::ArrayIndex>(i)))["value"] = values[i];
    }
}

std::vector<int32_t> CVa6533Profiledata::ReadEqBands(int type) {
    const int u = EqIndexOfType(type);
    if (u < 0) {
        // The custom type clears the cached bands and returns empty, since custom bands are read
        // by ReadCustomEqBands.
        m_eqBands.clear();
        return {};
    }
    m_eqBands = ReadBands(ArrayMember(m_deviceNode, "EQHzValueInfo"), u);
    return m_eqBands;
}

void CVa6533Profiledata::WriteEqBands(int type, const std::vector<int32_t>& values) {
    const int u = EqIndexOfType(type);
    if (u < 0) {
        return;
    }
    WriteBands(ArrayMember(m_deviceNode, "EQHzValueInfo"), u, values);
}

std::vector<std::wstring> CVa6533Profiledata::ReadCustomEqNames() {
    std::vector<std::wstring> names;
    const Json::Value& list = Member(m_deviceNode, "CustomEQNameInfo");
    if (list.isArray()) {
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            names.push_back(Utf8ToWide(String(Member(list[i], "Name"))));
        }
    }
    m_customEqNames = names;
    return names;
}

void CVa6533Profiledata::WriteCustomEqNames(const std::vector<std::wstring>& names) {
    m_customEqNames = names;
    // The name list is rebuilt from scratch, so any other member of the old entries is dropped.
    Json::Value list(Json::arrayValue);
    for (const std::wstring& name : names) {
        Json::Value e(Json::objectValue);
        e["Name"] = WideToUtf8(name);
        list.append(e);
    }
    AsObject(m_deviceNode)["CustomEQNameInfo"] = list;
}

std::vector<int32_t> CVa6533Profiledata::ReadCustomEqBands(int k) {
    if (k < 0 || k >= kMaxCustomEq) {
        return {};
    }
    m_customEqBands = ReadBands(ArrayMember(m_deviceNode, "CustomEQHzValueInfo"), k);
    return m_customEqBands;
}

void CVa6533Profiledata::WriteCustomEqBands(int k, const std::vector<int32_t>& values) {
    if (k < 0 || k >= kMaxCustomEq) {
        return;
    }
    WriteBands(ArrayMember(m_deviceNode, "CustomEQHzValueInfo"), k, values);
}

void CVa6533Profiledata::RemoveCustomEq(int k) {
    if (k < 0) {
        return;
    }
    // The same position is removed from the names and from the band sets so the two lists stay
    // aligned; a list shorter than k + 1 is left as it is.
    for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
        Json::Value& list = ArrayMember(m_deviceNode, key);
        Json::Value removed;
        if (static_cast<Json::ArrayIndex>(k) < list.size()) {
            list.removeIndex(static_cast<Json::ArrayIndex>(k), &removed);
        }
    }
    // Refreshes m_customEqNames from the node after the removal.
    ReadCustomEqNames();
}

}  // namespace q840::profile
