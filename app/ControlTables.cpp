/*
 * Holds two name-to-constructor tables and the two functions that read them.
 * RegisterCustomControls hands each factory entry that has a constructor to the shared
 * CControlFactory, by its class name. CreateMainWindowControl builds a control for a main-window
 * layout tag. It either calls the tag's constructor or has CDialogBuilder build the tag's
 * sub-layout file with the given paint manager. A name with neither yields nothing.
 */
#include "app/ControlTables.h"

#include "controls/CAudioRecordUI.h"
#include "controls/CChartViewUI.h"
#include "controls/CCircleProgressUI.h"
#include "controls/CComboEditContainerElementUI.h"
#include "controls/CDeviceKeyButtonUI.h"
#include "controls/CDeviceProfileUI.h"
#include "controls/CHandImgButtonUI.h"
#include "controls/CHandImgSelectButtonUI.h"
#include "controls/CMpDevicePowerUI.h"
#include "controls/CRedioMacroButtonUI.h"
#include "controls/CSelectPanelUI.h"
#include "controls/CWndUI.h"
#include "editors/CKeySetControlUI.h"
#include "editors/CLightControlUI.h"
#include "editors/CMacroControlUI.h"
#include "editors/CMagicControlUI.h"
#include "editors/CShootControlUI.h"
#include "editors/CVoice6533ControlUI.h"
#include "entry/CDeviceOptionUI.h"
#include "pages/COrvenixMouseDevice.h"
#include "pages/COrvenixKeyboardDevice.h"
#include "pages/COrvenixMousePadDevice.h"
#include "pages/COrvenixUSBDevice.h"
#include "pages/COrvenixVA6533Device.h"

#include "platform/ui/CControlFactory.h"
#include "platform/ui/CDialogBuilder.h"

