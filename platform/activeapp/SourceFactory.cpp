/*
 * Builds the source that reports the application in front for a chosen kind. X11 gets only the
 * first address, and an empty one becomes an empty string. I3Ipc and Hyprland share the socket
 * source and get the whole address list. KWin needs the bus link. Null means no source.
 */
#include "platform/activeapp/SourceFactory.h"

#include "platform/activeapp/KWinActiveAppSource.h"
#include "platform/activeapp/SocketActiveAppSource.h"
#include "platform/activeapp/X11ActiveAppSource.h"

namespace q840::activeapp {

std::unique_ptr<IActiveAppSource> MakeSource(const rules::SourceChoice& choice,
                                             const BusSide& bus) {
    switch (choice.kind) {
        case rules::SourceKind::X11:
            return std::make_unique<X11ActiveAppSource>(
                choice.addresses.empty() ? std::string() : choice.addresses.front());
        case rules::SourceKind::I3Ipc:
        case rules::SourceKind::Hyprland:
            return std::make_unique<SocketActiveAppSource>(choice.kind, choice.addresses);
        case rules::SourceKind::KWin:
            // Without both the bus object and a connection name, KWin gets no source, the same as
            // SourceKind::None.
            if (bus.object == nullptr || bus.connectionName.isEmpty()) {
                return nullptr;
            }
            return std::make_unique<KWinActiveAppSource>(
                bus.connectionName, bus.object, bus.busName, bus.objectPath, bus.scriptFolder);
        case rules::SourceKind::None:
            break;
    }
    return nullptr;
}

}  // namespace q840::activeapp
