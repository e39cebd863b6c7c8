// The hot-plug events that wake the device scan: which uevent messages are about hidraw, and the
// monitor's waits over a socket pair standing in for the kernel's netlink socket.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/hid/UeventMonitor.h"

namespace q840::hid {
namespace {

std::string Message(std::initializer_list<const char*> parts) {
    std::string text;
    for (const char* part : parts) {
        text += part;
        text.push_back('\0');
    }
    return text;
}

bool IsHidraw(const std::string& message) {
    return IsHidrawUevent(reinterpret_cast<const uint8_t*>(message.data()), message.size());
}

TEST(UeventMessages, OnlyAHidrawSubsystemPropertyCounts) {
    // The kernel's form.
    EXPECT_TRUE(
        IsHidraw(Message({"add@/devices/pci0000:00/usb1/1-1/1-1:1.0/0003:320F:226E.0001/"
                          "hidraw/hidraw3",
                          "ACTION=add", "DEVNAME=hidraw3", "SUBSYSTEM=hidraw", "SEQNUM=7"})));
    EXPECT_TRUE(IsHidraw(
        Message({"remove@/devices/x/hidraw/hidraw3", "ACTION=remove", "SUBSYSTEM=hidraw"})));
    // udev's form: a binary header, then the same properties.
    std::string udev("libudev\0\xfe\xed\xca\xfe\x28\0\0\0", 16);
    udev += Message({"ACTION=add", "SUBSYSTEM=hidraw", "DEVNAME=/dev/hidraw3"});
    EXPECT_TRUE(IsHidraw(udev));

    EXPECT_FALSE(
        IsHidraw(Message({"add@/devices/x/input/input9", "ACTION=add", "SUBSYSTEM=input"})));
    EXPECT_FALSE(IsHidraw(Message({"add@/devices/x/hidraw/hidraw3", "SUBSYSTEM=hidraw2"})));
    EXPECT_FALSE(IsHidraw(Message({"add@/devices/x", "XSUBSYSTEM=hidraw"})));
    EXPECT_FALSE(IsHidraw(Message({"DEVPATH=/SUBSYSTEM=hidraw"})));
    // Unterminated at the end of the datagram still counts: the property is whole.
    EXPECT_TRUE(IsHidraw(std::string("ACTION=add\0SUBSYSTEM=hidraw", 27)));
    EXPECT_FALSE(IsHidraw(std::string("SUBSYSTEM=hidra", 15)));
    EXPECT_FALSE(IsHidrawUevent(nullptr, 0));
}

class UeventMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds));
        m_kernel = fds[0];
        m_monitor = CUeventMonitor::FromSocket(fds[1]);
        ASSERT_NE(nullptr, m_monitor);
    }
    void TearDown() override { ::close(m_kernel); }
    void Send(const std::string& message) {
        ASSERT_EQ(ssize_t(message.size()), ::send(m_kernel, message.data(), message.size(), 0));
    }

    int m_kernel = -1;
    std::unique_ptr<CUeventMonitor> m_monitor;
};

TEST_F(UeventMonitorTest, AHidrawEventEndsTheWaitAndOthersDoNot) {
    EXPECT_FALSE(m_monitor->Wait(0)) << "nothing came";
    Send(Message({"add@/devices/x/input/input9", "ACTION=add", "SUBSYSTEM=input"}));
    EXPECT_FALSE(m_monitor->Wait(50)) << "another subsystem's event is read and dropped";

    // Events that came while nobody waited are there for the next wait, all at once.
    Send(Message({"add@/devices/x/hidraw/hidraw3", "ACTION=add", "SUBSYSTEM=hidraw"}));
    Send(Message({"add@/devices/x/hidraw/hidraw4", "ACTION=add", "SUBSYSTEM=hidraw"}));
    EXPECT_TRUE(m_monitor->Wait(-1));
    EXPECT_FALSE(m_monitor->Wait(0)) << "both were taken by the one wait";

    std::thread kernel([this] {
        Send(Message({"remove@/devices/x/hidraw/hidraw3", "ACTION=remove", "SUBSYSTEM=hidraw"}));
    });
    EXPECT_TRUE(m_monitor->Wait(5000));
    kernel.join();
}

TEST_F(UeventMonitorTest, AnInterruptEndsAWaitWithoutAChangeAndIsKeptWhenNobodyWaits) {
    const auto started = std::chrono::steady_clock::now();
    std::thread stopper([this] { m_monitor->Interrupt(); });
    EXPECT_FALSE(m_monitor->Wait(-1));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    m_monitor->Interrupt();
    EXPECT_FALSE(m_monitor->Wait(-1)) << "given before the wait, it ends it at once";
    EXPECT_FALSE(m_monitor->Wait(20)) << "and only that one";
}

TEST_F(UeventMonitorTest, ABrokenSocketTurnsIntoTheFixedScanPeriod) {
    ::close(m_kernel);
    m_kernel = ::dup(0);  // TearDown closes something harmless
    // The peer is gone: the socket reports a hang-up at once and from then on each wait is a
    // pause after which the scan looks at the bus.
    EXPECT_TRUE(m_monitor->Wait(1000));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_monitor->Wait(-1));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(90));
    m_monitor->Interrupt();
    EXPECT_FALSE(m_monitor->Wait(-1));
}

}  // namespace
}  // namespace q840::hid
