// The virtual bus as a HID backend: paths, descriptors, hot-plug, device answers, events.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <future>
#include <thread>

#include "core/hid/CHidDevice.h"
#include "core/sim/DemoDevices.h"
#include "core/sim/VirtualBus.h"
#include "core/sim/VirtualPeripheral.h"

namespace q840::sim {
namespace {

constexpr const char* kCableCommand = "sim:vid_320f&pid_226e&mi_01&col02";
constexpr const char* kCableEvent = "sim:vid_320f&pid_226e&mi_00&col03";
constexpr const char* kReceiverCommand = "sim:vid_320f&pid_226f&mi_01&col02";
constexpr const char* kReceiverEvent = "sim:vid_320f&pid_226f&mi_00&col03";
constexpr const char* kPadCommand = "sim:vid_320f&pid_1004&mi_01&col04";
constexpr const char* kPadEvent = "sim:vid_320f&pid_1004&mi_00&col03";
constexpr const char* kHeadset = "sim:vid_0c76&pid_1630&mi_03";

// Builds a 64-byte command report. Byte 0 is 4, byte 3 is the command code and byte 4 is the
// length. Bytes 5-6 hold the address low byte first, so address 500 gives 0xF4 then 0x01. The
// checksum is taken while bytes 1-2 are still zero, and is then stored there low byte first.
std::array<uint8_t, 64> Command(uint8_t code, uint8_t length = 0, uint16_t address = 0) {
    std::array<uint8_t, 64> c{};
    c[0] = 4;
    c[3] = code;
    c[4] = length;
    c[5] = address & 0xFF;
    c[6] = address >> 8;
    const uint16_t sum = ReportChecksum(c.data());
    c[1] = sum & 0xFF;
    c[2] = sum >> 8;
    return c;
}

// One exchange: a write with a 100 ms limit, then a read of up to 1000 ms. The checks are EXPECTs,
// so a failed read still returns the zeroed array for the caller to test. A reply shorter than 64
// bytes is reported but does not stop the test.
std::array<uint8_t, 64> Ask(hid::IHidConnection& c, const std::array<uint8_t, 64>& command) {
    std::array<uint8_t, 64> reply{};
    size_t n = 0;
    EXPECT_EQ(hid::HidIoStatus::Ok, c.Write(command.data(), command.size(), &n, 100));
    EXPECT_EQ(hid::HidIoStatus::Ok, c.Read(reply.data(), reply.size(), &n, 1000));
    EXPECT_EQ(64u, n);
    return reply;
}

class SimBus : public ::testing::Test {
protected:
    // Only cable is set here. The receiver, pad and headset paths the tests open come from the
    // other DemoOptions fields as they start. Installing the bus as the HID backend lets
    // CHidDevice open these paths through it, and TearDown clears it so no later test reaches this
    // bus.
    void SetUp() override {
        DemoOptions all;
        all.cable = true;
        bus = MakeDemoBus(all);
        hid::SetHidBackend(bus);
    }
    void TearDown() override { hid::SetHidBackend(nullptr); }

    // Opens with the flags used throughout these tests and records the bus's error text if the
    // open fails.
    std::unique_ptr<hid::IHidConnection> Open(const std::string& path) {
        std::string error;
        auto c = bus->Open(path, true, true, false, &error);
        EXPECT_TRUE(c) << error;
        return c;
    }

