/*
 * Turns what each desktop sends into ActiveApp values, holding no socket or D-Bus connection
 * itself. For i3 and sway it frames IPC messages and reads focus events and layout trees. For
 * Hyprland it reads event lines and JSON answers, and for KWin it writes a script that reports
 * activations back over D-Bus. The last functions list sockets and folders to look in once a
 * desktop's socket has gone, newest socket first.
 */
#include "core/rules/WindowEvents.h"

#include <json/value.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/profile/JsonAccess.h"
#include "core/profile/JsonFileStore.h"

namespace q840::rules {

namespace json = profile::json;
namespace fs = std::filesystem;

namespace i3ipc {

namespace {

// Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
void PutWord(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(char((value >> (8 * i)) & 0xFF));
    }
}

uint32_t GetWord(const std::string& in, size_t at) {
    uint32_t value = 0;
    // Reads the four bytes from last to first, undoing PutWord; TakeMessage calls it only once the
    // whole header is there.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[at + size_t(i)]);
    }
    return value;
}

}  // namespace

std::string Encode(uint32_t type, std::string_view payload) {
    // The frame is the magic text, the payload length, the type, then the payload.
    std::string out(kMagic);
    PutWord(out, uint32_t(payload.size()));
    PutWord(out, type);
    out.append(payload);
    return out;
}

Take TakeMessage(std::string& buffer, Message* message) {
    // Only the bytes present are compared, so a half-received magic waits for more while a wrong
    // byte fails at once.
    const size_t compare = std::min(buffer.size(), kMagic.size());
    if (buffer.compare(0, compare, kMagic.substr(0, compare)) != 0) {
        return Take::Bad;
    }
    if (buffer.size() < kHeaderSize) {
        return Take::NeedMore;
    }
    const uint32_t length = GetWord(buffer, kMagic.size());
    // Checked before waiting for the payload, so a huge length is refused instead of buffered.
    if (length > kMaxPayload) {
        return Take::Bad;
    }
    if (buffer.size() < kHeaderSize + length) {
        return Take::NeedMore;
    }
    message->type = GetWord(buffer, kMagic.size() + 4);
    message->payload = buffer.substr(kHeaderSize, length);
    // Only this message is removed; later bytes stay for the next call, so a caller repeats until
    // NeedMore. The message is filled only on Take::Message.
    buffer.erase(0, kHeaderSize + length);
    return Take::Message;
}

namespace {

// The application of a container that holds a window: its app_id (a Wayland window) or its
// class and instance (an XWayland window, or i3's X11 windows), and its process.
ActiveApp AppOfContainer(const Json::Value& container) {
    ActiveApp app;
    // A Wayland app_id wins, else the X class from window_properties; the instance is taken either
    // way.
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

// A container that is a window: it has an app_id or window properties (workspaces and split
// containers have neither).
bool HoldsWindow(const Json::Value& container) {
    // An app_id counts even when empty, as long as it is a string.
    return json::Member(container, "app_id").isString() ||
           json::Member(container, "window_properties").isObject();
}

// Every container of the tree, parents before their children, without recursion (a tree may be
// deep; a hostile one is deeper).
template <typename Visit>
void WalkTree(const Json::Value& root, Visit visit) {
    std::vector<const Json::Value*> stack{&root};
    while (!stack.empty()) {
        const Json::Value* node = stack.back();
        stack.pop_back();
        if (!node->isObject()) {
            continue;
        }
        // A false return from visit ends the whole walk, not just this branch.
        if (!visit(*node)) {
            return;
        }
        // Reversed onto the stack, so that the children come in their order.
        for (const char* children : {"floating_nodes", "nodes"}) {
            const Json::Value& list = json::Member(*node, children);
            if (list.isArray()) {
                for (Json::ArrayIndex i = list.size(); i-- > 0;) {
                    stack.push_back(&list[i]);
                }
            }
        }
    }
}

}  // namespace

std::optional<ActiveApp> FocusedApp(std::string_view payload) {
    const Json::Value root = profile::JsonFileStore::ParseText(payload);
    if (json::String(json::Member(root, "change")) != "focus") {
        return std::nullopt;
    }
    const Json::Value& container = json::Member(root, "container");
    if (!container.isObject()) {
        return std::nullopt;
    }
    // The container is not checked with HoldsWindow; one without names gives an unknown
    // application.
    return AppOfContainer(container);
}

std::optional<ActiveApp> FocusedInTree(std::string_view payload) {
    const Json::Value root = profile::JsonFileStore::ParseText(payload);
    std::optional<ActiveApp> focused;
    WalkTree(root, [&](const Json::Value& node) {
        const Json::Value& flag = json::Member(node, "focused");
        // The walk stops at the first focused container; when that is a workspace or split instead
        // of a window, the answer is none and no further search is made.
        if (flag.isBool() && flag.asBool()) {
            if (HoldsWindow(node)) {
                focused = AppOfContainer(node);
            }
            return false;
        }
        return true;
    });
    return focused;
}

std::vector<ActiveApp> WindowsInTree(std::string_view payload) {
    const Json::Value root = profile::JsonFileStore::ParseText(payload);
    std::vector<ActiveApp> windows;
    WalkTree(root, [&](const Json::Value& node) {
        if (HoldsWindow(node)) {
            ActiveApp app = AppOfContainer(node);
            // Windows with no name are left out; repeats of one application are kept.
            if (!app.Unknown()) {
                windows.push_back(std::move(app));
            }
        }
        return true;
    });
    return windows;
}

}  // namespace i3ipc

