#pragma once

// The application in front on an X server (Xorg, and the XWayland windows of a Wayland desktop):
// the window manager names the active window in the root window's _NET_ACTIVE_WINDOW; the
// source is told of each change of that property (PropertyNotify on a connection of its own)
// and reads the window's WM_CLASS and _NET_WM_PID.

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <string>

#include "platform/activeapp/IActiveAppSource.h"

struct xcb_connection_t;

namespace q840::activeapp {

class X11ActiveAppSource : public QObject, public IActiveAppSource {
    Q_OBJECT
public:
    // `display` as in $DISPLAY (":0"); empty: $DISPLAY.
    explicit X11ActiveAppSource(std::string display);
    ~X11ActiveAppSource() override;

    bool Start(Sink sink) override;
    void Stop() override;
    rules::SourceKind Kind() const override { return rules::SourceKind::X11; }
    std::string Problem() const override { return m_problem; }
    // The windows the window manager lists in the root's _NET_CLIENT_LIST.
    std::vector<rules::ActiveApp> RunningApps() override;

private:
    // The application of a window: WM_CLASS, _NET_WM_PID and the process's program.
    rules::ActiveApp AppOfWindow(uint32_t window);
    void OnReadable();
    // Reads the active window and tells the sink when it is another one.
    void ReadActive();
    uint32_t InternAtom(const char* name);

    std::string m_display;
    Sink m_sink;
    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    uint32_t m_root = 0;
    uint32_t m_activeAtom = 0;
    uint32_t m_pidAtom = 0;
    uint32_t m_clientListAtom = 0;
    uint32_t m_lastWindow = 0xFFFFFFFFu;
    std::string m_problem;
};

}  // namespace q840::activeapp
