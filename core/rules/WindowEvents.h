#pragma once

// What the desktops say when another window comes to the front, read without Qt: the framing
// and window events of the i3 IPC (i3, sway and other compositors that speak it), the lines of
// Hyprland's event socket, and the KWin script that reports activated windows to the program.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/ActiveApp.h"

namespace q840::rules {

namespace i3ipc {

// A message: the magic "i3-ipc", the payload's length and the message type as 32-bit numbers in
// the machine's order (little-endian on every machine the compositors run on here), then the
// payload. Events have the high bit of their type set.
inline constexpr std::string_view kMagic = "i3-ipc";
inline constexpr size_t kHeaderSize = 14;
inline constexpr uint32_t kSubscribe = 2;
inline constexpr uint32_t kGetTree = 4;
inline constexpr uint32_t kEventWindow = 0x80000003u;
// No window event comes near this; a longer message means the stream is not the i3 IPC.
inline constexpr uint32_t kMaxPayload = 16u << 20;

std::string Encode(uint32_t type, std::string_view payload);

struct Message {
    uint32_t type = 0;
    std::string payload;
};
enum class Take { Message, NeedMore, Bad };
// Takes the first whole message off the front of `buffer`. Bad: the bytes are not a message
// (wrong magic, a length past kMaxPayload); the connection should go.
Take TakeMessage(std::string& buffer, Message* message);

// The application of a window event's container when the event says a window got the focus
// ("change": "focus"); nothing for other changes or payloads that are not such an event.
std::optional<ActiveApp> FocusedApp(std::string_view payload);

// A get_tree reply: the window that has the focus (nothing when the focus is on an empty
// workspace, or the payload is no tree), and every window of the tree in the tree's order.
std::optional<ActiveApp> FocusedInTree(std::string_view payload);
std::vector<ActiveApp> WindowsInTree(std::string_view payload);

}  // namespace i3ipc

namespace hyprland {

// "activewindow>>CLASS,TITLE": the class of the window now in front (an empty class: none is,
// or the window has no class); nothing for other lines. The title may hold commas; the class
// ends at the first one.
std::optional<ActiveApp> ActiveWindowLine(std::string_view line);

// The requests of Hyprland's request socket (".socket.sock" beside the event socket
// ".socket2.sock"): the socket answers one request per connection and closes it.
inline constexpr std::string_view kActiveWindowRequest = "j/activewindow";
inline constexpr std::string_view kClientsRequest = "j/clients";
std::string RequestSocketBeside(const std::string& eventSocket);
// The answer to kActiveWindowRequest: the window in front ("{}": none is); nothing when the text
// is no such answer.
std::optional<ActiveApp> ActiveWindowAnswer(std::string_view text);
// The answer to kClientsRequest: every window.
std::vector<ActiveApp> ClientsAnswer(std::string_view text);

}  // namespace hyprland

// Where a compositor that restarted listens now, the most recently made first: for the i3 IPC
// the sockets of the folder of `lastSocket` whose names begin as its name does (sway names its
// socket by its process: sway-ipc.UID.PID.sock, i3 ipc-socket.PID), for Hyprland the event
// sockets of every instance folder beside the last one's (hypr/SIGNATURE/.socket2.sock). The
// folders to watch for such a socket: WatchFoldersAfterRestart.
std::vector<std::string> SocketsAfterRestart(bool hyprland, const std::string& lastSocket);
std::vector<std::string> WatchFoldersAfterRestart(bool hyprland, const std::string& lastSocket);

namespace kwin {

// The name the script is loaded under (loading it again replaces it), and the method of ours it
// calls on the session bus with the activated window's class, name and process number.
inline constexpr std::string_view kPluginName = "q840vex-follow";
inline constexpr std::string_view kCallbackInterface = "com.halvorn.Q840Vex.Follow";
inline constexpr std::string_view kCallbackMethod = "WindowActivated";

// The script's text, for KWin 5 (workspace.clientActivated) and 6 (workspace.windowActivated):
// it calls busName / objectPath kCallbackInterface.kCallbackMethod(s class, s name, i pid) for
// each activated window, and once for the window in front when it starts.
std::string ScriptText(std::string_view busName, std::string_view objectPath);

}  // namespace kwin

}  // namespace q840::rules
