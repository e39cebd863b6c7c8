// KDE Plasma on Wayland: the System tab's pointer speed and precision reach KWin's input devices
// live, on a fake KWin on a private session bus (its mice, not its touchpads).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDBusConnection>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "platform/input/DesktopMouseSettings.h"
#include "tests/ipc/BusTestSupport.h"

using namespace q840;
using namespace q840::input;

namespace {

// The fake manager lists two device names. Their objects are registered under the device path at
// event3 and event4.
class FakeInputDeviceManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDeviceManager")
    Q_PROPERTY(QStringList devicesSysNames READ devicesSysNames)
public:
    QStringList devicesSysNames() const { return {"event3", "event4"}; }
};

// A fake device reports itself as a pointer. The constructor decides whether it is a touchpad. The
// three writable properties start at 0.5, not flat and adaptive, so any write by the program
// shows.
class FakeInputDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDevice")
    Q_PROPERTY(bool pointer READ pointer)
    Q_PROPERTY(bool touchpad READ touchpad)
    Q_PROPERTY(double pointerAcceleration MEMBER acceleration)
    Q_PROPERTY(bool pointerAccelerationProfileFlat MEMBER flat)
    Q_PROPERTY(bool pointerAccelerationProfileAdaptive MEMBER adaptive)
public:
    explicit FakeInputDevice(bool isTouchpad) : m_touchpad(isTouchpad) {}
    bool pointer() const { return true; }
    bool touchpad() const { return m_touchpad; }
    double acceleration = 0.5;
    bool flat = false;
    bool adaptive = true;

private:
    bool m_touchpad;
};

TEST(KWinMouse, SpeedAndPrecisionReachKWinsMiceButNotItsTouchpads) {
    ipc::test::EnsureApp();
    ipc::test::PrivateSessionBus daemon;
    ASSERT_TRUE(daemon.Start());
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);

    // KWin on a connection and a thread of its own: the program's calls block until answered.
    QThread thread;
    FakeInputDeviceManager manager;
    FakeInputDevice mouse(false);
    FakeInputDevice touchpad(true);
    // The objects move to the thread before it starts. Registration and every property access then
    // run on that thread, not on the test's.
    for (QObject* object : std::initializer_list<QObject*>{&manager, &mouse, &touchpad}) {
        object->moveToThread(&thread);
    }
    thread.start();
    const QString address = daemon.Address();
    // A blocking queued call returns only after the fake is registered on the bus. That ordering
    // is needed before Apply looks for KWin.
    QMetaObject::invokeMethod(
        &manager,
        [&] {
            // The connection is named, so it can be closed by the same name at the end.
            QDBusConnection bus = QDBusConnection::connectToBus(address, "fake-kwin");
            bus.registerService("org.kde.KWin");
            const auto flags = QDBusConnection::ExportAllProperties;
            bus.registerObject("/org/kde/KWin/InputDevice", &manager, flags);
            bus.registerObject("/org/kde/KWin/InputDevice/event3", &mouse, flags);
            bus.registerObject("/org/kde/KWin/InputDevice/event4", &touchpad, flags);
        },
        Qt::BlockingQueuedConnection);

    auto kde = MakeDesktopMouseSettings("kde");
    DesktopMouseValues values;
    values.pointerSpeed = 20;
    values.pointerPrecision = false;
    std::string why;
    const bool applied = ipc::test::RunElsewhere(
        [&] { return kde->Apply(values, kDesktopPointerSpeed | kDesktopPointerPrecision, &why); });
    EXPECT_TRUE(applied) << why;

    // The fields are read on the device's own thread through a blocking call. This keeps the read
    // from racing the D-Bus writes made there.
    auto read = [&](FakeInputDevice& device) {
        double acceleration = 0;
        bool flat = false;
        QMetaObject::invokeMethod(
            &device,
            [&] {
                acceleration = device.acceleration;
                flat = device.flat;
            },
            Qt::BlockingQueuedConnection);
        return std::make_pair(acceleration, flat);
    };
    // Speed 20 gives acceleration 1.0, and precision off gives the flat profile.
    EXPECT_EQ(read(mouse), std::make_pair(1.0, true));
    EXPECT_EQ(read(touchpad), std::make_pair(0.5, false)) << "the touchpad is left alone";

    QMetaObject::invokeMethod(
        &manager, [] { QDBusConnection::disconnectFromBus("fake-kwin"); },
        Qt::BlockingQueuedConnection);
    // The thread is stopped before the fake objects it runs are destroyed at the end of the scope.
    thread.quit();
    thread.wait();
}

}  // namespace

#include "KWinMouseTest.moc"