    std::shared_ptr<VirtualBus> bus;
};

TEST_F(SimBus, PathsCarryTheCatalogueNumbers) {
    std::vector<std::string> paths;
    ASSERT_TRUE(bus->Enumerate(paths));
    for (const char* expected : {kCableCommand, kCableEvent, kReceiverCommand, kReceiverEvent,
                                 kPadCommand, kPadEvent, kHeadset}) {
        EXPECT_NE(paths.end(), std::find(paths.begin(), paths.end(), expected)) << expected;
    }
    // A second identical device gets paths of its own.
    auto second = MakeMouseCable(MakeDemoMouse());
    bus->Add(second);
    ASSERT_TRUE(bus->Enumerate(paths));
    EXPECT_NE(paths.end(),
              std::find(paths.begin(), paths.end(), std::string(kCableCommand) + "#1"));
}

TEST_F(SimBus, DescriptorsParseToTheDocumentedUsages) {
    struct Expect {
        const char* path;
        uint16_t page, usage, input;
    };
    // Each row pairs a path with the usage page, usage and input report length its descriptor
    // should parse to. The collection number CHidDevice reports must also equal the one parsed
    // from the path text.
    for (const Expect& e :
         {Expect{kCableCommand, 0xFF1C, 0x92, 64}, Expect{kReceiverEvent, 0x0C, 0x01, 3},
          Expect{kPadCommand, 0xFF1C, 0x92, 64}, Expect{kHeadset, 0x0C, 0x01, 64}}) {
        hid::CHidDevice device;
        ASSERT_TRUE(device.Open(e.path, true, true, true, false)) << e.path;
        EXPECT_EQ(e.page, device.GetCaps().usagePage) << e.path;
        EXPECT_EQ(e.usage, device.GetCaps().usage) << e.path;
        EXPECT_EQ(e.input, device.GetCaps().inputReportByteLength) << e.path;
        EXPECT_EQ(hid::ParseCollectionNumber(e.path), device.GetCollectionNumber());
    }
}

TEST_F(SimBus, DeviceAnswersFromItsMemoryAndRefusesBadRequests) {
    auto c = Open(kCableCommand);
    // A read of 34 bytes from address 0. Byte 3 echoes the code, byte 7 is the status (0 here) and
    // data starts at byte 8. So reply[8+5] is the same byte 5 that DemoMouseIsANewMouse reads from
    // Info(), 11 on the demo mouse.
    auto reply = Ask(*c, Command(0x03, 34, 0));
    EXPECT_EQ(0x03, reply[3]);
    EXPECT_EQ(0, reply[7]);
    EXPECT_EQ(0xAA, reply[8]);
    EXPECT_EQ(0x55, reply[9]);
    EXPECT_EQ(11, reply[8 + 5]);

    auto bad = Command(0x01);
    // Flipping one bit of the stored checksum makes the device refuse with status 0xFF and count
    // it in badChecksums.
    bad[1] ^= 1;  // checksum off by one
    EXPECT_EQ(0xFF, Ask(*c, bad)[7]);
    EXPECT_EQ(1, bus->Mouse()->GetStats().badChecksums);
    // With data starting at byte 8 of a 64-byte report, 56 bytes is the most one packet carries,
    // so 57 is refused. The next two requests use 56, so only their addresses are out of range. An
    // unknown code gets 0xFE instead of 0xFF.
    EXPECT_EQ(0xFF, Ask(*c, Command(0x05, 57, 0))[7]);     // more than a packet carries
    EXPECT_EQ(0xFF, Ask(*c, Command(0x07, 56, 500))[7]);   // beyond the key table
    EXPECT_EQ(0xFF, Ask(*c, Command(0x15, 56, 4096))[7]);  // beyond the macro capacity
    EXPECT_EQ(0xFE, Ask(*c, Command(0x77))[7]);            // unknown command
    // A short write arrives zero-filled; a short read buffer is never overrun.
    const uint8_t shortBegin[4] = {4, 1, 0, 1};
    // A 4-byte write with code 1 at byte 3 is padded with zeros to a full report. Reading the
    // reply into an 8-byte buffer fills exactly 8 bytes, with the echo still at byte 3.
    size_t n = 0;
    ASSERT_EQ(hid::HidIoStatus::Ok, c->Write(shortBegin, sizeof shortBegin, &n, 100));
    std::array<uint8_t, 8> small{};
    ASSERT_EQ(hid::HidIoStatus::Ok, c->Read(small.data(), small.size(), &n, 1000));
    EXPECT_EQ(8u, n);
    EXPECT_EQ(1, small[3]);
}

TEST_F(SimBus, ReceiverAnswersForTheMouse) {
    auto c = Open(kReceiverCommand);
    // Through the receiver, code 0xAA answers 0xFF at byte 8 while the mouse is reachable and 0
    // while it sleeps. A read sent to the sleeping mouse comes back as that same 0xAA answer, not
    // as data.
    auto reply = Ask(*c, Command(0xAA));
    EXPECT_EQ(0xAA, reply[3]);
    EXPECT_EQ(0xFF, reply[8]);
    bus->Mouse()->SetAsleep(true);
    reply = Ask(*c, Command(0xAA));
    EXPECT_EQ(0, reply[8]);
    reply = Ask(*c, Command(0x03, 24, 0));
    EXPECT_EQ(0xAA, reply[3]);  // the mouse cannot be reached
    EXPECT_EQ(0, reply[8]);
    bus->Mouse()->SetAsleep(false);
    // Code 0x1A gives the battery level at byte 8 (80, the demo level) and the power state at byte
    // 9. That is 2 through the receiver on battery, and 1 on the cable, which charges.
    reply = Ask(*c, Command(0x1A, 2, 0));
    EXPECT_EQ(80, reply[8]);
    EXPECT_EQ(2, reply[9]);  // on battery
    auto cable = Open(kCableCommand);
    reply = Ask(*cable, Command(0x1A, 2, 0));
    EXPECT_EQ(1, reply[9]);  // charging on the cable
}

TEST_F(SimBus, UnplugFailsPendingAndLaterIoAndReplugWorks) {
    auto c = Open(kCableCommand);
    auto device = bus->Find(kCableChannel);
    // The read waits without limit on another thread. The 20 ms sleep gives it time to block
    // before Unplug, which must then end it with Error instead of leaving it waiting.
    auto pending = std::async(std::launch::async, [&] {
        std::array<uint8_t, 64> reply{};
        size_t n = 0;
        return c->Read(reply.data(), reply.size(), &n, -1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bus->Unplug(device);
    EXPECT_EQ(hid::HidIoStatus::Error, pending.get());
    const auto begin = Command(0x01);
    size_t n = 0;
    EXPECT_EQ(hid::HidIoStatus::Error, c->Write(begin.data(), begin.size(), &n, 100));
    std::vector<std::string> paths;
    bus->Enumerate(paths);
    // After the unplug the path is gone from enumeration, and Open fails with an error containing
    // "no such device".
    EXPECT_EQ(paths.end(), std::find(paths.begin(), paths.end(), kCableCommand));
    std::string error;
    EXPECT_FALSE(bus->Open(kCableCommand, true, true, false, &error));
    EXPECT_NE(std::string::npos, error.find("no such device"));

    // Plug brings the path back and a fresh handle answers, but the handle opened before the
    // unplug keeps failing.
    bus->Plug(device);
    auto again = Open(kCableCommand);
    EXPECT_EQ(0x01, Ask(*again, begin)[3]);
    // The old handle stays dead: a replug is a new device node.
    EXPECT_EQ(hid::HidIoStatus::Error, c->Write(begin.data(), begin.size(), &n, 100));
}

// The scan sleeps on the bus's hot-plug events: every plug, unplug (also the device's own, cut
// mid-command) and node allowed again wakes each monitor once; nothing else does.
TEST_F(SimBus, PlugUnplugAndAnAllowedNodeWakeTheScansMonitor) {
    // Two monitors on one bus each hear every change on their own. Wait(0) polls and Wait(-1)
    // blocks. A change made before a wait is kept until one Wait takes it.
    auto monitor = bus->MonitorChanges();
    auto other = bus->MonitorChanges();
    ASSERT_NE(nullptr, monitor);
    auto device = bus->Find(kCableChannel);
    EXPECT_FALSE(monitor->Wait(0)) << "nothing changed yet";

    bus->Unplug(device);
    EXPECT_TRUE(monitor->Wait(0)) << "a change given before the wait is kept";
    EXPECT_FALSE(monitor->Wait(0)) << "and counts once";
    EXPECT_TRUE(other->Wait(0)) << "every monitor hears it";
    bus->Unplug(device);
    EXPECT_FALSE(monitor->Wait(0)) << "unplugging what is out is no change";

    // The blocking wait runs on another thread and returns true once Plug happens.
    auto waiting = std::async(std::launch::async, [&] { return monitor->Wait(-1); });
    bus->Plug(device);
    EXPECT_TRUE(waiting.get());

    // Denying opens is no change, but lifting the denial with an empty message is one.
    device->DenyOpen("permission denied");
    EXPECT_FALSE(monitor->Wait(0));
    device->DenyOpen("");
    EXPECT_TRUE(monitor->Wait(0)) << "allowed again, as udev says after its rules";

    // The device unplugs itself on the next command it gets, here the write of code 1, and that
    // wakes the monitor within 1000 ms.
    device->UnplugOnNextCommand();
    auto c = Open(kCableCommand);
    const auto begin = Command(0x01);
    size_t n = 0;
    c->Write(begin.data(), begin.size(), &n, 100);
    EXPECT_TRUE(monitor->Wait(1000)) << "pulled out by itself";

    // Takes whatever the second monitor has collected, so only the interrupt is left. The
    // interrupt, given before the wait, still ends Wait(-1) with false.
    other->Wait(0);
    other->Interrupt();
    EXPECT_FALSE(other->Wait(-1)) << "an interrupt ends the wait without a change";
    // With one monitor released, the bus still delivers the next plug to the remaining one.
    monitor.reset();
    bus->Plug(device);  // a monitor let go of is forgotten
    EXPECT_TRUE(other->Wait(0));
}

TEST_F(SimBus, CancelWakesOneOperationAndIsKeptWhenNothingWaits) {
    auto c = Open(kCableCommand);
    std::array<uint8_t, 64> reply{};
    size_t n = 0;
    // A Cancel with no operation waiting is stored and ends the next read with Cancelled. That
    // read uses it up, so the following read simply times out after 10 ms.
    c->Cancel();
    EXPECT_EQ(hid::HidIoStatus::Cancelled, c->Read(reply.data(), reply.size(), &n, -1));
    EXPECT_EQ(hid::HidIoStatus::TimedOut, c->Read(reply.data(), reply.size(), &n, 10));
    // A Cancel on a read that is already blocked wakes it with Cancelled. A Cancel landing before
    // the read starts gives the same result, by the rule above.
    auto pending =
        std::async(std::launch::async, [&] { return c->Read(reply.data(), reply.size(), &n, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c->Cancel();
    EXPECT_EQ(hid::HidIoStatus::Cancelled, pending.get());
}

TEST_F(SimBus, FaultsOnDemand) {
    auto device = bus->Find(kCableChannel);
    auto c = Open(kCableCommand);
    const auto begin = Command(0x01);
    std::array<uint8_t, 64> reply{};
    size_t n = 0;

    // Each Inject call takes the number of commands it affects. Here one reply is withheld, so the
    // read times out after 30 ms. Then one reply has a wrong echo and the next is correct. Then
    // two replies carry status 0xFE and the third carries 0.
    device->InjectNoReply(1);
    ASSERT_EQ(hid::HidIoStatus::Ok, c->Write(begin.data(), begin.size(), &n, 100));
    EXPECT_EQ(hid::HidIoStatus::TimedOut, c->Read(reply.data(), reply.size(), &n, 30));

    device->InjectWrongEcho(1);
    EXPECT_NE(0x01, Ask(*c, begin)[3]);
    EXPECT_EQ(0x01, Ask(*c, begin)[3]);

    device->InjectStatus(0xFE, 2);
    EXPECT_EQ(0xFE, Ask(*c, begin)[7]);
    EXPECT_EQ(0xFE, Ask(*c, begin)[7]);
    EXPECT_EQ(0x00, Ask(*c, begin)[7]);

    // One write times out. Then a 150 ms latency is set, which a 10 ms read misses and a 2000 ms
    // read catches. ClearFaults removes the latency before the open check.
    device->InjectWriteTimeout(1);
    EXPECT_EQ(hid::HidIoStatus::TimedOut, c->Write(begin.data(), begin.size(), &n, 20));

    device->SetLatency(150);
    ASSERT_EQ(hid::HidIoStatus::Ok, c->Write(begin.data(), begin.size(), &n, 100));
    EXPECT_EQ(hid::HidIoStatus::TimedOut, c->Read(reply.data(), reply.size(), &n, 10));
    EXPECT_EQ(hid::HidIoStatus::Ok, c->Read(reply.data(), reply.size(), &n, 2000));
    device->ClearFaults();

    // A denied open fails, and the text given to DenyOpen comes back word for word as the error.
    device->DenyOpen("permission denied on sim:vid_320f&pid_226e");
    std::string error;
    EXPECT_FALSE(bus->Open(kCableCommand, true, true, false, &error));
    EXPECT_EQ("permission denied on sim:vid_320f&pid_226e", error);
}

TEST_F(SimBus, EventsReachTheEventInterfaces) {
    hid::CHidDevice cableEvents;
    hid::CHidDevice receiverEvents;
    ASSERT_TRUE(cableEvents.Open(kCableEvent, true, true, true, false));
    ASSERT_TRUE(receiverEvents.Open(kReceiverEvent, true, true, true, false));
    auto mouse = bus->Mouse();
    // One switch to profile 3, stage 2 sends the same 3-byte event to both the cable and receiver
    // event paths: 3, then 0x1123 low byte first. It also stores the profile at settings byte 0
    // and the stage at byte 12 of profile 3's 128-byte block, 3*128+12 = 396.
    mouse->SwitchProfileAndDpiStage(3, 2);
    for (hid::CHidDevice* d : {&cableEvents, &receiverEvents}) {
        std::array<uint8_t, 3> report{};
        size_t n = 0;
        ASSERT_TRUE(d->ReadReport(report.data(), report.size(), &n, 1000));
        EXPECT_EQ(3, report[0]);
        EXPECT_EQ(0x1123, report[1] | (report[2] << 8));
    }
    EXPECT_EQ(3, mouse->Settings()[0]);
    EXPECT_EQ(2, mouse->Settings()[3 * 128 + 12]);

    // An unreachable mouse says nothing through the receiver.
    mouse->SetLinkUp(false);
    // With the link down, the raised event still reaches the cable event path, but the receiver
    // read times out after 20 ms.
    mouse->RaiseEvent(0x0401);
    std::array<uint8_t, 3> report{};
    size_t n = 0;
    EXPECT_FALSE(receiverEvents.ReadReport(report.data(), report.size(), &n, 20));
    ASSERT_TRUE(cableEvents.ReadReport(report.data(), report.size(), &n, 1000));

    // The pad's code arrives as the selected usage of the event collection.
    hid::CHidDevice padEvents;
    // The pad's event is checked through descriptor parsing. The report is read into the device's
    // own buffer at the full input length and unpacked. The first usage of the first data item is
    // then the raised code.
    ASSERT_TRUE(padEvents.Open(kPadEvent, true, true, true, false));
    bus->MousePad()->RaiseEvent(0x0401);
    uint8_t* buffer = padEvents.GetInputReportBuffer();
    const size_t length = padEvents.GetCaps().inputReportByteLength;
    ASSERT_TRUE(padEvents.ReadReport(buffer, length, &n, 1000));
    ASSERT_TRUE(padEvents.UnpackInputReport(buffer, n));
    ASSERT_FALSE(padEvents.GetInputDataItems().empty());
    const auto& item = padEvents.GetInputDataItems()[0];
    ASSERT_FALSE(item.usages.empty());
    EXPECT_EQ(0x0401, item.usages[0]);
}

TEST_F(SimBus, HeadsetTakesLedReportsOnTheControlPipe) {
    hid::CHidDevice headset;
    ASSERT_TRUE(headset.Open(kHeadset, true, true, true, false));
    // A 17-byte output report goes through SetOutputReport. The headset keeps it byte for byte,
    // and the last transcript entry records it on the "headset" channel.
    std::array<uint8_t, 17> led{0xFF, 0x22, 0xAA};
    led[4] = 247;
    ASSERT_TRUE(headset.SetOutputReport(led.data(), led.size()));
    const auto reports = bus->Headset()->LedReports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(std::vector<uint8_t>(led.begin(), led.end()), reports[0]);
    const auto entries = bus->GetTranscript()->Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(ReportKind::SetOutputReport, entries.back().kind);
    EXPECT_EQ("headset", entries.back().channel);
}

TEST_F(SimBus, TranscriptKeepsBothDirectionsInOrder) {
    auto c = Open(kReceiverCommand);
    // After Clear, one exchange leaves exactly two entries, the write and the 64-byte reply. They
    // carry the receiver's channel name and path, with rising sequence numbers.
    bus->GetTranscript()->Clear();
    Ask(*c, Command(0x01));
    const auto entries = bus->GetTranscript()->Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(Direction::HostToDevice, entries[0].direction);
    EXPECT_EQ(Direction::DeviceToHost, entries[1].direction);
    EXPECT_EQ(ReportKind::Reply, entries[1].kind);
    EXPECT_EQ("receiver", entries[1].channel);
    EXPECT_EQ(kReceiverCommand, entries[1].path);
    EXPECT_LT(entries[0].sequence, entries[1].sequence);
    EXPECT_EQ(64u, entries[1].bytes.size());

    // With a limit of 3, the two entries already kept plus the two of the next exchange make four.
    // The oldest is dropped, so entries[1] becomes the first kept.
    bus->GetTranscript()->SetLimit(3);
    Ask(*c, Command(0x02));
    const auto kept = bus->GetTranscript()->Entries();
    ASSERT_EQ(3u, kept.size());
    EXPECT_EQ(entries[1].sequence, kept[0].sequence);  // the oldest went first
}

}  // namespace
}  // namespace q840::sim
