#include "core/rules/WindowEvents.h"

#include <json/value.h>

#include <cstring>

#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"

namespace q840::rules {

namespace json = profile::json;

namespace i3ipc {

namespace {

void PutWord(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(char((value >> (8 * i)) & 0xFF));
    }
}

uint32_t GetWord(const std::string& in, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[at + size_t(i)]);
    }
    return value;
}

}  // namespace

std::string Encode(uint32_t type, std::string_view payload) {
    std::string out(kMagic);
    PutWord(out, uint32_t(payload.size()));
    PutWord(out, type);
    out.append(payload);
    return out;
}

Take TakeMessage(std::string& buffer, Message* message) {
    const size_t compare = std::min(buffer.size(), kMagic.size());
    if (buffer.compare(0, compare, kMagic.substr(0, compare)) != 0) {
        return Take::Bad;
    }
    if (buffer.size() < kHeaderSize) {
        return Take::NeedMore;
    }
    const uint32_t length = GetWord(buffer, kMagic.size());
    if (length > kMaxPayload) {
        return Take::Bad;
    }
    if (buffer.size() < kHeaderSize + length) {
        return Take::NeedMore;
    }
    message->type = GetWord(buffer, kMagic.size() + 4);
    message->payload = buffer.substr(kHeaderSize, length);
    buffer.erase(0, kHeaderSize + length);
    return Take::Message;
}

std::optional<ActiveApp> FocusedApp(std::string_view payload) {
    const Json::Value root = profile::JsonFileStore::ParseText(payload);
    if (json::String(json::Member(root, "change")) != "focus") {
        return std::nullopt;
    }
    const Json::Value& container = json::Member(root, "container");
    if (!container.isObject()) {
        return std::nullopt;
    }
    ActiveApp app;
    // A Wayland window has its app_id; an XWayland (or i3's X11) window its class and instance.
    app.className = json::String(json::Member(container, "app_id"));
    const Json::Value& properties = json::Member(container, "window_properties");
    if (app.className.empty()) {
        app.className = json::String(json::Member(properties, "class"));
    }
    app.instance = json::String(json::Member(properties, "instance"));
    app.pid = json::Int(json::Member(container, "pid"));
    if (app.pid < 0) {
        app.pid = 0;
    }
    return app;
}

}  // namespace i3ipc

namespace hyprland {

std::optional<ActiveApp> ActiveWindowLine(std::string_view line) {
    constexpr std::string_view kEvent = "activewindow>>";
    if (line.substr(0, kEvent.size()) != kEvent) {
        return std::nullopt;
    }
    line.remove_prefix(kEvent.size());
    ActiveApp app;
    app.className = std::string(line.substr(0, line.find(',')));
    return app;
}

}  // namespace hyprland

namespace kwin {

namespace {

// A JavaScript string literal of the text.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        if (static_cast<unsigned char>(c) >= 0x20) {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string ScriptText(std::string_view busName, std::string_view objectPath) {
    std::string text;
    text +=
        "// Reports each activated window to the Q840-VEX program, which switches the mouse's\n";
    text += "// profile by the user's rules. Loaded and unloaded by the program itself.\n";
    text += "function q840Report(window) {\n";
    text += "    if (!window) {\n";
    text += "        callDBus(" + Quoted(busName) + ", " + Quoted(objectPath) + ", " +
            Quoted(kCallbackInterface) + ", " + Quoted(kCallbackMethod) + ", \"\", \"\", 0);\n";
    text += "        return;\n";
    text += "    }\n";
    text += "    callDBus(" + Quoted(busName) + ", " + Quoted(objectPath) + ", " +
            Quoted(kCallbackInterface) + ", " + Quoted(kCallbackMethod) + ",\n";
    text +=
        "             String(window.resourceClass || \"\"), String(window.resourceName || \"\"),\n";
    text += "             window.pid > 0 ? window.pid : 0);\n";
    text += "}\n";
    text += "if (workspace.windowActivated) {\n";
    text += "    workspace.windowActivated.connect(q840Report);\n";
    text += "    q840Report(workspace.activeWindow);\n";
    text += "} else {\n";
    text += "    workspace.clientActivated.connect(q840Report);\n";
    text += "    q840Report(workspace.activeClient);\n";
    text += "}\n";
    return text;
}

}  // namespace kwin

}  // namespace q840::rules
