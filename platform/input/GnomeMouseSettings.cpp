// GNOME keeps the mouse settings in GSettings (dconf on a desktop); its settings daemon or
// mutter gives them to libinput as they change. Through GIO, as GNOME's own programs do: a
// write goes through whichever backend the session uses, and tests use the memory one.

#include <gio/gio.h>

#include "platform/input/DesktopMouseBackends.h"

namespace q840::input {

namespace {

constexpr const char* kMouseSchema = "org.gnome.desktop.peripherals.mouse";

class GnomeMouseSettings : public IDesktopMouseSettings {
public:
    std::string Name() const override { return "GNOME"; }
    unsigned Supported() const override {
        // GNOME has no lines-per-notch or page scrolling setting.
        return kDesktopPointerSpeed | kDesktopPointerPrecision | kDesktopDoubleClick;
    }
    bool Apply(const DesktopMouseValues& values, unsigned which, std::string* why) override {
        // Looked up first: g_settings_new ends the process for a schema that is not installed.
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        GSettingsSchema* schema = source != nullptr
                                      ? g_settings_schema_source_lookup(source, kMouseSchema, TRUE)
                                      : nullptr;
        if (schema == nullptr) {
            *why = std::string("GNOME's mouse settings (") + kMouseSchema + ") are not installed";
            return false;
        }
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        bool ok = true;
        auto has = [&](const char* key) { return g_settings_schema_has_key(schema, key); };
        if ((which & kDesktopPointerSpeed) != 0 && has("speed")) {
            ok = g_settings_set_double(settings, "speed", LibinputSpeed(values.pointerSpeed)) && ok;
        }
        if ((which & kDesktopPointerPrecision) != 0 && has("accel-profile")) {
            ok = g_settings_set_string(settings, "accel-profile",
                                       values.pointerPrecision ? "adaptive" : "flat") &&
                 ok;
        }
        if ((which & kDesktopDoubleClick) != 0 && has("double-click")) {
            ok = g_settings_set_int(settings, "double-click", values.doubleClickMs) && ok;
        }
        g_settings_sync();
        g_object_unref(settings);
        g_settings_schema_unref(schema);
        if (!ok) {
            *why = "GNOME refused the change (the keys are locked down)";
        }
        return ok;
    }
};

}  // namespace

std::unique_ptr<IDesktopMouseSettings> MakeGnomeMouseSettings() {
    return std::make_unique<GnomeMouseSettings>();
}

}  // namespace q840::input
