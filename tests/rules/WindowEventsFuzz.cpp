// What a compositor's socket sends, whatever it is: the i3 IPC's framing, window events and
// trees, Hyprland's event lines and request answers are read without a crash, a hang or a read
// past what arrived.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/rules/WindowEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace rules = q840::rules;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The stream as the source takes it: whole messages off the front until more is needed.
    std::string buffer = bytes;
    rules::i3ipc::Message message;
    while (rules::i3ipc::TakeMessage(buffer, &message) == rules::i3ipc::Take::Message) {
        rules::i3ipc::FocusedApp(message.payload);
        rules::i3ipc::FocusedInTree(message.payload);
        rules::i3ipc::WindowsInTree(message.payload);
    }
    // The same bytes as a payload, as Hyprland's lines and answers.
    rules::i3ipc::FocusedApp(bytes);
    rules::i3ipc::FocusedInTree(bytes);
    rules::i3ipc::WindowsInTree(bytes);
    size_t at = 0;
    while (at <= bytes.size()) {
        const size_t end = std::min(bytes.find('\n', at), bytes.size());
        rules::hyprland::ActiveWindowLine(std::string_view(bytes).substr(at, end - at));
        at = end + 1;
    }
    rules::hyprland::ActiveWindowAnswer(bytes);
    rules::hyprland::ClientsAnswer(bytes);
    return 0;
}
