#pragma once

// GNOME's mouse keys for a test: the test's copy of the schema compiled into a folder of its
// own, GSettings on its memory backend (nothing reaches the desktop the test runs on). Must be
// made before the process first uses GSettings; the values are read back through GIO.

// GIO names a member "signals", which Qt defines as a word of its own.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <stdlib.h>

#include <QTemporaryDir>
#include <string>

namespace q840::test {

class GnomeTestSettings {
public:
    GnomeTestSettings() {
        const std::string schema =
            std::string(Q840_TEST_SOURCE_DIR) +
            "/tests/input/data/org.gnome.desktop.peripherals.mouse.gschema.xml";
        const std::string folder = m_dir.path().toStdString();
        const std::string command =
            "cp '" + schema + "' '" + folder + "/' && glib-compile-schemas '" + folder + "'";
        m_ready = m_dir.isValid() && std::system(command.c_str()) == 0;
        setenv("GSETTINGS_SCHEMA_DIR", folder.c_str(), 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
    }
    bool Ready() const { return m_ready; }

    double Speed() {
        GSettings* s = Settings();
        const double value = g_settings_get_double(s, "speed");
        g_object_unref(s);
        return value;
    }
    int DoubleClick() {
        GSettings* s = Settings();
        const int value = g_settings_get_int(s, "double-click");
        g_object_unref(s);
        return value;
    }
    std::string AccelProfile() {
        GSettings* s = Settings();
        gchar* text = g_settings_get_string(s, "accel-profile");
        std::string value = text;
        g_free(text);
        g_object_unref(s);
        return value;
    }

private:
    static GSettings* Settings() { return g_settings_new("org.gnome.desktop.peripherals.mouse"); }

    QTemporaryDir m_dir;
    bool m_ready = false;
};

}  // namespace q840::test
