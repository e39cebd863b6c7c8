#pragma once

// The device page of the USB headset: 13 LEDs, the headset's tabs in the profile bar, its battery
// and, while the program has the lighting (software light control on), its LEDs painted by the
// program's preview: each new frame goes to the headset as twelve output reports. Its settings
// block and event listener are the mouse pad page's.
//
// Threads: the LED frames go from the preview thread (SendPreviewToDevice), never from the
// window's: a control transfer the kernel holds for seconds then holds only the preview, and a
// frame that comes while the previous is still on its way is dropped.

#include "pages/COrvenixMousePadDevice.h"

namespace q840::pages {

class COrvenixVA6533Device : public COrvenixMousePadDevice {
    Q_OBJECT
public:
    static constexpr int kDeviceKind = 7;

    explicit COrvenixVA6533Device(QWidget* parent = nullptr);
    ~COrvenixVA6533Device() override;
    static QWidget* Create() { return new COrvenixVA6533Device(); }

    QString GetClass() const override { return QStringLiteral("OrvenixVA6533Device"); }
    int GetDeviceKind() const override { return kDeviceKind; }

    void ReadDevice() override;
    // The battery status into the power panel, and 0x0D01 to the main window; nothing while the
    // window is hidden or the command interface is closed.
    void ReadBattery() override;
    // The headset shows the preview: it runs while the window is hidden too.
    bool PreviewDrivesDevice() const override { return true; }

protected:
    void SendPreviewToDevice() override;
    void OnSoftwareLightControl(bool on) override;
};

}  // namespace q840::pages
