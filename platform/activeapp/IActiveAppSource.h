#pragma once

// Where the program learns which application is in front: one source per desktop, each waiting
// on its desktop's events (an X server's property change, a compositor's socket, a call of the
// KWin script), never polling.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/ActiveApp.h"
#include "core/rules/SourceChoice.h"

namespace q840::activeapp {

class IActiveAppSource {
public:
    using Sink = std::function<void(const rules::ActiveApp&)>;
    virtual ~IActiveAppSource() = default;
    // Starts listening; the sink hears each application that comes to the front (and the one
    // in front now, where the desktop tells). False, with Problem() set, when it cannot.
    virtual bool Start(Sink sink) = 0;
    virtual void Stop() = 0;
    virtual rules::SourceKind Kind() const = 0;
    // Why the source does not run (could not start, or its desktop went away); empty while it
    // runs. Plain English for the settings window's line and the debug output.
    virtual std::string Problem() const = 0;
    // The applications with a window now, as far as the desktop lists them; none where it
    // cannot (the caller offers rules::ProgramsOnTheDisplay then). Asked when the rule editor
    // fills its list, not while the program is idle.
    virtual std::vector<rules::ActiveApp> RunningApps() { return {}; }
};

}  // namespace q840::activeapp