namespace hyprland {

std::optional<ActiveApp> ActiveWindowLine(std::string_view line) {
    constexpr std::string_view kEvent = "activewindow>>";
    // The prefix must be followed directly by the data, so an event such as "activewindowv2>>"
    // does not match.
    if (line.substr(0, kEvent.size()) != kEvent) {
        return std::nullopt;
    }
    line.remove_prefix(kEvent.size());
    ActiveApp app;
    // The class is the text before the first comma, or all of it: "activewindow>>kitty,~" gives
    // "kitty"; an empty class makes the application unknown.
    app.className = std::string(line.substr(0, line.find(',')));
    return app;
}

namespace {

ActiveApp AppOfClient(const Json::Value& client) {
    ActiveApp app;
    // Falls back to initialClass when class is empty; no instance is set for a client.
    app.className = json::String(json::Member(client, "class"));
    if (app.className.empty()) {
        app.className = json::String(json::Member(client, "initialClass"));
    }
    app.pid = json::Int(json::Member(client, "pid"));
    if (app.pid < 0) {
        app.pid = 0;
    }
    return app;
}

}  // namespace

std::string RequestSocketBeside(const std::string& eventSocket) {
    // Example: "/a/sig/.socket2.sock" gives "/a/sig/.socket.sock"; a path without a slash gives
    // the bare name.
    const size_t slash = eventSocket.rfind('/');
    return (slash == std::string::npos ? std::string() : eventSocket.substr(0, slash + 1)) +
           ".socket.sock";
}

std::optional<ActiveApp> ActiveWindowAnswer(std::string_view text) {
    const Json::Value root = profile::JsonFileStore::ParseText(text);
    // Text that is not a JSON object gives none, unlike an object without a class, which gives an
    // unknown application.
    if (!root.isObject()) {
        return std::nullopt;
    }
    return AppOfClient(root);  // "{}": no window, an unknown application
}

std::vector<ActiveApp> ClientsAnswer(std::string_view text) {
    const Json::Value root = profile::JsonFileStore::ParseText(text);
    std::vector<ActiveApp> clients;
    if (root.isArray()) {
        for (const Json::Value& client : root) {
            ActiveApp app = client.isObject() ? AppOfClient(client) : ActiveApp{};
            if (!app.Unknown()) {
                clients.push_back(std::move(app));
            }
        }
    }
    return clients;
}

}  // namespace hyprland

namespace kwin {

namespace {

// A JavaScript string literal of the text.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Quotes and backslashes get a backslash and bytes below 0x20 are dropped, so a newline
        // cannot end the literal. Example: a"b becomes "a\"b".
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
    // No window is reported as empty class and name with process 0.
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
    // Uses windowActivated and activeWindow when the workspace has them, else clientActivated and
    // activeClient; either way the current window is reported at once, so the program need not
    // wait for the next switch.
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

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Example: "/a/b/c" gives "/a/b", "c" gives ".", and "/c" gives the empty string.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool IsSocket(const fs::path& path) {
    std::error_code error;
    return fs::is_socket(path, error);
}

// The sockets, the most recently made first.
std::vector<std::string> NewestFirst(std::vector<fs::path> sockets) {
    std::vector<std::pair<fs::file_time_type, std::string>> dated;
    for (const fs::path& socket : sockets) {
        std::error_code error;
        // A time that cannot be read comes back as the earliest possible time, which sorts that
        // socket last.
        dated.emplace_back(fs::last_write_time(socket, error), socket.string());
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> paths;
    for (auto& [time, path] : dated) {
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace

std::vector<std::string> SocketsAfterRestart(bool hyprland, const std::string& lastSocket) {
    std::vector<fs::path> found;
    std::error_code error;
    if (hyprland) {
        // hypr/SIGNATURE/.socket2.sock: the folder of every instance beside the last one's.
        const fs::path instances = fs::path(FolderOf(FolderOf(lastSocket)));
        // An unreadable folder or an error midway ends the search with what was found.
        for (fs::directory_iterator it(instances, error), end; !error && it != end;
             it.increment(error)) {
            const fs::path socket = it->path() / ".socket2.sock";
            if (IsSocket(socket)) {
                found.push_back(socket);
            }
        }
    } else {
        const std::string name = fs::path(lastSocket).filename().string();
        // The name up to its first dot is the prefix: "sway-ipc.1.2.sock" looks for entries
        // starting with "sway-ipc"; a name starting with a dot gives an empty prefix and finds
        // nothing.
        const std::string prefix = name.substr(0, name.find('.'));
        for (fs::directory_iterator it(fs::path(FolderOf(lastSocket)), error), end;
             !error && it != end; it.increment(error)) {
            const std::string candidate = it->path().filename().string();
            if (!prefix.empty() && candidate.compare(0, prefix.size(), prefix) == 0 &&
                IsSocket(it->path())) {
                found.push_back(it->path());
            }
        }
    }
    return NewestFirst(std::move(found));
}

std::vector<std::string> WatchFoldersAfterRestart(bool hyprland, const std::string& lastSocket) {
    if (hyprland) {
        // Both the folder that holds the instance folders and the old instance's own folder are
        // watched.
        return {FolderOf(FolderOf(lastSocket)), FolderOf(lastSocket)};
    }
    return {FolderOf(lastSocket)};
}

}  // namespace q840::rules
