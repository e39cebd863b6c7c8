#pragma once

// The demo set of simulated devices: the mouse (by cable and through its receiver), the mouse pad
// and the headset, with the memory a new device leaves the factory with.

#include <memory>

#include "core/sim/VirtualBus.h"

namespace q840::sim {

constexpr uint16_t kVendorHalvorn = 0x320F;
constexpr uint16_t kProductMouseCable = 0x226E;
constexpr uint16_t kProductMouseReceiver = 0x226F;
constexpr uint16_t kProductMousePad = 0x1004;
constexpr uint16_t kVendorHeadset = 0x0C76;
constexpr uint16_t kProductHeadset = 0x1630;
// The simulated keyboard's product ID: 0, as the catalogue's keyboard rows carry it. No real device
// reports product ID 0, so those rows never meet a real keyboard; the simulated one they find, and
// the program treats it as it would a keyboard the catalogue names.
constexpr uint16_t kProductKeyboard = 0x0000;
// Its command and event collections.
inline constexpr const char* kKeyboardCommandPath = "sim:vid_320f&pid_0000&mi_01&col04";
inline constexpr const char* kKeyboardEventPath = "sim:vid_320f&pid_0000&mi_00&col03";
// The same keyboard through its receiver, which carries the same numbers (the catalogue's
// receiver rows are those of the cable with type code 9): the bus tells it by "#1".
inline constexpr const char* kKeyboardReceiverCommandPath = "sim:vid_320f&pid_0000&mi_01&col04#1";
inline constexpr const char* kKeyboardReceiverEventPath = "sim:vid_320f&pid_0000&mi_00&col03#1";

// Channel labels of the demo devices (transcript entries and VirtualBus::Find).
inline constexpr const char* kCableChannel = "cable";
inline constexpr const char* kReceiverChannel = "receiver";
inline constexpr const char* kPadChannel = "pad";
inline constexpr const char* kHeadsetChannel = "headset";
inline constexpr const char* kKeyboardChannel = "keyboard";
inline constexpr const char* kKeyboardReceiverChannel = "keyboard-receiver";

// A new mouse: state byte 0, signature 0x55AA, sensor 0x3104, 11 key slots holding the key
// identification assignments in a shuffled order, macro area 32 x 128 bytes, battery 80 %.
std::shared_ptr<VirtualPeripheral> MakeDemoMouse();
std::shared_ptr<VirtualPeripheral> MakeDemoMousePad();
std::shared_ptr<VirtualPeripheral> MakeDemoHeadset();
// A keyboard with per-key lighting: 128 key slots holding its keys' identification assignments
// in a shuffled order (five slots empty), a colour slot table that places each slot's LED in a
// shuffled order too, five custom colour banks, five profiles' settings windows, macro area
// 32 x 128 bytes.
std::shared_ptr<VirtualPeripheral> MakeDemoKeyboard();
// Its identification assignment of UI key `key` (0-169), as type << 16 | param 1 << 8 | param 2.
uint32_t DemoKeyboardKey(size_t key);

std::shared_ptr<VirtualHidDevice> MakeMouseCable(std::shared_ptr<VirtualPeripheral> mouse);
std::shared_ptr<VirtualHidDevice> MakeMouseReceiver(std::shared_ptr<VirtualPeripheral> mouse);
std::shared_ptr<VirtualHidDevice> MakeMousePadDevice(std::shared_ptr<VirtualPeripheral> pad);
std::shared_ptr<VirtualHidDevice> MakeHeadsetDevice(std::shared_ptr<VirtualPeripheral> headset);
std::shared_ptr<VirtualHidDevice> MakeKeyboardDevice(std::shared_ptr<VirtualPeripheral> keyboard);
// The keyboard's receiver: it answers 0xAA itself while the keyboard is out of reach.
std::shared_ptr<VirtualHidDevice> MakeKeyboardReceiver(std::shared_ptr<VirtualPeripheral> keyboard);

struct DemoOptions {
    bool cable = false;    // mouse plugged by cable
    bool receiver = true;  // receiver plugged (the mouse is reachable through it)
    bool mousePad = true;
    bool headset = true;
    // The keyboard is on the bus but plugged only when asked (or by a state file).
    bool keyboard = false;
    // Its receiver, also on the bus, plugged only when asked (or by a state file).
    bool keyboardReceiver = false;
};

// A bus with all demo devices added (plugged as the options say).
std::shared_ptr<VirtualBus> MakeDemoBus(const DemoOptions& options = {});

}  // namespace q840::sim
