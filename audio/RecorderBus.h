#pragma once

// The recorder's side of the session bus, over libdbus: it owns the recorder's bus name, takes
// the program's messages (the command codes, the preset frame) and sends the level frames to the
// program. Single-threaded: the owner polls Fd() and calls Dispatch() when it is readable.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "audio/LevelFft.h"

struct DBusConnection;
struct DBusMessage;

namespace q840::recorder {

class RecorderBus {
public:
    struct Handlers {
        std::function<void(uint64_t code, int64_t value)> command;
        std::function<void(uint64_t kind, const uint8_t* data, size_t size)> copyData;
        // The program gained (true) or lost (false) its bus name.
        std::function<void(bool present)> program;
    };
    enum class Claim { Owned, NoBus, Taken };

    RecorderBus() = default;
    ~RecorderBus();
    RecorderBus(const RecorderBus&) = delete;
    RecorderBus& operator=(const RecorderBus&) = delete;

    // Connects to the bus at `address` and claims the recorder's name (without queueing for it).
    Claim Connect(const std::string& address, Handlers handlers, std::string* why);
    int Fd() const;
    bool IsConnected() const;
    bool ProgramPresent() const { return m_programPresent; }
    // Reads what came and runs the handlers.
    void Dispatch();
    // A level frame to the program, as copy data kind 1; does not wait for the program.
    bool SendLevelFrame(const LevelFrame& frame);

private:
    void Handle(DBusMessage* message);

    DBusConnection* m_bus = nullptr;
    Handlers m_handlers;
    bool m_programPresent = false;
};

}  // namespace q840::recorder
