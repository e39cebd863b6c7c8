#include "pages/COrvenixVA6533Device.h"

#include <algorithm>

#include "controls/CMpDevicePowerUI.h"
#include "core/catalogue/Catalogue.h"
#include "pages/PreviewTables.h"

namespace q840::pages {

COrvenixVA6533Device::COrvenixVA6533Device(QWidget* parent)
    : COrvenixMousePadDevice(parent, catalogue::kTypeHeadset) {}

COrvenixVA6533Device::~COrvenixVA6533Device() {
    // SendPreviewToDevice runs on the preview thread.
    StopThreads();
}

void COrvenixVA6533Device::ReadDevice() {
    // No identity read: the headset has no record the program works with. Its audio settings
    // belong to the audio part of the program.
    LoadProfile();
    ReadSettingsBlock();
    // The headset shows whatever it showed last; the first frame goes whole.
    Model().ResendNextFrame();
    RefreshControls();
    StartPreview();
    m_readDone = true;
}

void COrvenixVA6533Device::ReadBattery() {
    if (GetHiddenFlag() || !CommandProtocol().IsOpen()) {
        return;
    }
    session::HeadsetPowerRecord record{};
    if (Model().ReadBattery(record) != protocol::kResultOk) {
        return;
    }
    if (auto* power = qobject_cast<controls::CMpDevicePowerUI*>(GetBatteryControl())) {
        power->SetPowerInfo(record.data(), int(record.size()));
    }
    SendBatteryRead(record[4]);
}

void COrvenixVA6533Device::SendPreviewToDevice() {
    if (!GetSoftwareLightControl() || !CommandProtocol().IsOpen()) {
        return;
    }
    session::LightDevice::LedBytes leds{};
    const int count = std::min<int>(GetLedCount(), int(protocol::kHeadsetLeds));
    for (int i = 0; i < count; ++i) {
        const uint32_t v = GetLedColour(i);
        leds[size_t(i) * 4 + 0] = LedRed(v);
        leds[size_t(i) * 4 + 1] = LedGreen(v);
        leds[size_t(i) * 4 + 2] = LedBlue(v);
        leds[size_t(i) * 4 + 3] = LedLevel(v);
    }
    Model().SendLedFrame(leds);
}

void COrvenixVA6533Device::OnSoftwareLightControl(bool on) {
    if (on) {
        // The headset ran its own lighting meanwhile: the next frame goes whole.
        Model().ResendNextFrame();
        PokePreview();
    }
}

}  // namespace q840::pages
