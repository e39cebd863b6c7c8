/*
 * Reads and writes the colour picker's JSON file through JsonFileStore, touching only the members
 * named below. Both writes read the whole file first and refuse to write over one that exists but
 * cannot be read. They then create the object and array members as needed, overwrite only the
 * slots that hold a value, set the selection and write the whole root back. ReadCollectedColours
 * walks the first kPaletteSlots collected entries and keeps those whose colour parses as
 * hexadecimal.
 */
#include "windows/PaletteFile.h"

#include <QString>
#include <cstdio>

#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"

namespace q840::windows {

namespace {

// Key spellings must match the stored file exactly, "pallet" included.
constexpr const char* kInfo = "coloroptioninfo";
constexpr const char* kPresets = "palletDialogcoloroption";
constexpr const char* kPresetSelected = "palletDialogcoloroption_selectitem";
constexpr const char* kCollected = "palletDialogcollectcoloroption";
constexpr const char* kCollectedSelected = "palletDialogcollectcoloroption_selectitem";

}  // namespace

std::string PaletteColourText(uint32_t argb) {
    // Nine bytes: eight digits plus the terminating null; %08X pads, so 0x00FF0000 gives
    // "00FF0000".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", unsigned(argb));
    return text;
}

bool EnsurePaletteFile(const std::filesystem::path& user, const std::filesystem::path& installed) {
    profile::JsonFileStore store;
    profile::JsonFileStore::ReadStatus status = profile::JsonFileStore::ReadStatus::Missing;
    // Only an Unreadable status stops here; any other null read (missing, empty, invalid) is
    // replaced by the installed copy.
    if (store.ReadJsonFile(user, &status).isNull()) {
        if (status == profile::JsonFileStore::ReadStatus::Unreadable) {
            return false;
        }
        const Json::Value copy = store.ReadJsonFile(installed);
        // A null installed file writes nothing, and the result stays true either way.
        if (!copy.isNull()) {
            store.WriteJsonFile(user, copy);
        }
    }
    return true;
}

CollectedColours ReadCollectedColours(const std::filesystem::path& file) {
    CollectedColours read;
    const Json::Value root = profile::JsonFileStore().ReadJsonFile(file);
    const Json::Value& info = profile::json::Member(root, kInfo);
    const Json::Value& list = profile::json::Member(info, kCollected);
    for (int i = 0; i < kPaletteSlots; ++i) {
        const Json::Value& entry = profile::json::Element(list, Json::ArrayIndex(i));
        const QString text = QString::fromStdString(
            profile::json::String(profile::json::Member(entry, "color")));
        bool ok = false;
        // Base 16 fails on empty or non-hexadecimal text, leaving that slot empty; "FFFFFFFF"
        // still fits in 32 bits.
        const uint32_t argb = text.toUInt(&ok, 16);
        if (ok) {
            // The mark as text (bytes that are not UTF-8 become replacement characters), so that
            // it writes back as it reads.
            const QString mark = QString::fromStdString(
                profile::json::String(profile::json::Member(entry, "UserData")));
            read.entries[size_t(i)] = CollectedColour{argb, mark.toStdString()};
        }
    }
    const Json::Value& selected = profile::json::Member(info, kCollectedSelected);
    // A missing or non-integral selection leaves selected empty.
    if (selected.isIntegral()) {
        read.selected = int(profile::json::Int(selected));
    }
    return read;
}

bool WritePresetColours(const std::filesystem::path& file, const PresetColours& colours,
                        int selected) {
    profile::JsonFileStore store;
    profile::JsonFileStore::ReadStatus status = profile::JsonFileStore::ReadStatus::Missing;
    Json::Value root = store.ReadJsonFile(file, &status);
    // Only Unreadable refuses; otherwise the read root is edited and written back.
    if (status == profile::JsonFileStore::ReadStatus::Unreadable) {
        return false;
    }
    Json::Value& info = profile::json::ObjectMember(root, kInfo);
    Json::Value& list = profile::json::ArrayMember(info, kPresets);
    for (int i = 0; i < kPaletteSlots; ++i) {
        // An empty optional leaves that slot in the file as it is.
        if (const std::optional<uint32_t>& colour = colours[size_t(i)]) {
            profile::json::AsObject(profile::json::ElementAt(list, Json::ArrayIndex(i)))["color"] =
                PaletteColourText(*colour);
        }
    }
    // The selection is written every time, whatever the slots hold.
    info[kPresetSelected] = selected;
    // A return of 0 from WriteJsonFile counts as success.
    return store.WriteJsonFile(file, root) == 0;
}

bool WriteCollectedColours(const std::filesystem::path& file, const CollectedSlots& entries,
                           int selected) {
    profile::JsonFileStore store;
    profile::JsonFileStore::ReadStatus status = profile::JsonFileStore::ReadStatus::Missing;
    Json::Value root = store.ReadJsonFile(file, &status);
    if (status == profile::JsonFileStore::ReadStatus::Unreadable) {
        return false;
    }
    Json::Value& info = profile::json::ObjectMember(root, kInfo);
    Json::Value& list = profile::json::ArrayMember(info, kCollected);
    for (int i = 0; i < kPaletteSlots; ++i) {
        // As for presets, an empty slot keeps the file's entry, while a filled one sets both
        // colour and mark.
        if (const std::optional<CollectedColour>& slot = entries[size_t(i)]) {
            Json::Value& entry =
                profile::json::AsObject(profile::json::ElementAt(list, Json::ArrayIndex(i)));
            entry["color"] = PaletteColourText(slot->argb);
            entry["UserData"] = slot->mark;
        }
    }
    info[kCollectedSelected] = selected;
    return store.WriteJsonFile(file, root) == 0;
}

}  // namespace q840::windows
