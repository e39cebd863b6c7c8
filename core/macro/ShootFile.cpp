/*
 * Reads, checks, edits and copies shoot pattern files. ShootFile works on a parsed root, and
 * ShootStore moves whole files between the factory and working folders. Read loads at most
 * kMaxShootFileBytes, parses the text, clamps values with ClampValues and then runs Check; only an
 * Ok result hands out the root or the bytes. GetBullet and SetBullet reach bullet b through its
 * six steps starting at 6b, and SetBullet first replaces events that fail Check with Blank's. Each
 * ShootStore copy takes its bytes from an Ok Read, so nothing that fails Check is written.
 */
#include "core/macro/ShootFile.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/macro/BoundedRead.h"
#include "core/macro/MacroEvent.h"
#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"

namespace q840::macro {

namespace fs = std::filesystem;
namespace json = profile::json;

namespace {

// Offsets of the steps inside a bullet.
enum BulletStep : int {
    // A step's index is bullet * kShootStepsPerBullet + offset: bullet 2's vertical move is step 2
    // * 6 + 3 = 15.
    kPress = 0,
    kRelease = 1,
    kMoveX = 2,
    kMoveY = 3,
    kResetX = 4,
    kResetY = 5,
};

// true gives "down", which the header reads as a left or upward move.
const char* Direction(bool down) {
    return down ? "down" : "up";
}

// Builds a step with all four members, so a step SetBullet puts in place keeps nothing of the one
// it replaces.
Json::Value Step(const char* action, int button, int delay, int type) {
    Json::Value step(Json::objectValue);
    step["Action"] = action;
    step["Button"] = button;
    step["Delay"] = delay;
    step["Type"] = type;
    return step;
}

// Any BoundedRead result other than Ok and Missing ends up as Unreadable after the switch.
ShootCheck ReadBytes(const fs::path& path, std::string* bytes) {
    switch (ReadRegularFile(path, kMaxShootFileBytes, bytes)) {
        case BoundedRead::Ok:
            return ShootCheck::Ok;
        case BoundedRead::Missing:
            return ShootCheck::Missing;
        case BoundedRead::Unreadable:
            break;
    }
    return ShootCheck::Unreadable;
}

}  // namespace

// Gun 2 gives "ShootData_2.Shoot"; an empty name makes WorkFile and FactoryFile return an empty
// path.
std::string ShootFileName(int gun) {
    if (gun < 0 || gun >= kShootGuns) {
        return {};
    }
    return "ShootData_" + std::to_string(gun) + ".Shoot";
}

// Checks run in order and the first failure decides the result; a root that is not an object is
// NotJson before its steps are looked at.
ShootCheck ShootFile::Check(const Json::Value& root) {
    if (!root.isObject()) {
        return ShootCheck::NotJson;
    }
    const Json::Value& events = json::Member(root, "Events");
    if (!events.isArray() || events.size() != Json::ArrayIndex(kShootFileSteps)) {
        return ShootCheck::WrongShape;
    }
    for (Json::ArrayIndex i = 0; i < events.size(); ++i) {
        const std::optional<MacroEvent> step = MacroEvent::FromJson(events[i]);
        // The button must fit kMaxShootMove and the type a byte; an element FromJson cannot read
        // fails the whole file.
        if (!step || step->button < 0 || step->button > kMaxShootMove || step->type < 0 ||
            step->type > 0xFF) {
            return ShootCheck::WrongShape;
        }
        const long long delay = ParseDelay(step->delay);
        if (delay < 0 || delay > kMaxStepDelay) {
            return ShootCheck::WrongShape;
        }
        // place is the offset within the bullet: i = 15 gives 3, which must be a vertical move.
        // Only offsets 2 and 3 are tested for their type.
        const int place = int(i) % kShootStepsPerBullet;
        if ((place == kMoveX && step->type != kStepMoveHorizontal) ||
            (place == kMoveY && step->type != kStepMoveVertical)) {
            return ShootCheck::WrongShape;
        }
    }
    return ShootCheck::Ok;
}

// Only steps that FromJson reads and for which ClampToRecord returns true are rewritten, and only
// their Button and Delay; other members stay.
bool ShootFile::ClampValues(Json::Value& root) {
    if (!root.isObject() || !root.isMember("Events") || !root["Events"].isArray()) {
        return false;
    }
    bool changed = false;
    for (Json::Value& step : root["Events"]) {
        std::optional<MacroEvent> event = MacroEvent::FromJson(step);
        if (!event || !ClampToRecord(*event)) {
            continue;
        }
        step["Button"] = event->button;
        // The delay keeps its JSON kind: text is replaced by the clamped text, and a number by the
        // parsed clamped value as an int.
        if (step["Delay"].isString()) {
            step["Delay"] = event->delay;
        } else {
            step["Delay"] = static_cast<int>(ParseDelay(event->delay));
        }
        changed = true;
    }
    return changed;
}

// *root is reset first, so every failure leaves it null rather than holding an earlier file.
ShootCheck ShootFile::Read(const fs::path& path, Json::Value* root, std::string* bytes) {
    if (root != nullptr) {
        *root = Json::Value();
    }
    std::string data;
    if (const ShootCheck read = ReadBytes(path, &data); read != ShootCheck::Ok) {
        return read;
    }
    Json::Value parsed = profile::JsonFileStore::ParseText(data);
    // Clamping comes before Check so that a move of 300 becomes 255 and passes, instead of failing
    // the button range test in Check.
    const bool clamped = ClampValues(parsed);
    const ShootCheck check = Check(parsed);
    if (check != ShootCheck::Ok) {
        return check;
    }
    // Without clamping the original bytes are handed out unchanged, so an import or export copies
    // the file byte for byte.
    if (clamped) {
        data = profile::JsonFileStore::StoredText(parsed);
    }
    if (root != nullptr) {
        *root = std::move(parsed);
    }
    if (bytes != nullptr) {
        *bytes = std::move(data);
    }
    return ShootCheck::Ok;
}

// A step that FromJson cannot read leaves its fields at zero, so an unchecked root still gives a
// ShootBullet.
ShootBullet ShootFile::GetBullet(const Json::Value& root, int bullet) {
    ShootBullet shown;
    if (bullet < 0 || bullet >= kShootBullets) {
        return shown;
    }
    const Json::Value& events = json::Member(root, "Events");
    const auto at = [&](int place) {
        return MacroEvent::FromJson(
            json::Element(events, Json::ArrayIndex(bullet * kShootStepsPerBullet + place)));
    };
    const std::optional<MacroEvent> x = at(kMoveX);
    const std::optional<MacroEvent> y = at(kMoveY);
    // The direction shown is the one the mouse plays: only "down" is a press (a left or an
    // upward move), exactly as the step's device record takes it.
    if (x) {
        // Clamped again because the root may not have gone through Read or Check.
        shown.x = std::clamp(x->button, 0, kMaxShootMove);
        shown.left = x->IsDown();
    }
    if (y) {
        shown.y = std::clamp(y->button, 0, kMaxShootMove);
        shown.up = y->IsDown();
        // The bullet's pause is the delay of its vertical move, offset 3, which SetBullet also
        // writes there.
        shown.delay = ShownDelay(y->delay);
    }
    return shown;
}

Json::Value ShootFile::Blank() {
    // Built once: a copy of 180 steps costs less than building them again for every use.
    static const Json::Value blank = [] {
        Json::Value root(Json::objectValue);
        Json::Value& events = root["Events"] = Json::Value(Json::arrayValue);
        // Each bullet gets the same press, release and four zero moves that SetBullet writes, with
        // delays 10 and 5 on the press and the horizontal move.
        for (int b = 0; b < kShootBullets; ++b) {
            events.append(Step("down", 1, 10, kStepMouseButton));
            events.append(Step("up", 1, 0, kStepMouseButton));
            events.append(Step("up", 0, 5, kStepMoveHorizontal));
            events.append(Step("up", 0, 0, kStepMoveVertical));
            events.append(Step("up", 0, 0, kStepMoveHorizontal));
            events.append(Step("up", 0, 0, kStepMoveVertical));
        }
        return root;
    }();
    return blank;
}

bool ShootFile::SetBullet(Json::Value& root, int bullet, ShootBullet value) {
    if (bullet < 0 || bullet >= kShootBullets) {
        return false;
    }
    // The whole root is checked, not just this bullet, so after this the events hold 180 steps and
    // put below always hits an existing index.
    if (Check(root) != ShootCheck::Ok) {
        // Other members of an object are kept; its steps were not a pattern.
        Json::Value blank = Blank();
        if (root.isObject()) {
            root["Events"] = std::move(blank["Events"]);
        } else {
            root = std::move(blank);
        }
    }
    // A step carries a distance of at most 255: a larger number would reach the mouse as its
    // low byte, a different pull than the one typed.
    value.x = std::clamp(value.x, 0, kMaxShootMove);
    value.y = std::clamp(value.y, 0, kMaxShootMove);
    // For example, a value of 300 becomes 255 and a delay of 70000 becomes kMaxStepDelay.
    value.delay = std::clamp(value.delay, 0, kMaxStepDelay);
    Json::Value& events = root["Events"];
    const auto put = [&](int place, Json::Value step) {
        events[Json::ArrayIndex(bullet * kShootStepsPerBullet + place)] = std::move(step);
    };
    put(kPress, Step("down", 1, 10, kStepMouseButton));
    put(kRelease, Step("up", 1, 0, kStepMouseButton));
    put(kMoveX, Step(Direction(value.left), value.x, 5, kStepMoveHorizontal));
    put(kMoveY, Step(Direction(value.up), value.y, value.delay, kStepMoveVertical));
    // The reset steps repeat the bullet's directions with a distance of 0.
    put(kResetX, Step(Direction(value.left), 0, 0, kStepMoveHorizontal));
    put(kResetY, Step(Direction(value.up), 0, 0, kStepMoveVertical));
    return true;
}

std::vector<protocol::MacroStep> ShootFile::Steps(const Json::Value& root) {
    std::vector<protocol::MacroStep> steps;
    if (Check(root) != ShootCheck::Ok) {
        return steps;
    }
    const Json::Value& events = root["Events"];
    steps.reserve(events.size());
    for (const Json::Value& e : events) {
        // Check has already read every element with FromJson, which is why dereferencing its
        // result here holds.
        steps.push_back(ToMacroStep(*MacroEvent::FromJson(e)));
    }
    return steps;
}

// --- the working files ------------------------------------------------------------------------

fs::path ShootStore::WorkFile(int gun) const {
    // Empty when the gun is outside 0-3 or SetFolders has not given a working folder; the callers
    // treat an empty path as failure.
    const std::string name = ShootFileName(gun);
    return name.empty() || m_work.empty() ? fs::path() : m_work / name;
}

fs::path ShootStore::FactoryFile(int gun) const {
    const std::string name = ShootFileName(gun);
    return name.empty() || m_factory.empty() ? fs::path() : m_factory / name;
}

int ShootStore::InitWorkingFiles() const {
    int ready = 0;
    for (int gun = 0; gun < kShootGuns; ++gun) {
        const fs::path work = WorkFile(gun);
        const ShootCheck check = ShootFile::Read(work, nullptr);
        if (check == ShootCheck::Ok) {
            ++ready;
            continue;
        }
        std::string factory;
        if (work.empty() ||
            ShootFile::Read(FactoryFile(gun), nullptr, &factory) != ShootCheck::Ok) {
            continue;  // nothing to put in its place: whatever is there stays
        }
        // A file that is there but bad (Unreadable, NotJson, WrongShape) is renamed to name +
        // ".bad"; when that rename fails the gun is skipped and the file stays.
        if (check != ShootCheck::Missing) {
            // Not a pattern the program can use, but it may be the user's: it goes beside the
            // fresh copy instead of under it, and a file that cannot be moved stays in place.
            std::error_code error;
            fs::path kept = work;
            kept += kBadShootFileSuffix;
            fs::rename(work, kept, error);
            if (error) {
                continue;
            }
        }
        // WriteFileBytes returns 0 on success; a failed write leaves the gun uncounted.
        if (profile::JsonFileStore().WriteFileBytes(work, factory) == 0) {
            ++ready;
        }
    }
    return ready;
}

bool ShootStore::RestoreGun(int gun) const {
    std::string bytes;
    const fs::path target = WorkFile(gun);
    // The factory bytes may be in stored form when Read had to clamp them.
    if (target.empty() || ShootFile::Read(FactoryFile(gun), nullptr, &bytes) != ShootCheck::Ok) {
        return false;
    }
    return profile::JsonFileStore().WriteFileBytes(target, bytes) == 0;
}

ShootCheck ShootStore::ImportGun(int gun, const fs::path& file) const {
    const fs::path target = WorkFile(gun);
    if (target.empty()) {
        return ShootCheck::Missing;
    }
    std::string bytes;
    const ShootCheck check = ShootFile::Read(file, nullptr, &bytes);
    if (check != ShootCheck::Ok) {
        return check;
    }
    // A failed write is reported as Unreadable, the same value as an unreadable source.
    return profile::JsonFileStore().WriteFileBytes(target, bytes) == 0 ? ShootCheck::Ok
                                                                       : ShootCheck::Unreadable;
}

bool ShootStore::ExportGun(int gun, const fs::path& file) const {
    std::string bytes;
    // The working file must read as a pattern, so a bad one is never exported.
    if (file.empty() || ShootFile::Read(WorkFile(gun), nullptr, &bytes) != ShootCheck::Ok) {
        return false;
    }
    return profile::JsonFileStore().WriteFileBytes(file, bytes) == 0;
}

}  // namespace q840::macro