namespace q840 {

// 24 class names, two of them with no constructor; those two are skipped at registration, so 22
// are registered. The mouse and keyboard pages are absent here and reachable only through the tag
// table. COrvenixUSBDevice is built by a lambda whose QWidget pointer fits the same entry type.
const std::array<FactoryEntry, 24> kFactoryControls = {{
    {"CCircleProgressUI", &controls::CCircleProgressUI::Create},
    {"CChartViewUI", &controls::CChartViewUI::Create},
    {"CWndUI", &controls::CWndUI::Create},
    {"CSelectPanelUI", &controls::CSelectPanelUI::Create},
    {"CDeviceKeyButtonUI", &controls::CDeviceKeyButtonUI::Create},
    {"CCloudShareListItemUI", nullptr},
    {"CUpdateInfoListItemUI", nullptr},
    {"CDeviceOptionUI", &entry::CDeviceOptionUI::Create},
    {"CMpDevicePowerUI", &controls::CMpDevicePowerUI::Create},
    {"CComboEditContainerElementUI", &controls::CComboEditContainerElementUI::Create},
    {"CHandImgButtonUI", &controls::CHandImgButtonUI::Create},
    {"CHandImgSelectButtonUI", &controls::CHandImgSelectButtonUI::Create},
    {"CRedioMacroButtonUI", &controls::CRedioMacroButtonUI::Create},
    {"CAudioRecordUI", &controls::CAudioRecordUI::Create},
    {"CLightControlUI", &editors::CLightControlUI::Create},
    {"CMacroControlUI", &editors::CMacroControlUI::Create},
    {"CKeySetControlUI", &editors::CKeySetControlUI::Create},
    {"CDeviceProfileUI", &controls::CDeviceProfileUI::Create},
    {"CShootControlUI", &editors::CShootControlUI::Create},
    {"CMagicControlUI", &editors::CMagicControlUI::Create},
    {"CVoice6533ControlUI", &editors::CVoice6533ControlUI::Create},
    {"COrvenixUSBDevice", [] { return static_cast<QWidget*>(new pages::COrvenixUSBDevice()); }},
    {"COrvenixMousePadDevice", &pages::COrvenixMousePadDevice::Create},
    {"COrvenixVA6533Device", &pages::COrvenixVA6533Device::Create},
}};

// 26 tags: the first 18 carry a constructor, and the last 8 carry only a sub-layout path. Tags are
// compared whole, so "DeviceProfile" makes the bare control and "DeviceProfileUI" builds it from
// its XML file.
const std::array<MainTagEntry, 26> kMainWindowTags = {{
    {"CircleProgress", &controls::CCircleProgressUI::Create, nullptr},
    {"SelectPanel", &controls::CSelectPanelUI::Create, nullptr},
    {"DeviceKeyButton", &controls::CDeviceKeyButtonUI::Create, nullptr},
    {"HandImgButton", &controls::CHandImgButtonUI::Create, nullptr},
    {"AudioRecord", &controls::CAudioRecordUI::Create, nullptr},
    {"HandImgSelectButton", &controls::CHandImgSelectButtonUI::Create, nullptr},
    {"RedioMacroButton", &controls::CRedioMacroButtonUI::Create, nullptr},
    {"ComboEditContainerElement", &controls::CComboEditContainerElementUI::Create, nullptr},
    {"OrvenixMousePadDevice", &pages::COrvenixMousePadDevice::Create, nullptr},
    {"OrvenixVA6533Device", &pages::COrvenixVA6533Device::Create, nullptr},
    {"OrvenixMouseDevice", &pages::COrvenixMouseDevice::Create, nullptr},
    {"OrvenixKeyboardDevice", &pages::COrvenixKeyboardDevice::Create, nullptr},
    {"DeviceProfile", &controls::CDeviceProfileUI::Create, nullptr},
    {"LightControl", &editors::CLightControlUI::Create, nullptr},
    {"MagicControl", &editors::CMagicControlUI::Create, nullptr},
    {"Voice6533Control", &editors::CVoice6533ControlUI::Create, nullptr},
    {"KeySetControl", &editors::CKeySetControlUI::Create, nullptr},
    {"ShootControl", &editors::CShootControlUI::Create, nullptr},
    {"DeviceProfileUI", nullptr, "XML/CustomControlXML/DeviceProfile.xml"},
    {"LightSetControlUI", nullptr, "XML/CustomControlXML/LightControl.xml"},
    {"Voice6533SetControlUI", nullptr, "XML/CustomControlXML/Voice6533Control.xml"},
    {"MagicSetControlUI", nullptr, "XML/CustomControlXML/MagicControl.xml"},
    {"KeySetControlUI", nullptr, "XML/CustomControlXML/KeySetControl.xml"},
    {"MacroSetControlUI", nullptr, "XML/CustomControlXML/MacroControl.xml"},
    {"ShootKeySetControlUI", nullptr, "XML/CustomControlXML/ShootControl.xml"},
    {"VirtualSetControlUI", nullptr, "XML/CustomControlXML/VirtualSet.xml"},
}};

// The count covers entries with a constructor only; a table of all-null entries returns 0.
int RegisterCustomControls() {
    int registered = 0;
    for (const FactoryEntry& entry : kFactoryControls) {
        if (entry.create != nullptr) {
            ui::CControlFactory::GetInstance().RegistControl(entry.name, entry.create);
            ++registered;
        }
    }
    return registered;
}

QWidget* CreateMainWindowControl(const QString& tag, ui::CPaintManagerUI* manager) {
    for (const MainTagEntry& entry : kMainWindowTags) {
        // The comparison ignores case, so "lightcontrol" matches the LightControl entry; the first
        // matching entry ends the search.
        if (tag.compare(QLatin1String(entry.tag), Qt::CaseInsensitive) != 0) {
            continue;
        }
        // A sub-layout wins over a constructor when an entry has both. The builder gets no
        // callback and no parent, and it returns what the file yields, which may be null.
        if (entry.subLayout != nullptr) {
            ui::CDialogBuilder builder;
            return builder.Create(QString::fromLatin1(entry.subLayout), nullptr, manager, nullptr);
        }
        return entry.create != nullptr ? entry.create() : nullptr;
    }
    // An unknown tag gives null.
    return nullptr;
}

}  // namespace q840
