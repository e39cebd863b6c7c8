// The control interface's profiles by application: the rules of the mouse's folder as the window
// and its following keep them, listed and changed with q840ctl's own words and texts.
#include <sstream>

#include "app/ControlCommands.h"
#include "app/ProfileFollowing.h"
#include "controls/CDeviceProfileUI.h"
#include "core/base/ControlInterface.h"
#include "ctl/CtlOutput.h"
#include "ctl/CtlRules.h"
#include "pages/COrvenixMouseDevice.h"

namespace q840 {

namespace {

using Answer = ipc::IControlHandler::Answer;

// An error answer: the first string is the error's name; success answers leave it empty.
Answer Error(const char* name, const std::string& text) {
    return {QString::fromLatin1(name), QString::fromStdString(text)};
}

}  // namespace

Answer ControlCommands::ListRules() {
    Answer answer;
    pages::COrvenixMouseDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = MouseProfileBar(&answer, &page);
    ProfileFollowing* following = m_host.following ? m_host.following() : nullptr;
    // Without the mouse's bar, the answer MouseProfileBar filled is returned as it is.
    if (bar == nullptr) {
        return answer;
    }
    // A missing following and a page without profiles give the same device error.
    rules::ProfileRules* rules = following != nullptr ? following->RulesOf(*page) : nullptr;
    if (rules == nullptr) {
        return Error(control::kErrorDevice, "the mouse's page has no profiles");
    }
    activeapp::IActiveAppSource* source = following->Source();
    const Json::Value report = ctl::RulesReport(
        *rules, bar->List(), source != nullptr ? rules::SourceName(source->Kind()) : "none",
        source != nullptr ? source->Problem() : "");
    std::ostringstream out;
    ctl::WriteJson(out, report);
    std::string text = out.str();
    // The JSON writer's trailing newline is dropped, so the answer ends with the text.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return {QString(), QString::fromStdString(text)};
}

Answer ControlCommands::AddRule(const QStringList& words) {
    return ChangeRule(words, true);
}

Answer ControlCommands::RemoveRule(const QStringList& words) {
    return ChangeRule(words, false);
}

Answer ControlCommands::ChangeRule(const QStringList& words, bool add) {
    Answer answer;
    // A delete waiting for the user's answer may take the profile a rule names.
    if (WindowBusy(&answer)) {
        return answer;
    }
    pages::COrvenixMouseDevice* page = nullptr;
    controls::CDeviceProfileUI* bar = MouseProfileBar(&answer, &page);
    if (bar == nullptr) {
        return answer;
    }
    ProfileFollowing* following = m_host.following ? m_host.following() : nullptr;
    rules::ProfileRules* rules = following != nullptr ? following->RulesOf(*page) : nullptr;
    if (rules == nullptr) {
        return Error(control::kErrorDevice, "the mouse's page has no profiles");
    }
    std::vector<std::string> typed;
    for (const QString& w : words) {
        typed.push_back(w.toStdString());
    }
    const ctl::RuleChange change =
        add ? ctl::AddRule(*rules, bar->List(), typed) : ctl::RemoveRule(*rules, typed);
    if (!change.done) {
        // Words the command could not parse are a usage error; any other refusal is a device
        // error.
        return Error(change.usage ? control::kErrorUsage : control::kErrorDevice, change.text);
    }
    return {QString(), QString::fromStdString(change.text)};
}

}  // namespace q840
