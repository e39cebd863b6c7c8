/*
 * Builds simulated peripherals (a mouse, a mouse pad, a headset and a keyboard) as
 * VirtualPeripheral objects. Each gets an information record, a settings area with factory-like
 * values and, where it has keys, a key table. Each Make*Device or Make*Receiver function wraps a
 * peripheral in a VirtualHidDevice and then calls AttachLink so the peripheral holds its link.
 * MakeDemoBus gives the mouse and the keyboard two links each, a direct one and a receiver. Both
 * links of a pair therefore reach the same tables.
 */
#include "core/sim/DemoDevices.h"

#include <algorithm>
#include <array>

namespace q840::sim {

namespace {

// Information record offsets.
constexpr size_t kInfoSignatureLow = 0;
constexpr size_t kInfoSignatureHigh = 1;
constexpr size_t kInfoKeySlots = 5;
constexpr size_t kInfoMacroCapacity = 6;
constexpr size_t kInfoState = 7;
constexpr size_t kInfoSensorLow = 9;
constexpr size_t kInfoSensorHigh = 10;
constexpr size_t kInfoDpiStep = 11;
constexpr size_t kInfoSliderMaxLow = 12;
constexpr size_t kInfoSliderMaxHigh = 13;
constexpr size_t kInfoDpiBaseLow = 14;
constexpr size_t kInfoDpiBaseHigh = 15;
// Bytes of the record past the DPI base stay zero in every record BaseInfo makes.
constexpr size_t kInfoRecordSize = 34;

// Settings block offsets (profile block of 86 bytes).
constexpr size_t kSetEffect = 1;
constexpr size_t kSetBrightness = 2;
constexpr size_t kSetSpeed = 3;  // 4 - speed
constexpr size_t kSetDirection = 4;
constexpr size_t kSetMultiColour = 5;
constexpr size_t kSetRed = 6;
constexpr size_t kSetReportRate = 11;
constexpr size_t kSetActiveStage = 12;
// Each of the seven stages takes kStageSize bytes: on/off, a zero byte, X and Y as little-endian
// 16-bit indices, then three colour bytes. Stage i starts at 14 + 9i, so the last stage ends at
// byte 76 and kSetBleSleep1 follows at 77.
constexpr size_t kSetStages = 14;
constexpr size_t kStageSize = 9;
constexpr size_t kSetBleSleep1 = 77;
constexpr size_t kSetDebounce = 81;

// The physical keys the program recognises, as their factory assignments. Written out here
// rather than taken from the program's codecs on purpose: the simulated mouse is an independent
// model of the device, so a wrong table in the program shows up as a failing test.
constexpr std::array<std::array<uint8_t, 3>, 11> kKeyIdentification = {{
    {0x10, 0x01, 0x00},
    {0x10, 0x02, 0x00},
    {0x10, 0x04, 0x00},
    {0x10, 0x10, 0x00},
    {0x10, 0x08, 0x00},
    {0x13, 0x01, 0x00},
    {0x13, 0x02, 0x00},
    {0x13, 0x03, 0x00},
    {0xA0, 0x1B, 0x00},
    {0x16, 0x90, 0x01},
    {0x14, 0x78, 0x02},
}};
// Which key sits in which slot: the firmware's own order, not the program's.
constexpr std::array<uint8_t, 11> kSlotOrder = {3, 7, 0, 10, 5, 1, 8, 2, 9, 4, 6};

// The keyboard's keys by their factory assignments, as runs of UI keys: first key, last key,
// type, parameter 1, parameter 2 of the first key, and whether parameter 2 counts up by one per
// key of the run. Keys 126-169 and a few others carry 20 00 00 and share the slot that holds it.
struct KeyRun {
    uint8_t first, last, type, param1, param2;
    // A run with counts false gives every key the same assignment. Keys 18-20 and key 104 also
    // come out as 20 00 00, joining keys 126-169 in one shared slot.
    bool counts = true;
};
// The runs cover keys 0-169 in order without gap or overlap, so each key in that range matches
// exactly one run.
constexpr KeyRun kKeyboardRuns[] = {
    {0, 0, 0x20, 0, 0x29},     {1, 15, 0x20, 0, 0x3A},    {16, 16, 0xA0, 0x1B, 0},
    {17, 17, 0xA0, 0x24, 0},   {18, 20, 0x20, 0, 0, false},      {21, 21, 0x20, 0, 0x35},
    {22, 31, 0x20, 0, 0x1E},   {32, 33, 0x20, 0, 0x2D},   {34, 34, 0x20, 0, 0x2A},
    {35, 37, 0x20, 0, 0x49},   {38, 41, 0x20, 0, 0x53},   {42, 42, 0x20, 0, 0x2B},
    {43, 43, 0x20, 0, 0x14},   {44, 44, 0x20, 0, 0x1A},   {45, 45, 0x20, 0, 0x08},
    {46, 46, 0x20, 0, 0x15},   {47, 47, 0x20, 0, 0x17},   {48, 48, 0x20, 0, 0x1C},
    {49, 49, 0x20, 0, 0x18},   {50, 50, 0x20, 0, 0x0C},   {51, 52, 0x20, 0, 0x12},
    {53, 55, 0x20, 0, 0x2F},   {56, 58, 0x20, 0, 0x4C},   {59, 61, 0x20, 0, 0x5F},
    {62, 62, 0x20, 0, 0x32},   {63, 63, 0x20, 0, 0x39},   {64, 64, 0x20, 0, 0x04},
    {65, 65, 0x20, 0, 0x16},   {66, 66, 0x20, 0, 0x07},   {67, 69, 0x20, 0, 0x09},
    {70, 72, 0x20, 0, 0x0D},   {73, 74, 0x20, 0, 0x33},   {75, 75, 0x20, 0, 0x28},
    {76, 78, 0x20, 0, 0x5C},   {79, 80, 0x20, 0, 0x8A},   {81, 82, 0x20, 0, 0x90},
    {83, 83, 0x20, 0, 0x88},   {84, 84, 0x20, 0x02, 0},   {85, 85, 0x20, 0, 0x1D},
    {86, 86, 0x20, 0, 0x1B},   {87, 87, 0x20, 0, 0x06},   {88, 88, 0x20, 0, 0x19},
    {89, 89, 0x20, 0, 0x05},   {90, 90, 0x20, 0, 0x11},   {91, 91, 0x20, 0, 0x10},
    {92, 94, 0x20, 0, 0x36},   {95, 95, 0x20, 0x20, 0},   {96, 96, 0x20, 0, 0x52},
    {97, 99, 0x20, 0, 0x59},   {100, 100, 0x20, 0, 0x87}, {101, 101, 0x20, 0, 0x89},
    {102, 102, 0x20, 0, 0x64}, {103, 103, 0x20, 0, 0x85}, {104, 104, 0x20, 0, 0},
    {105, 105, 0x20, 0x01, 0}, {106, 106, 0x20, 0x08, 0}, {107, 107, 0x20, 0x04, 0},
    {108, 108, 0x20, 0, 0x2C}, {109, 109, 0x20, 0x40, 0}, {110, 110, 0xA0, 0x01, 0},
    {111, 111, 0x20, 0, 0x65}, {112, 112, 0x20, 0x10, 0}, {113, 114, 0x20, 0, 0x50},
    {115, 115, 0x20, 0, 0x4F}, {116, 117, 0x20, 0, 0x62}, {118, 118, 0x20, 0, 0x58},
    {119, 119, 0x20, 0, 0x57}, {120, 124, 0xD0, 0xA2, 0x01}, {125, 125, 0x20, 0x80, 0},
    {126, 169, 0x20, 0, 0, false},
};
constexpr size_t kKeyboardKeySlots = 128;
constexpr size_t kKeyboardWindowStep = 25;  // profile p's settings window starts at p x 25
// Each bank starts 512 bytes after the previous one. A bank fills 128 LEDs x 3 = 384 bytes, so
// bytes 384-511 of each bank stay zero.
constexpr size_t kBankStride = 512;

// A fixed shuffle of 0 .. n-1 (the same every run).
std::vector<uint8_t> Shuffled(size_t n, uint32_t seed) {
    // Runs a Fisher-Yates shuffle driven by a linear congruential generator, so a given seed
    // yields the same order every run. Entries are uint8_t, so n must be at most 256 for the
    // values to stay distinct.
    std::vector<uint8_t> order(n);
    for (size_t i = 0; i < n; ++i) {
        order[i] = static_cast<uint8_t>(i);
    }
    for (size_t i = n; i > 1; --i) {
        // Each step advances the generator, drops its low 8 bits and reduces modulo i, then swaps
        // position i-1 with a pick in 0..i-1. An n of 0 or 1 returns the identity order.
        seed = seed * 1103515245u + 12345u;
        std::swap(order[i - 1], order[(seed >> 8) % i]);
    }
    return order;
}

// Returns a 34-byte record that is all zero except the two signature bytes and the state byte.
std::vector<uint8_t> BaseInfo(uint8_t state) {
    std::vector<uint8_t> info(kInfoRecordSize, 0);
    info[kInfoSignatureLow] = 0xAA;
    info[kInfoSignatureHigh] = 0x55;
    info[kInfoState] = state;
    return info;
}

// Writes one profile's light bytes relative to base. The speed byte 2 means speed 4 - 2 = 2. Only
// the first colour byte is set, so the next two keep what the area held, zero in a fresh area.
void PutLightBlock(std::vector<uint8_t>& s, size_t base) {
    s[base + kSetEffect] = 1;
    s[base + kSetBrightness] = 4;
    s[base + kSetSpeed] = 2;
    s[base + kSetDirection] = 0;
    s[base + kSetMultiColour] = 1;
    s[base + kSetRed] = 0xFF;
}

}  // namespace

std::shared_ptr<VirtualPeripheral> MakeDemoMouse() {
    auto mouse = std::make_shared<VirtualPeripheral>(PeripheralKind::Mouse);
    std::vector<uint8_t> info = BaseInfo(0);
    // Every slot of the 11 is filled below, so the slot count matches the table.
    info[kInfoKeySlots] = static_cast<uint8_t>(kSlotOrder.size());
    info[kInfoMacroCapacity] = 32;
    info[kInfoSensorLow] = 0x04;
    info[kInfoSensorHigh] = 0x31;
    info[kInfoDpiStep] = 50;
    // The record holds the slider maximum plus 10: 104 + 10 = 114, giving low byte 114 and high
    // byte 0.
    const uint16_t sliderMaxPlus10 = 104 + 10;  // index 104 is 8000 DPI
    info[kInfoSliderMaxLow] = sliderMaxPlus10 & 0xFF;
    info[kInfoSliderMaxHigh] = sliderMaxPlus10 >> 8;
    info[kInfoDpiBaseLow] = 100;
    info[kInfoDpiBaseHigh] = 0;
    mouse->SetInfo(info);

    std::vector<uint8_t> keys(VirtualPeripheral::kKeyTableSize, 0);
    // Slot s receives the factory row of key kSlotOrder[s] in bytes s x 3 to s x 3 + 2. For
    // example, slot 0 gets key 3's row and slot 2 gets key 0's. Bytes from 33 on stay zero.
    for (size_t slot = 0; slot < kSlotOrder.size(); ++slot) {
        const auto& a = kKeyIdentification[kSlotOrder[slot]];
        keys[slot * 3] = a[0];
        keys[slot * 3 + 1] = a[1];
        keys[slot * 3 + 2] = a[2];
    }
    mouse->SetKeyTable(keys);

    // Four profiles with the same factory block; byte 0 of the area is the current profile.
    std::vector<uint8_t> settings(VirtualPeripheral::kSettingsSize, 0);
    // DPI indices of the sensor for 400, 800, 1600, 3200 and 6400 DPI.
    constexpr std::array<uint16_t, 7> kStageIndex = {1, 10, 26, 56, 88, 0, 0};
    constexpr std::array<std::array<uint8_t, 3>, 7> kStageColour = {{{255, 0, 0},
                                                                     {0, 255, 0},
                                                                     {0, 0, 255},
                                                                     {255, 255, 0},
                                                                     {255, 0, 255},
                                                                     {0, 255, 255},
                                                                     {255, 255, 255}}};
    for (size_t p = 0; p < 4; ++p) {
        // Profile p's block starts at p x 128, and all four profiles get identical contents.
        const size_t base = p * 128;
        PutLightBlock(settings, base);
        settings[base + kSetReportRate] = 3;
        settings[base + kSetActiveStage] = 1;
        for (size_t i = 0; i < 7; ++i) {
            const size_t st = base + kSetStages + i * kStageSize;
            // The last two stages have index 0 and are written as off. X and Y get the same index,
            // and byte 1 stays 0.
            settings[st + 0] = kStageIndex[i] != 0 ? 1 : 0;
            settings[st + 1] = 0;
            settings[st + 2] = kStageIndex[i] & 0xFF;
            settings[st + 3] = kStageIndex[i] >> 8;
            settings[st + 4] = kStageIndex[i] & 0xFF;
            settings[st + 5] = kStageIndex[i] >> 8;
            settings[st + 6] = kStageColour[i][0];
            settings[st + 7] = kStageColour[i][1];
            settings[st + 8] = kStageColour[i][2];
        }
        // The four bytes from kSetBleSleep1 on get 1, 10, 1, 10.
        settings[base + kSetBleSleep1] = 1;
        settings[base + kSetBleSleep1 + 1] = 10;
        settings[base + kSetBleSleep1 + 2] = 1;
        settings[base + kSetBleSleep1 + 3] = 10;
        settings[base + kSetDebounce] = 2;
    }
    // Makes profile 0 current; no profile's bytes above touch byte 0.
    settings[0] = 0;
    mouse->SetSettings(settings);
    mouse->SetBattery(80, false);
    return mouse;
}

std::shared_ptr<VirtualPeripheral> MakeDemoMousePad() {
    auto pad = std::make_shared<VirtualPeripheral>(PeripheralKind::MousePad);
    // The pad and the headset share state byte 3, a single light block at offset 0, and no key
    // table.
    pad->SetInfo(BaseInfo(3));
    std::vector<uint8_t> settings(VirtualPeripheral::kSettingsSize, 0);
    PutLightBlock(settings, 0);
    settings[0] = 0;
    pad->SetSettings(settings);
    pad->SetBattery(100, false);
    return pad;
}

std::shared_ptr<VirtualPeripheral> MakeDemoHeadset() {
    auto headset = std::make_shared<VirtualPeripheral>(PeripheralKind::Headset);
    headset->SetInfo(BaseInfo(3));
    std::vector<uint8_t> settings(VirtualPeripheral::kSettingsSize, 0);
    PutLightBlock(settings, 0);
    settings[0] = 0;
    headset->SetSettings(settings);
    headset->SetBattery(100, false);
    return headset;
}

// Packs type, parameter 1 and parameter 2 into bits 16-23, 8-15 and 0-7. For example, key 5 falls
// in run 1-15, so p2 = 0x3A + 4 = 0x3E and the result is 0x20003E.
uint32_t DemoKeyboardKey(size_t key) {
    for (const KeyRun& run : kKeyboardRuns) {
        if (key >= run.first && key <= run.last) {
            // The & 0xFF makes a counting run that passes 0xFF wrap to 0 within its byte.
            const uint32_t p2 = (run.param2 + (run.counts ? key - run.first : 0)) & 0xFF;
            return (uint32_t(run.type) << 16) | (uint32_t(run.param1) << 8) | p2;
        }
    }
    // Reached only for keys past 169.
    return 0;
}

std::shared_ptr<VirtualPeripheral> MakeDemoKeyboard() {
    auto keyboard = std::make_shared<VirtualPeripheral>(PeripheralKind::Keyboard);
    std::vector<uint8_t> info = BaseInfo(3);
    info[kInfoKeySlots] = kKeyboardKeySlots;
    info[kInfoMacroCapacity] = 32;
    keyboard->SetInfo(info);

    // Each distinct assignment once, in a shuffled slot; the slots left over stay empty.
    std::vector<uint32_t> distinct;
    // Collects assignments in first-seen order. Duplicates such as the shared 20 00 00 are kept
    // once, so those keys share one slot.
    for (size_t key = 0; key < 170; ++key) {
        const uint32_t code = DemoKeyboardKey(key);
        if (std::find(distinct.begin(), distinct.end(), code) == distinct.end()) {
            distinct.push_back(code);
        }
    }
    // The i-th distinct assignment goes to slotOrder[i]. Slots whose numbers come after
    // distinct.size() in that order stay all zero.
    const std::vector<uint8_t> slotOrder = Shuffled(kKeyboardKeySlots, 0x4B42);
    std::vector<uint8_t> keys(VirtualPeripheral::kKeyTableSize, 0);
    for (size_t i = 0; i < distinct.size() && i < kKeyboardKeySlots; ++i) {
        const size_t slot = slotOrder[i];
        keys[slot * 3] = (distinct[i] >> 16) & 0xFF;
        keys[slot * 3 + 1] = (distinct[i] >> 8) & 0xFF;
        keys[slot * 3 + 2] = distinct[i] & 0xFF;
    }
    keyboard->SetKeyTable(keys);
    // The LEDs are wired in an order of their own.
    std::vector<uint8_t> colourSlots = Shuffled(kKeyboardKeySlots, 0x1ED5);
    keyboard->SetColourSlots(colourSlots);

    // Bank b: every LED in one colour of a rainbow, so a bank read shows which bank it came from.
    constexpr std::array<std::array<uint8_t, 3>, 5> kBankColour = {
        {{255, 0, 0}, {255, 160, 0}, {0, 255, 0}, {0, 128, 255}, {160, 0, 255}}};
    std::vector<uint8_t> banked(VirtualPeripheral::kBankedSize, 0);
    // Bank b, LED l, channel c sits at b x 512 + l x 3 + c. For example, bank 2's LED 10 green
    // byte is at 1024 + 30 + 1 = 1055.
    for (size_t b = 0; b < kBankColour.size(); ++b) {
        for (size_t led = 0; led < kKeyboardKeySlots; ++led) {
            for (size_t c = 0; c < 3; ++c) {
                banked[b * kBankStride + led * 3 + c] = kBankColour[b][c];
            }
        }
    }
    keyboard->SetBanked(banked);

    // Five profiles' windows of 45 bytes at p x 25: they overlap, but no profile's light bytes
    // (1-8) lie under another's.
    std::vector<uint8_t> settings(VirtualPeripheral::kSettingsSize, 0);
    // Counts p down from 4 to 0. The written bytes 1-8, 26-33, 51-58, 76-83 and 101-108 never
    // meet, so the loop order does not change the area.
    for (size_t p = 5; p-- > 0;) {
        const size_t base = p * kKeyboardWindowStep;
        settings[base + kSetEffect] = 1;
        settings[base + kSetBrightness] = 4;
        settings[base + kSetSpeed] = 2;
        settings[base + kSetDirection] = 0;
        settings[base + kSetMultiColour] = 1;
        // All three colour bytes are set to 0xFF here, whereas PutLightBlock sets only the first.
        settings[base + kSetRed] = 0xFF;
        settings[base + kSetRed + 1] = 0xFF;
        settings[base + kSetRed + 2] = 0xFF;
    }
    // Byte 0 lies in profile 0's window, outside the light bytes written above; setting it to 0
    // makes profile 0 current.
    settings[0] = 0;
    keyboard->SetSettings(settings);
    keyboard->SetBattery(100, false);
    return keyboard;
}

// The cable link passes false as its last argument; both receiver functions pass true.
std::shared_ptr<VirtualHidDevice> MakeMouseCable(std::shared_ptr<VirtualPeripheral> mouse) {
    auto device = std::make_shared<VirtualHidDevice>(
        kCableChannel, kVendorHalvorn, kProductMouseCable, MouseInterfaces(), mouse, false);
    // Links the peripheral back to this device. The receiver built from the same mouse adds a
    // second link to the same peripheral.
    mouse->AttachLink(device);
    return device;
}

std::shared_ptr<VirtualHidDevice> MakeMouseReceiver(std::shared_ptr<VirtualPeripheral> mouse) {
    auto device = std::make_shared<VirtualHidDevice>(
        kReceiverChannel, kVendorHalvorn, kProductMouseReceiver, MouseInterfaces(), mouse, true);
    mouse->AttachLink(device);
    return device;
}

std::shared_ptr<VirtualHidDevice> MakeMousePadDevice(std::shared_ptr<VirtualPeripheral> pad) {
    auto device = std::make_shared<VirtualHidDevice>(kPadChannel, kVendorHalvorn, kProductMousePad,
                                                     MousePadInterfaces(), pad, false);
    pad->AttachLink(device);
    return device;
}

std::shared_ptr<VirtualHidDevice> MakeHeadsetDevice(std::shared_ptr<VirtualPeripheral> headset) {
    auto device = std::make_shared<VirtualHidDevice>(
        kHeadsetChannel, kVendorHeadset, kProductHeadset, HeadsetInterfaces(), headset, false);
    headset->AttachLink(device);
    return device;
}

std::shared_ptr<VirtualHidDevice> MakeKeyboardDevice(std::shared_ptr<VirtualPeripheral> keyboard) {
    auto device = std::make_shared<VirtualHidDevice>(kKeyboardChannel, kVendorHalvorn,
                                                     kProductKeyboard, KeyboardInterfaces(),
                                                     keyboard, false);
    keyboard->AttachLink(device);
    return device;
}

std::shared_ptr<VirtualHidDevice> MakeKeyboardReceiver(
    std::shared_ptr<VirtualPeripheral> keyboard) {
    auto device =
        std::make_shared<VirtualHidDevice>(kKeyboardReceiverChannel, kVendorHalvorn,
                                           kProductKeyboard, KeyboardInterfaces(), keyboard, true);
    keyboard->AttachLink(device);
    return device;
}

// The mouse and the keyboard are each built once and handed to both of their links. Each Add
// receives the DemoOptions flag named for that device.
std::shared_ptr<VirtualBus> MakeDemoBus(const DemoOptions& options) {
    auto bus = std::make_shared<VirtualBus>();
    auto mouse = MakeDemoMouse();
    bus->Add(MakeMouseCable(mouse), options.cable);
    bus->Add(MakeMouseReceiver(mouse), options.receiver);
    bus->Add(MakeMousePadDevice(MakeDemoMousePad()), options.mousePad);
    bus->Add(MakeHeadsetDevice(MakeDemoHeadset()), options.headset);
    auto keyboard = MakeDemoKeyboard();
    bus->Add(MakeKeyboardDevice(keyboard), options.keyboard);
    bus->Add(MakeKeyboardReceiver(keyboard), options.keyboardReceiver);
    return bus;
}

}  // namespace q840::sim
