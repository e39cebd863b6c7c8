// Any X server: the core protocol's pointer control, what `xset m` sets. A connection of its
// own for each change, never the toolkit's.

#include <xcb/xcb.h>

#include "platform/input/DesktopMouseBackends.h"

namespace q840::input {

namespace {

class X11PointerSettings : public IDesktopMouseSettings {
public:
    explicit X11PointerSettings(std::string display) : m_display(std::move(display)) {}
    std::string Name() const override { return "the X server " + m_display; }
    unsigned Supported() const override {
        // The double-click time and the wheel belong to each toolkit, not to the server.
        return kDesktopPointerSpeed | kDesktopPointerPrecision;
    }
    bool Apply(const DesktopMouseValues& values, unsigned which, std::string* why) override {
        if ((which & Supported()) == 0) {
            return true;
        }
        xcb_connection_t* c = xcb_connect(m_display.empty() ? nullptr : m_display.c_str(), nullptr);
        if (xcb_connection_has_error(c) != 0) {
            xcb_disconnect(c);
            *why = "the X server " + m_display + " cannot be reached";
            return false;
        }
        const XPointerControl control =
            XPointerControlOf(values.pointerSpeed, values.pointerPrecision);
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_change_pointer_control_checked(
                                     c, int16_t(control.numerator), int16_t(control.denominator),
                                     int16_t(control.threshold), 1, 1));
        const bool ok = error == nullptr;
        free(error);
        xcb_disconnect(c);
        if (!ok) {
            *why = "the X server " + m_display + " refused the pointer control";
        }
        return ok;
    }

private:
    std::string m_display;
};

}  // namespace

std::unique_ptr<IDesktopMouseSettings> MakeX11PointerSettings(const std::string& display) {
    return std::make_unique<X11PointerSettings>(display);
}

}  // namespace q840::input
