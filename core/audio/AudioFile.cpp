/*
 * Loads and stores the audio style presets in the per-user working copy of the audio settings JSON
 * file. Loading falls back to the factory copy and may write it as the working copy; storing reads
 * the working file, replaces one member and writes the file back.
 */
#include "core/audio/AudioFile.h"

#include "core/base/DebugLine.h"
#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"

namespace q840::audio {

namespace {

namespace json = profile::json;
using profile::JsonFileStore;

constexpr char kDeviceKey[] = "Device";
constexpr char kInfoKey[] = "AudioLightInfo";

}  // namespace

AudioFileLoad LoadAudioFile(const std::filesystem::path& workingFile,
                            const std::filesystem::path& factoryFile) {
    JsonFileStore store;
    AudioFileLoad result;
    JsonFileStore::ReadStatus status = JsonFileStore::ReadStatus::Ok;
    // The read status is kept so an unreadable working copy can be told apart from one that has no
    // "Device".
    Json::Value device = json::Member(store.ReadJsonFile(workingFile, &status), kDeviceKey);
    if (device.isNull()) {
        const Json::Value factory = store.ReadJsonFile(factoryFile);
        // The factory copy replaces the working copy only when the working copy was not unreadable
        // and the factory copy gave a value; a write result of 0 counts as success.
        if (status != JsonFileStore::ReadStatus::Unreadable && !factory.isNull()) {
            result.workingCopyMade = store.WriteJsonFile(workingFile, factory) == 0;
        }
        // Its "Device" is used even when the copy was not written.
        device = json::Member(factory, kDeviceKey);
    }
    result.styles = AudioStyleSet::FromJson(json::Member(device, kInfoKey));
    return result;
}

bool StoreAudioFile(const std::filesystem::path& workingFile, const AudioStyleSet& styles) {
    JsonFileStore store;
    JsonFileStore::ReadStatus status = JsonFileStore::ReadStatus::Ok;
    Json::Value root = store.ReadJsonFile(workingFile, &status);
    if (status == JsonFileStore::ReadStatus::Unreadable) {
        DebugLine("audio settings not stored: the file cannot be read");
        return false;
    }
    // The rest of "Device" stays as the file has it.
    json::ObjectMember(root, kDeviceKey)[kInfoKey] = styles.ToJson();
    // Success means the write returned 0.
    return store.WriteJsonFile(workingFile, root) == 0;
}

}  // namespace q840::audio
