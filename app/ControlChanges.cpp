// The control interface's changes of the mouse's profiles, buttons and macros: q840ctl's own
// words and texts, done with the window's profile bar, key model and macro editor, so the window
// shows every change at once and the mouse gets one commit.
#include <string>
#include <vector>

#include "app/ControlCommands.h"
#include "app/ProfileFollowing.h"
#include "controls/CDeviceProfileUI.h"
#include "core/base/ControlInterface.h"
#include "core/macro/MacroStore.h"
#include "core/protocol/codecs/KeyTable.h"
#include "core/session/MouseDevice.h"
#include "ctl/CtlButtons.h"
#include "ctl/CtlMacros.h"
#include "ctl/CtlMouseProfile.h"
#include "ctl/CtlProfiles.h"
#include "editors/CMacroControlUI.h"
#include "pages/COrvenixMouseDevice.h"

namespace q840 {

namespace {

using Answer = ipc::IControlHandler::Answer;

// Builds a failed answer: the error's name (read as Latin-1) and the text shown to the caller.
Answer Error(const char* name, const std::string& text) {
    return {QString::fromLatin1(name), QString::fromStdString(text)};
}

// An answer with an empty error name is a success; only the text is passed back.
Answer Done(const std::string& text) {
    return {QString(), QString::fromStdString(text)};
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Converts the caller's words one by one so the shared parsers in ctl can work on them.
std::vector<std::string> Words(const QStringList& words) {
    std::vector<std::string> typed;
    for (const QString& w : words) {
        typed.push_back(w.toStdString());
    }
    return typed;
}

// Name of the stored current profile; a selection outside the list (for instance -1 when none is
// stored) gives an empty name.
std::string CurrentName(const controls::CDeviceProfileUI& bar) {
    const int selected = bar.List().StoredSelection();
    return selected >= 0 && selected < bar.List().Count()
               ? bar.List().Entries()[size_t(selected)].name
               : std::string();
}

// The device is not one this program works with: nothing is sent to it.
bool Muted(pages::COrvenixMouseDevice& page) {
    return page.CommandProtocol().IsMuted();
}

// Told when the mouse is muted; SetButton sends nothing in that case.
constexpr const char* kUnknownMouse =
    "the mouse's information record is not one the program knows: nothing is sent to it";
// Appended to a device error when the profile file was saved but the mouse did not take all of the
// change.
constexpr const char* kKeptForLater =
    "; the profile keeps the change, and the program writes it to the mouse when it is back";

}  // namespace

// Checks the sub-command and its word count first: ProfileWords counts one word more than the
// caller sends, so "rename 2 Work" (three words) passes only if ProfileWords("rename") is 4. Any
// other sub-command, or a wrong count, ends with the usage text.
Answer ControlCommands::ChangeProfile(const QStringList& words) {
    const std::vector<std::string> typed = Words(words);
    const std::string sub = typed.empty() ? "" : typed[0];
    if ((sub != "new" && sub != "copy" && sub != "rename" && sub != "delete") ||
        typed.size() + 1 != ctl::ProfileWords(sub)) {
        return Error(control::kErrorUsage,
                     "ChangeProfile takes new, copy NAME-OR-NUMBER, rename NAME-OR-NUMBER NAME or "
                     "delete NAME-OR-NUMBER, as q840ctl profile");
    }
    Answer answer;
    // A command of the window waiting on the user acts on the profile it took when it started.
    if (WindowBusy(&answer)) {
        return answer;
    }
    pages::COrvenixMouseDevice* page = nullptr;
    // Fills `answer` and `page`; a null bar means there is no mouse page or bar, and `answer`
    // already says why.
    controls::CDeviceProfileUI* bar = MouseProfileBar(&answer, &page);
    if (bar == nullptr) {
        return answer;
    }
    const profile::ProfileList& list = bar->List();
    // Both refusal texts are built before the branches because new, copy, rename and delete share
    // them.
    const std::string notWritten =
        "the profiles in " + list.ListFilePath().parent_path().string() +
        " could not be written (read-only or full?): nothing was changed";
    const std::string limit = "the mouse has " + std::to_string(profile::kMaxProfiles) +
                              " profiles, as many as it can keep: delete one first";
    if (sub == "new") {
        // NewProfile's results: 0 made, 1 the profile limit reached, anything else the list could
        // not be written. The new profile is last, so Count() is its 1-based number.
        switch (bar->NewProfile()) {
            case 0:
                return Done("made profile " + std::to_string(list.Count()) + " " +
                            Quoted(list.Entries().back().name) + " with the factory settings");
            case 1:
                return Error(control::kErrorUsage, limit);
            default:
                return Error(control::kErrorDevice, notWritten);
        }
    }
    std::string why;
    // Resolves NAME-OR-NUMBER to an index; a negative index comes with the reason in `why`.
    const int index = ctl::FindProfile(list, typed[1], &why);
    if (index < 0) {
        return Error(control::kErrorUsage, why);
    }
    // Copied now, because copy and delete change the list the reference would point into.
    const std::string name = list.Entries()[size_t(index)].name;
    if (sub == "copy") {
        // Same result codes as NewProfile; the copy is appended, so the last entry and Count()
        // describe it.
        switch (bar->CopyProfile(index)) {
            case 0:
                return Done("copied profile " + Quoted(name) + " as profile " +
                            std::to_string(list.Count()) + " " +
                            Quoted(list.Entries().back().name));
            case 1:
                return Error(control::kErrorUsage, limit);
            default:
                return Error(control::kErrorDevice, notWritten);
        }
    }
    // Following is optional: without the host's accessor, or when it returns null, no rules are
    // told of the change.
    ProfileFollowing* following = m_host.following ? m_host.following() : nullptr;
    if (sub == "rename") {
        // The name is checked against the list before anything is written; a non-empty refusal is
        // the reason.
        const std::string refusal = ctl::ProfileNameRefusal(list, index, typed[2]);
        if (!refusal.empty()) {
            return Error(control::kErrorUsage, refusal);
        }
        // RenameProfile reports success with 1, unlike the 0 of new, copy and delete.
        if (bar->RenameProfile(QString::fromStdString(typed[2]), index) != 1) {
            return Error(control::kErrorDevice, notWritten);
        }
        if (following != nullptr) {
            following->ProfilesChanged(*page);
        }
        return Done("renamed profile " + std::to_string(index + 1) + " " + Quoted(name) + " to " +
                    Quoted(typed[2]));
    }
    // Refused before DeleteProfile is called, so the list is never left empty.
    if (list.Count() < 2) {
        return Error(control::kErrorUsage, "profile " + Quoted(name) +
                                               " is the mouse's only profile: the mouse always "
                                               "keeps one");
    }
    // Taken before the delete, because the delete moves the stored selection.
    const bool current = index == list.StoredSelection();
    int next = 0;
    // 0 is success; `next` receives the profile that takes the deleted one's place.
    if (bar->DeleteProfile(&next, index) != 0) {
        return Error(control::kErrorDevice, notWritten);
    }
    std::string done = "deleted profile " + Quoted(name);
    if (current) {
        // The profile before it becomes current at once, as the window's delete does: the page
        // must not save into the file just deleted.
        bool switched = false;
        // A muted mouse gets no switch command; `switched` stays false and the page is moved over
        // locally instead.
        if (!Muted(*page)) {
            const protocol::CDeviceProtocol::GiveUpScope bound(page->CommandProtocol());
            // The switch runs while `bound` holds the page's command protocol and reports whether
            // it worked.
            switched = m_host.switchProfile(*page, next);
        }
        if (!switched) {
            // Nothing goes to the mouse, but the page leaves the deleted profile's file all the
            // same.
            page->SetProfileFileName(bar->GetCurrentProfileId());
            page->LoadProfile();
            page->RefreshControls();
        }
        // Only a deleted current profile names the profile now in use.
        done += "\nprofile: " + CurrentName(*bar);
    }
    if (following != nullptr) {
        following->ProfilesChanged(*page);
    }
    // The delete itself worked, so the error text keeps only its first line and replaces the
    // "profile:" line with the warning.
    if (current && page->HasPendingWrites()) {
        return Error(control::kErrorDevice,
                     done.substr(0, done.find('\n')) + "; profile " + Quoted(CurrentName(*bar)) +
                         " is current, but the mouse did not take all of it (asleep, out of "
                         "range or pulled out)" +
                         kKeptForLater);
    }
    return Done(done);
}

// Parses the words before touching the window, so a usage error answers even while the window is
// busy or no mouse is attached.
Answer ControlCommands::SetButton(const QStringList& words) {
    std::string why;
    const auto choice = ctl::ParseButton(Words(words), &why);
    if (!choice) {
        return Error(control::kErrorUsage, why);
    }
    Answer answer;
    if (WindowBusy(&answer)) {
        return answer;
    }
    pages::COrvenixMouseDevice* page = Mouse(&answer);
    if (page == nullptr) {
        return answer;
    }
    if (Muted(*page)) {
        return Error(control::kErrorDevice, kUnknownMouse);
    }
    session::MouseDevice& model = page->Model();
    // A fresh store read from the device folder supplies the macro names that a macro choice may
    // refer to.
    macro::MacroStore macros;
    macros.SetFolder(model.Files().deviceFolder);
    macros.LoadMacroIndex();
    const std::vector<std::string> macroNames = macros.Names();
    profile::CMouseProfiledata& data = *page->MouseProfile();
    // Kept so that a refused macro can restore the assignments exactly.
    const std::vector<profile::KeyAssignmentPair> before = data.GetKeyAssignments();
    const std::string label = "button " + std::to_string(choice->button + 1) + " (" +
                              ctl::ButtonName(choice->button) + ")";
    // The button number is checked against the profile's own assignment count; for example, 5
    // buttons gives "1 to 5".
    if (size_t(choice->button) >= before.size()) {
        return Error(control::kErrorUsage, "the profile has " + std::to_string(before.size()) +
                                               " buttons (1 to " + std::to_string(before.size()) +
                                               ")");
    }
    // ButtonCode receives the button's default code and the macro names, so the choice can be
    // turned into a code.
    const uint32_t defaultCode = before[size_t(choice->button)].defaults.Code();
    const auto code = ctl::ButtonCode(*choice, defaultCode, macroNames, &why);
    if (!code) {
        return Error(control::kErrorUsage, why);
    }
    // A button the profile lists but this mouse has no slot for is refused before anything is
    // written.
    if (model.SlotMap()[size_t(choice->button)] == protocol::kNoSlot) {
        return Error(control::kErrorUsage, label + " is not on this mouse: nothing was changed");
    }
    // Only the chosen button's current code changes; its defaults and the other pairs stay as they
    // were.
    std::vector<profile::KeyAssignmentPair> pairs = before;
    pairs[size_t(choice->button)].current.SetCode(*code);
    data.WriteKeyAssignments(pairs);
    // Only a macro choice is checked against the mouse's macro capacity; a refusal writes back
    // `before` so the profile is left unchanged.
    if (choice->kind == ctl::ButtonChoice::Kind::Macro) {
        const std::string refusal =
            ctl::MacroRefusal(model.Files().deviceFolder, model.MacroUseList(),
                              long(model.Info().MacroCapacityBytes()), macroNames);
        if (!refusal.empty()) {
            data.WriteKeyAssignments(before);
            return Error(control::kErrorUsage, refusal + ": nothing was changed");
        }
    }
    // The profile first, then the macro area and the key table, read back: the Buttons tab's
    // send in one commit.
    const protocol::CDeviceProtocol::GiveUpScope bound(page->CommandProtocol());
    // Marks the key table as pending, so the commit sends it along with the profile.
    model.Mark(profile::PendingArea::KeyTable);
    const session::CommitResult result = page->CommitChanges();
    // The profile file could not be saved: it is reloaded and the controls redrawn, so the window
    // drops the change from memory too.
    if (result.profileNotSaved) {
        page->LoadProfile();
        page->RefreshControls();
        return Error(control::kErrorDevice,
                     "the profile " + data.GetProfilePath().string() +
                         " could not be written (read-only or full?): nothing was changed");
    }
    // The host is told the write's outcome: 1 when every area went through, 0 when any failed.
    m_host.onWrite(*page, result.failed.empty() ? 1 : 0);
    page->RefreshKeyList();
    // A Buttons tab open on that key shows its new function.
    page->ShowSelectedKeyAgain();
    page->UpdateKeyEditorButtons();
    // The saved profile keeps the change even when the mouse did not take it; only the answer
    // reports the failure.
    if (!result.failed.empty()) {
        return Error(control::kErrorDevice,
                     std::string("the mouse did not take the buttons (asleep, out of range or "
                                 "pulled out)") +
                         kKeptForLater);
    }
    std::string name;
    // A page without a profile bar answers with an empty profile name.
    if (controls::CDeviceProfileUI* bar = page->GetProfileBar()) {
        name = CurrentName(*bar);
    }
    return Done(label + ": " + ctl::FunctionName(*code, defaultCode, macroNames) +
                "\nprofile: " + name);
}

Answer ControlCommands::ImportMacro(const QStringList& words) {
    Answer answer;
    if (WindowBusy(&answer)) {
        return answer;
    }
    pages::COrvenixMouseDevice* page = Mouse(&answer);
    if (page == nullptr) {
        return answer;
    }
    editors::CMacroControlUI* editor = page->GetMacroEditor();
    // Exactly one word, the file, is taken; a missing editor or any other count gives the same
    // device error.
    if (editor == nullptr || words.size() != 1) {
        return Error(control::kErrorDevice, "the mouse's page has no macros");
    }
    const std::string file = words[0].toStdString();
    QString name;
    // Each import result gets its own answer; Done falls through to refreshing the page.
    switch (editor->ImportMacro(words[0], &name)) {
        case macro::MacroResult::Done:
            break;
        case macro::MacroResult::LimitReached:
            return Error(control::kErrorUsage,
                         "there are " + std::to_string(macro::kMaxMacros) +
                             " macros, as many as the program keeps: delete one first");
        case macro::MacroResult::BadFile:
            return Error(control::kErrorUsage,
                         file +
                             " is not a macro file (a regular JSON file of at most 1 MiB): "
                             "nothing was imported");
        default:
            return Error(control::kErrorDevice,
                         "the imported macro could not be stored (read-only or full?): nothing "
                         "was imported");
    }
    // The page names macros again: the key list and the key editor.
    page->InitLightPreview();
    // The key list is rebuilt so that the new macro's name appears in it.
    page->RefreshKeyList();
    const macro::MacroStore& store = editor->Store();
    // The imported macro is the store's last entry, so Count() is its number.
    std::string done = "imported " + file + " as macro " + std::to_string(store.Count()) + " " +
                       Quoted(name.toStdString());
    // A note about the new macro (index Count() - 1), when there is one, is put on its own line
    // before the result.
    if (const std::string note = ctl::ImportedMacroNote(store, store.Count() - 1); !note.empty()) {
        done = "note: " + note + "\n" + done;
    }
    return Done(done);
}

}  // namespace q840
