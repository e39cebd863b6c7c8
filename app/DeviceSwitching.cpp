#include "app/DeviceSwitching.h"

#include <set>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QStackedWidget>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "app/PrivateMessages.h"
#include "app/RegisteredMessages.h"
#include "controls/CDeviceProfileUI.h"
#include "controls/CMpDevicePowerUI.h"
#include "core/base/DebugLine.h"
#include "core/catalogue/Catalogue.h"
#include "core/hid/CHidDevice.h"
#include "core/profile/UnreadableFile.h"
#include "editors/CMacroControlUI.h"
#include "entry/CDeviceOptionUI.h"
#include "pages/COrvenixUSBDevice.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"

namespace q840 {

using catalogue::DeviceListEntry;
using pages::COrvenixUSBDevice;

namespace {

// Without hot-plug events (a backend that has none) the scan looks at the bus this often.
constexpr int kScanPauseMs = 101;
// A node that was there but could not be opened (udev had not yet given it its permissions, or
// the rule is missing) is tried again after this long, doubling up to the longest pause, until
// it opens or goes. udev's own event after its rules normally comes first.
constexpr int kDeniedRetryFirstMs = 1000;
constexpr int kDeniedRetryLongestMs = 30000;

// The page's lists that are there but could not be read when its layout was bound (the profile
// list, the macro list), each as a message for the user naming the file and why.
QStringList UnreadableFileMessages(const COrvenixUSBDevice& page) {
    QStringList messages;
    const auto message = [&messages](const char* key, const std::filesystem::path& file) {
        messages.push_back(ui::CResourceManager::GetInstance()
                               .GetText(QLatin1String(key))
                               .arg(QString::fromStdString(file.string()),
                                    QString::fromStdString(profile::WhyUnreadable(file))));
    };
    if (const controls::CDeviceProfileUI* bar = page.GetProfileBar();
        bar != nullptr && bar->List().ListUnreadable()) {
        message("profile_list_unreadable_text", bar->List().ListFilePath());
    }
    if (const editors::CMacroControlUI* macros = page.GetMacroEditor();
        macros != nullptr && macros->Store().IndexUnreadable()) {
        message("macro_index_unreadable_text", macros->Store().IndexFilePath());
    }
    return messages;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsKeyboardType(int type) {
    return type == catalogue::kTypeKeyboard || type == catalogue::kTypeKeyboardReceiver;
}
bool IsMouseType(int type) {
    return type == catalogue::kTypeMouse || type == catalogue::kTypeMouseReceiver;
}

// Debug lines of an arrival or removal, by kind: keyboard, mouse, mouse pad or headset.
struct KindLines {
    const char* keyboard;
    const char* mouse;
    const char* padOrHeadset;
};
constexpr KindLines kArrivalLines = {"添加一个键盘设备", "添加一个鼠标设备", "添加一个鼠标垫设备"};
constexpr KindLines kRemovalLines = {"删除一个键盘设备", "删除一个鼠标设备", "删除一个鼠标垫设备"};

void DebugLineByKind(int type, const KindLines& lines) {
    if (IsKeyboardType(type)) {
        OutputDebugLine(lines.keyboard);
    } else if (IsMouseType(type)) {
        OutputDebugLine(lines.mouse);
    } else if (type == catalogue::kTypeMousePad || type == catalogue::kTypeHeadset) {
        OutputDebugLine(lines.padOrHeadset);
    }
}

// The selector entry a page was linked to.
entry::CDeviceOptionUI* EntryOfPage(const COrvenixUSBDevice* page) {
    return qobject_cast<entry::CDeviceOptionUI*>(dynamic_cast<QObject*>(page->GetEntryHost()));
}

// The page's copy of its interface record with the bound interface's path: the identity stays
// the device's own (for a receiver, its cable partner's), so the page is found again by it.
void HandEntryToPage(COrvenixUSBDevice& page, const DeviceListEntry& bound) {
    DeviceListEntry record = page.GetInterfaceRecord();
    record.path = bound.path;
    record.connected = 1;
    page.RebindInterface(record);
}

// Option groups belong to the paint manager, which every page shares: two pages with the same
// group names (the profile bar's tabs, the lighting editor's direction) would uncheck each
// other's options. Each page takes its options into groups of its own.
void KeepOptionGroupsInPage(QWidget* page) {
    std::map<QString, QButtonGroup*> groups;
    for (QAbstractButton* option : page->findChildren<QAbstractButton*>()) {
        const QString name = option->property("dui_group").toString();
        if (name.isEmpty()) {
            continue;
        }
        QButtonGroup*& group = groups[name];
        if (group == nullptr) {
            group = new QButtonGroup(page);
            group->setExclusive(true);
        }
        if (option->group() != nullptr) {
            option->group()->removeButton(option);
        }
        group->addButton(option);
    }
}

}  // namespace

DeviceSwitching::DeviceSwitching(IDeviceSwitchHost& host)
    : m_host(host), m_list(std::make_shared<catalogue::DeviceList>()) {}

DeviceSwitching::~DeviceSwitching() = default;

QWidget* DeviceSwitching::Find(const char* name) const {
    return m_host.PaintManager().FindControl(QString::fromLatin1(name));
}

std::vector<COrvenixUSBDevice*>* DeviceSwitching::PageListOfType(int typeCode) {
    switch (catalogue::PageKindOfType(static_cast<uint16_t>(typeCode))) {
        case catalogue::PageKind::Keyboard:
            return &m_keyboardPages;
        case catalogue::PageKind::Mouse:
            return &m_mousePages;
        case catalogue::PageKind::MousePad:
            return &m_padPages;
        case catalogue::PageKind::Headset:
            return &m_headsetPages;
        default:
            return nullptr;
    }
}

std::vector<COrvenixUSBDevice*> DeviceSwitching::AllPages() const {
    std::lock_guard<std::mutex> lock(m_pagesMutex);
    std::vector<COrvenixUSBDevice*> all;
    for (const auto* list : {&m_keyboardPages, &m_mousePages, &m_padPages, &m_headsetPages}) {
        all.insert(all.end(), list->begin(), list->end());
    }
    return all;
}

int DeviceSwitching::EntryIndexOf(const entry::CDeviceOptionUI* entry) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i] == entry) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int DeviceSwitching::VisibleEntryCount() const {
    int visible = 0;
    for (const entry::CDeviceOptionUI* entry : m_entries) {
        visible += entry->IsEntryVisible() ? 1 : 0;
    }
    return visible;
}

COrvenixUSBDevice* DeviceSwitching::PageOfDeviceEntry(const DeviceListEntry& entry) const {
    for (COrvenixUSBDevice* page : AllPages()) {
        if (catalogue::IdenticalEntries(page->GetInterfaceRecord(), entry)) {
            return page;
        }
    }
    return nullptr;
}

COrvenixUSBDevice* DeviceSwitching::PageOfEventEntry(const DeviceListEntry& entry) const {
    // An event interface belongs to the page whose own device, or whose partner, has the same
    // vendor, product and type code.
    const auto sameDevice = [&entry](const DeviceListEntry& other) {
        return other.vendorId == entry.vendorId && other.productId == entry.productId &&
               other.typeCode == entry.typeCode;
    };
    for (COrvenixUSBDevice* page : AllPages()) {
        if (catalogue::PageKindOfType(static_cast<uint16_t>(page->GetInterfaceRecord().typeCode)) !=
            catalogue::PageKindOfType(entry.typeCode)) {
            continue;
        }
        const DeviceListEntry& own = page->GetInterfaceRecord();
        if (sameDevice(own)) {
            return page;
        }
        const int self = [&] {
            for (size_t i = 0; i < m_list->Size(); ++i) {
                if (catalogue::IdenticalEntries(m_list->Entry(int(i)), own)) {
                    return int(i);
                }
            }
            return -1;
        }();
        const DeviceListEntry& mine = m_list->Entry(self);
        if (self >= 0 && mine.hasPartner && sameDevice(m_list->Entry(mine.partner))) {
            return page;
        }
    }
    return nullptr;
}

// --- building a device's user interface ---------------------------------------------------------

void DeviceSwitching::AttachBuiltInPages() {
    // The mouse and the keyboard get their pages before any device arrives; their entries stay
    // hidden until one does. The keyboard's controls (340 buttons and three editors, about 13 MB
    // and a tenth of a second) are built when a keyboard first arrives: no catalogue row matches
    // one today.
    for (size_t record = 0; record < 2 && record < catalogue::kDeviceTypeRowCount; ++record) {
        const catalogue::DeviceTypeRow& type = catalogue::kDeviceTypeTable[record];
        for (size_t row = 0; row < catalogue::kInterfaceRowCount; ++row) {
            const DeviceListEntry& e = m_list->Entry(static_cast<int>(row));
            if (e.vendorId == type.vendorId && e.productId == type.productId &&
                e.typeCode == type.typeCode && type.subIndex == 0) {
                if (!Attach(static_cast<int>(row), type.subIndex, record != 0)) {
                    DebugLine("built-in page of \"%s\" could not be built", type.kindName);
                }
                break;
            }
        }
    }
}

bool DeviceSwitching::Attach(int row, int key, bool deferContent) {
    if (!m_list->IsValidIndex(row)) {
        return false;
    }
    const int deviceIndex = m_list->DeviceEntryOf(row);
    const DeviceListEntry device = m_list->Entry(deviceIndex);
    if (PageListOfType(device.typeCode) == nullptr) {
        return false;
    }
    const int typeRow = catalogue::FindDeviceTypeRow(device.vendorId, device.productId,
                                                     device.typeCode, static_cast<uint16_t>(key));
    if (typeRow < 0) {
        return false;
    }
    const catalogue::DeviceTypeRow& type = catalogue::kDeviceTypeTable[size_t(typeRow)];
    const catalogue::DeviceLayoutRow& layout = catalogue::kDeviceLayoutTable[size_t(typeRow)];

    ui::CPaintManagerUI& pm = m_host.PaintManager();
    auto* strip = Find(kEntryStrip);
    auto* pageTabs = qobject_cast<QStackedWidget*>(Find(kPageTabs));
    auto* powerTabs = qobject_cast<QStackedWidget*>(Find(kPowerTabs));
    if (strip == nullptr || strip->layout() == nullptr || pageTabs == nullptr ||
        powerTabs == nullptr) {
        return false;
    }

    // Power panel, selector entry, page: a layout that yields nothing ends the attach, and what
    // was already built is dropped again. The panel and the page are built in their places: a
    // tree built alone and then put into the window would be styled all over again.
    ui::CDialogBuilder builder;
    std::unique_ptr<QWidget> power(builder.Create(QString::fromLatin1(kPowerLayout),
                                                  m_host.BuilderCallback(), &pm, powerTabs));
    if (!power) {
        return false;
    }
    std::unique_ptr<QWidget> entryWidget(
        builder.Create(QString::fromLatin1(type.entryLayout), m_host.BuilderCallback(), &pm));
    auto* entry = qobject_cast<entry::CDeviceOptionUI*>(entryWidget.get());
    if (entry == nullptr) {
        return false;
    }
    ui::CDialogBuilder pageBuilder;
    pageBuilder.SetRootOnly(deferContent);
    std::unique_ptr<QWidget> pageWidget(pageBuilder.Create(
        QString::fromLatin1(layout.pageLayoutFile), m_host.BuilderCallback(), &pm, pageTabs));
    auto* page = qobject_cast<COrvenixUSBDevice*>(pageWidget.get());
    if (page == nullptr) {
        DebugLine("no page for \"%s\" (%s)", type.kindName, layout.pageLayoutFile);
        return false;
    }

    // The power panel.
    const int powerIndex = powerTabs->indexOf(power.get());
    power->setObjectName(QStringLiteral("device_power_%1").arg(powerIndex));
    if (auto* panel = qobject_cast<controls::CMpDevicePowerUI*>(power.get())) {
        panel->SetType(type.typeCode, type.subIndex);
    }
    QWidget* powerControl = power.release();
    m_powerControls.push_back(powerControl);

    // The page: its set-up, then its content.
    pages::PageSetup setup;
    setup.paintManager = &pm;
    setup.layoutPath = QString::fromLatin1(layout.pageLayoutFile);
    setup.mainWindow = m_host.WindowHandle();
    setup.keyButtonCount = layout.keyButtons;
    setup.ledCount = layout.lightButtons;
    setup.deviceTypeRow = typeRow;
    setup.powerDisplayMode = layout.powerDisplayMode;
    setup.logoLed = layout.logoLed;
    // The page's profile bar names its profile when the page lays itself out.
    setup.deviceKindName = QString::fromLatin1(type.kindName);
    setup.batteryControl = powerControl;
    setup.interfaceRecord = device;
    setup.lightListIndex = type.lightListIndex;
    setup.lightConfigName = QString::fromLatin1(layout.lightConfigName);
    page->Setup(setup);
    pageWidget.release();
    const int pageIndex = pageTabs->indexOf(page);
    if (deferContent) {
        m_unbuiltPages.push_back(page);
    } else {
        FinishPage(page);
    }
    {
        std::lock_guard<std::mutex> lock(m_pagesMutex);
        PageListOfType(device.typeCode)->push_back(page);
    }

    // The selector entry: hidden and not selected until its device is there.
    entryWidget.release();
    qobject_cast<QBoxLayout*>(strip->layout()) != nullptr
        ? qobject_cast<QBoxLayout*>(strip->layout())->addWidget(entry)
        : strip->layout()->addWidget(entry);
    m_entries.push_back(entry);
    entry->SetOptionGroup(QString::fromLatin1(kEntryGroup));
    entry->SelectEntry(false);
    entry->BindTab(QString::fromLatin1(kPageTabs), pageIndex);
    entry->SetPowerControl(powerControl->objectName(),
                           layout.powerDisplayMode != 0 ? powerIndex : -1);
    entry->SetEntryDeviceType(type.typeCode, type.subIndex);
    if (const entry::DeviceIcons* icons = entry::IconsForDeviceType(type.typeCode, type.subIndex)) {
        entry->SetEntryName(QString::fromLatin1(icons->nameKey));
    }
    entry->SetEntryVisible(false);
    entry->SetPage(page);
    page->SetEntryHost(entry);
    QObject::connect(page, &COrvenixUSBDevice::pendingWritesChanged, page,
                     [this] { m_host.OnPendingWritesChanged(); });
    return true;
}

void DeviceSwitching::EnsurePageBuilt(COrvenixUSBDevice* page) {
    const auto it = std::find(m_unbuiltPages.begin(), m_unbuiltPages.end(), page);
    if (it == m_unbuiltPages.end()) {
        return;
    }
    m_unbuiltPages.erase(it);
    ui::CDialogBuilder builder;
    builder.BuildContentInto(page->GetSetup().layoutPath, page, m_host.BuilderCallback(),
                             &m_host.PaintManager());
    FinishPage(page);
}

void DeviceSwitching::FinishPage(COrvenixUSBDevice* page) {
    KeepOptionGroupsInPage(page);
    page->BuildLayout();
    if (const QStringList unreadable = UnreadableFileMessages(*page); !unreadable.isEmpty()) {
        m_host.OnUnreadableFiles(unreadable);
    }
    // A control the page's set-up gave the focus (its profile list) does not keep it: the page
    // is not shown yet, and the window's focus stays where it was.
    if (QWidget* focus = page->window()->focusWidget();
        focus != nullptr && page->isAncestorOf(focus)) {
        focus->clearFocus();
    }
}

// --- arrival and removal ------------------------------------------------------------------------

void DeviceSwitching::Bind(int index) {
    if (!m_list->IsValidIndex(index)) {
        return;
    }
    const DeviceListEntry e = m_list->Entry(index);
    DebugLineByKind(e.typeCode, kArrivalLines);

    const DeviceListEntry device = m_list->Entry(m_list->DeviceEntryOf(index));
    if (e.role == catalogue::kRoleCommand) {
        if (PageOfDeviceEntry(device) == nullptr) {
            Attach(index, 0);
        }
    } else if (PageOfEventEntry(e) == nullptr) {
        // An event interface never gets a page of its own: the page is its device's, built from
        // the device's command interface row when the event interface comes first.
        const int commandRow = catalogue::FindInterfaceRow(e.vendorId, e.productId, e.typeCode,
                                                           catalogue::kRoleCommand);
        if (commandRow >= 0 &&
            PageOfDeviceEntry(m_list->Entry(m_list->DeviceEntryOf(commandRow))) == nullptr) {
            Attach(commandRow, 0);
        }
    }

    if (e.role == catalogue::kRoleCommand && m_list->ShouldBindCommandInterface(index)) {
        COrvenixUSBDevice* page = PageOfDeviceEntry(device);
        if (page != nullptr) {
            EnsurePageBuilt(page);  // its device is here: the page is wanted
            protocol::CDeviceProtocol& protocol = page->CommandProtocol();
            const bool receiver = catalogue::IsReceiverType(e.typeCode);
            if (!protocol.IsOpen()) {
                std::lock_guard<std::recursive_mutex> lock(protocol.IoLock());
                hid::CHidDevice& channel =
                    receiver ? protocol.ReceiverChannel() : protocol.PrimaryChannel();
                if (channel.Open(e.path, true, true, true, false)) {
                    protocol.SetOpen(true);
                    protocol.SetChannel(receiver ? 2 : 1);
                    page->PokePreview();  // a preview thread asleep for want of a device
                    m_host.OnDeviceNodeAccess(std::string(), std::string());
                    HandEntryToPage(*page, e);
                } else {
                    DebugLine("could not open %s (no access to the device node?)", e.path.c_str());
                    m_host.OnDeviceNodeAccess(e.path, channel.GetLastOpenError());
                }
            }
            auto* entry = EntryOfPage(page);
            const int entryIndex = EntryIndexOf(entry);
            // A device the program cannot open (no access to its node) is not offered: its page
            // could show nothing of it. The removal check frees its entry once it goes.
            if (entryIndex >= 0 && protocol.IsOpen()) {
                if (e.typeCode != catalogue::kTypeMouseReceiver) {
                    ShowEntry(entryIndex, true, VisibleEntryCount() == 0);
                }
                if (FirstScanDone()) {
                    entry->ArmLinkCheck();
                } else {
                    // A device that was there before the program started has long had its link:
                    // its link check and first read come at once, not half a second after the
                    // page was built. One plugged in later keeps the half second to settle.
                    entry->ArmTimer(pages::kTimerLinkCheck, 0);
                }
            }
        }
    } else if (e.role == catalogue::kRoleCommand && m_list->SwitchesChannel(index)) {
        InterfaceSwitch(index);
    } else if (e.role == catalogue::kRoleEvent) {
        if (COrvenixUSBDevice* page = PageOfEventEntry(e)) {
            EnsurePageBuilt(page);
            page->OpenListener(e);
        }
    }
    // A page that kept its synchronisation flag through an unplug is driven again.
    WakeLightSync();
    m_host.RunActivation();
}

void DeviceSwitching::Release(int index) {
    if (!m_list->IsValidIndex(index)) {
        return;
    }
    const DeviceListEntry e = m_list->Entry(index);
    DebugLineByKind(e.typeCode, kRemovalLines);
    if (e.role == catalogue::kRoleCommand && !m_list->PartnerBound(index)) {
        if (IsMouseType(e.typeCode)) {
            OutputDebugLine("鼠标设备丢失");
        }
        COrvenixUSBDevice* page = PageOfDeviceEntry(m_list->Entry(m_list->DeviceEntryOf(index)));
        if (page == nullptr) {
            return;
        }
        protocol::CDeviceProtocol& protocol = page->CommandProtocol();
        protocol.SetOpen(false);
        protocol.PrimaryChannel().Close();
        protocol.ReceiverChannel().Close();
        DeviceListEntry record = page->GetInterfaceRecord();
        record.path.clear();
        record.connected = 0;
        page->RebindInterface(record);
        const int entryIndex = EntryIndexOf(EntryOfPage(page));
        HideEntry(entryIndex);
    } else if (e.role == catalogue::kRoleCommand && m_list->SwitchesChannel(index)) {
        InterfaceSwitch(index);
    } else if (e.role == catalogue::kRoleEvent) {
        if (COrvenixUSBDevice* page = PageOfEventEntry(e)) {
            page->CloseListener(e.typeCode);
        }
    }
}

void DeviceSwitching::InterfaceSwitch(int index) {
    // `index` is the cable entry (type 2) whose receiver partner is bound.
    const DeviceListEntry cable = m_list->Entry(index);
    const DeviceListEntry receiver = m_list->Entry(cable.partner);
    COrvenixUSBDevice* page = PageOfDeviceEntry(cable);
    if (page == nullptr) {
        page = PageOfDeviceEntry(receiver);
    }
    if (page == nullptr) {
        return;
    }
    protocol::CDeviceProtocol& protocol = page->CommandProtocol();
    const bool onReceiver = protocol.GetChannel() == protocol::CDeviceProtocol::kReceiverChannel;
    bool opened = false;
    {
        std::lock_guard<std::recursive_mutex> lock(protocol.IoLock());
        protocol.SetOpen(false);
        if (onReceiver) {
            protocol.PrimaryChannel().Close();
            opened = !cable.path.empty() &&
                     protocol.PrimaryChannel().Open(cable.path, true, true, true, false);
            if (opened) {
                HandEntryToPage(*page, cable);
            }
        } else {
            protocol.ReceiverChannel().Close();
            opened = !receiver.path.empty() &&
                     protocol.ReceiverChannel().Open(receiver.path, true, true, true, false);
            if (opened) {
                HandEntryToPage(*page, receiver);
            }
        }
    }
    if (!opened) {
        DebugLine("interface switch: the other interface could not be opened");
        return;
    }
    protocol.SetOpen(true);
    // The preview thread may have seen the protocol closed in between and gone to sleep.
    page->PokePreview();
    auto* entry = EntryOfPage(page);
    if (onReceiver) {
        // Now on the cable.
        protocol.SetChannel(1);
        if (entry != nullptr) {
            entry->ArmLinkCheck();
        }
        SendMessageW(m_host.WindowHandle(), kMsgEntryReachable, WPARAM(page->GetDeviceTypeRow()),
                     1);
        page->ReadBattery();
        return;
    }
    // Now on the receiver: wait until the mouse answers through it, within a bounded time.
    protocol.SetChannel(2);
    const int64_t started = NowMs();
    for (int misses = 0; !protocol.LinkCheck();) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSwitchLinkPauseMs));
        if (++misses >= kSwitchLinkChecks || NowMs() - started > kSwitchLinkBudgetMs) {
            break;
        }
        OutputDebugLine("获取2.4G模式失败");
    }
    OutputDebugLine("获取2");
    page->ReadBattery();
    if (entry != nullptr) {
        entry->ArmReachability(2000);
    }
}

// --- the selector -------------------------------------------------------------------------------

void DeviceSwitching::ShowPowerOf(entry::CDeviceOptionUI* entry) {
    auto* powerTabs = qobject_cast<QStackedWidget*>(Find(kPowerTabs));
    if (powerTabs == nullptr) {
        return;
    }
    const int battery = entry->GetBatteryValue();
    if (battery < 0 || battery >= powerTabs->count()) {
        powerTabs->hide();
        return;
    }
    powerTabs->show();
    powerTabs->setCurrentIndex(battery);
}

void DeviceSwitching::ShowEntry(int index, bool visible, bool select) {
    if (index < 0 || index >= static_cast<int>(m_entries.size())) {
        return;
    }
    entry::CDeviceOptionUI* entry = m_entries[size_t(index)];
    if (visible) {
        EnsurePageBuilt(entry->GetPage());
    }
    entry->SetEntryVisible(visible);
    if (select) {
        if (auto* tabs = qobject_cast<QStackedWidget*>(
                m_host.PaintManager().FindControl(entry->GetBoundTabName()))) {
            if (entry->GetBoundTabIndex() >= 0 && entry->GetBoundTabIndex() < tabs->count()) {
                tabs->setCurrentIndex(entry->GetBoundTabIndex());
            }
        }
        ShowPowerOf(entry);
        entry->ArmBattery();
        // One selected entry at a time, also where the option group does not enforce it.
        for (entry::CDeviceOptionUI* other : m_entries) {
            if (other != entry && other->IsEntrySelected()) {
                other->SelectEntry(false);
            }
        }
    }
    entry->SelectEntry(select);

    const int visibleCount = VisibleEntryCount();
    if (visibleCount > 0) {
        m_host.ShowNoDevice(false);
    } else {
        m_host.ShowNoDevice(true);
        // No device, no battery: the power panel (level, charge, wireless logo) goes with it.
        if (auto* power = qobject_cast<QStackedWidget*>(Find(kPowerTabs)); power) {
            if (power->count()) {
                power->setCurrentIndex(0);
            }
            power->hide();
        }
        if (auto* pages = qobject_cast<QStackedWidget*>(Find(kPageTabs)); pages && pages->count()) {
            pages->setCurrentIndex(0);
        }
    }
    SetPagesMultiDevice(visibleCount > 1);
    // The arrows step between devices: with one device (or none) they lead nowhere.
    for (const char* arrow : {"device_select_prev", "device_select_next"}) {
        if (QWidget* button = Find(arrow)) {
            button->setVisible(visibleCount > 1);
        }
    }
    // Synchronised lighting only means something with more than one device.
    if (QWidget* sameMode = Find("deng_same_mode")) {
        sameMode->setVisible(visibleCount > 1);
    }
    ClearSynchroWhenAlone();
}

void DeviceSwitching::SetPagesMultiDevice(bool multi) {
    for (COrvenixUSBDevice* page : AllPages()) {
        page->SetMultiDevice(multi);
    }
    if (!multi) {
        std::lock_guard<std::mutex> lock(m_pagesMutex);
        for (COrvenixUSBDevice* page : m_headsetPages) {
            page->SetLightSyncFlag(false);
        }
    }
}

void DeviceSwitching::ClearSynchroWhenAlone() {
    int synchro = 0;
    for (entry::CDeviceOptionUI* entry : m_entries) {
        synchro += entry->IsEntryVisible() && entry->IsSynchro() ? 1 : 0;
    }
    if (synchro > 1) {
        return;
    }
    for (entry::CDeviceOptionUI* entry : m_entries) {
        if (entry->IsSynchro()) {
            entry->SetSynchro(false);
        }
    }
}

void DeviceSwitching::HideEntry(int index) {
    if (index < 0 || index >= static_cast<int>(m_entries.size())) {
        return;
    }
    entry::CDeviceOptionUI* entry = m_entries[size_t(index)];
    int other = -1;
    if (entry->IsEntryVisible() && entry->IsEntrySelected()) {
        m_host.CloseAuxiliaryWindows();
        if (m_host.IsInputHookInstalled()) {
            // Key capture and a macro recording both end; the strip is usable again.
            m_host.StopInputHook();
            if (QWidget* strip = Find(kEntryStrip)) {
                strip->setEnabled(true);
            }
            if (COrvenixUSBDevice* page = entry->GetPage()) {
                page->setEnabled(true);
            }
        }
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (int(i) != index && m_entries[i]->IsEntryVisible()) {
                other = int(i);
                break;
            }
        }
    }
    ShowEntry(index, false, false);
    if (other >= 0) {
        ShowEntry(other, true, true);
    }
}

void DeviceSwitching::OnEntryReachable(int row, bool reachable) {
    // The message names the page's device type row; its entry is the one whose page has it.
    int index = -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        COrvenixUSBDevice* page = m_entries[i]->GetPage();
        if (page != nullptr && page->GetDeviceTypeRow() == row) {
            index = int(i);
            break;
        }
    }
    if (index < 0) {
        return;
    }
    if (!reachable) {
        OutputDebugLine("2.4gcesvdfherhue 1");
        HideEntry(index);
        return;
    }
    if (!m_entries[size_t(index)]->IsEntryVisible()) {
        ShowEntry(index, true, VisibleEntryCount() == 0);
    }
}

void DeviceSwitching::OnSelectionChanged() {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        entry::CDeviceOptionUI* entry = m_entries[i];
        if (entry->IsEntrySelected()) {
            m_selected = int(i);
            m_selectedType = entry->GetEntryDeviceType();
            m_selectedVariant = entry->GetEntryDeviceVariant();
            ShowPowerOf(entry);
            return;
        }
    }
}

void DeviceSwitching::SelectNeighbour(int direction) {
    int selected = -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->IsEntryVisible() && m_entries[i]->IsEntrySelected()) {
            selected = int(i);
            break;
        }
    }
    if (selected < 0) {
        return;
    }
    if (direction < 0) {
        for (int i = selected - 1; i >= 0; --i) {
            if (m_entries[size_t(i)]->IsEntryVisible()) {
                ShowEntry(i, true, true);
                return;
            }
        }
    } else {
        for (int i = selected + 1; i < int(m_entries.size()); ++i) {
            if (m_entries[size_t(i)]->IsEntryVisible()) {
                ShowEntry(i, true, true);
                return;
            }
        }
    }
}

bool DeviceSwitching::OnNotify(ui::TNotifyUI& msg) {
    const QString name = msg.pSender != nullptr ? msg.pSender->objectName() : QString();
    if (msg.sType == ui::notify::kSelectChanged && name == "device_select") {
        OnSelectionChanged();
        return true;
    }
    if (msg.sType == ui::notify::kSelectChanged && name == "synchro_device_select") {
        return true;
    }
    if (msg.sType == ui::notify::kClick && name == "device_select_prev") {
        SelectNeighbour(-1);
        return true;
    }
    if (msg.sType == ui::notify::kClick && name == "device_select_next") {
        SelectNeighbour(1);
        return true;
    }
    return false;
}

// --- synchronised lighting ----------------------------------------------------------------------

void DeviceSwitching::ApplySameMode(COrvenixUSBDevice* current) {
    if (current == nullptr) {
        return;
    }
    const int column = SyncColumnOfKind(current->GetDeviceKind());
    if (column < 0) {
        return;
    }
    const profile::LightSetting record = current->GetLightSettingsRecord();
    const int effect = SyncEffectOfCode(static_cast<SyncColumn>(column), record.effect);
    if (effect < 0) {
        return;
    }
    SyncParams params = record;
    params.effect = static_cast<uint8_t>(effect);
    m_sync.SetParams(params);

    for (COrvenixUSBDevice* page : AllPages()) {
        const int pageColumn = SyncColumnOfKind(page->GetDeviceKind());
        if (pageColumn < 0 || !page->CommandProtocol().IsOpen()) {
            continue;
        }
        profile::LightSetting settings = page->GetLightSettingsRecord();
        settings.effect =
            static_cast<uint8_t>(CodeOfSyncEffect(static_cast<SyncColumn>(pageColumn), effect));
        page->SetLightSettings(settings);
        page->LoadLightState();
        m_host.OnPageWrite(*page, m_host.WritePageSettings(*page));
        // From now on the synchronisation thread drives the page's preview.
        page->SetLightSyncFlag(true);
    }
    WakeLightSync();
}

void DeviceSwitching::WakeLightSync() {
    if (m_wakeLightSync) {
        m_wakeLightSync();
    }
}

bool DeviceSwitching::SyncStep(int64_t nowMs) {
    std::vector<COrvenixUSBDevice*> open;
    bool active = false;
    for (COrvenixUSBDevice* page : AllPages()) {
        if (page->CommandProtocol().IsOpen()) {
            open.push_back(page);
            active = active || page->GetLightSyncFlag();
        }
    }
    if (!active) {
        return false;
    }
    const uint32_t colour = m_sync.Step(nowMs);
    // The pictures follow at most as often as a preview of their own would refresh them.
    const bool push = nowMs - m_syncPushedMs >= pages::PreviewEngine::kRefreshMs;
    for (COrvenixUSBDevice* page : open) {
        for (int led = 0; led < page->GetLedCount(); ++led) {
            page->SetLedColour(led, colour);
        }
        if (push) {
            page->RequestPreviewPush();
        }
    }
    if (push) {
        m_syncPushedMs = nowMs;
    }
    return true;
}

WorkerThread::Body DeviceSwitching::LightSyncBody() {
    return [this](const StopEvent& stop) {
        // The step counter moves once a millisecond and a step runs when it reaches the speed's
        // threshold; the thread sleeps until then instead of waking every millisecond. With no
        // synchronised page it sleeps until "deng_same_mode" or an arrival wakes it.
        bool active = false;
        auto due = StopEvent::Clock::now();
        for (;;) {
            const StopEvent::WaitResult woke = active ? stop.WaitForWork(due) : stop.WaitForWork();
            if (woke == StopEvent::WaitResult::Stopped) {
                OutputDebugLine("同步灯光线程设定退出");
                return;
            }
            if (woke == StopEvent::WaitResult::Woken && active) {
                continue;  // already stepping: the next step comes at its time
            }
            active = SyncStep(NowMs());
            due = StopEvent::Clock::now() +
                  std::chrono::milliseconds(SyncThreshold(m_sync.GetParams().speed));
        }
    };
}

WorkerThread::Body DeviceSwitching::ScanBody() {
    std::shared_ptr<catalogue::DeviceList> list = m_list;
    const HWND main = m_host.WindowHandle();
    std::shared_ptr<std::atomic<bool>> firstDone = m_firstScanDone;
    return [list, main, firstDone](const StopEvent& stop) {
        // The bus's hot-plug events wake the scan; it is made before the first enumeration so
        // nothing that comes or goes in between is missed. A stop ends the wait at once.
        const std::shared_ptr<hid::IHidBackend> backend = hid::GetHidBackend();
        const std::shared_ptr<hid::IHidChangeMonitor> monitor =
            backend != nullptr ? backend->MonitorChanges() : nullptr;
        const int waker =
            monitor != nullptr ? stop.AddWaker([monitor] { monitor->Interrupt(); }) : -1;
        struct WakerRemoval {
            const StopEvent& stop;
            int key;
            ~WakerRemoval() {
                if (key >= 0) {
                    stop.RemoveWaker(key);
                }
            }
        } wakerRemoval{stop, waker};
        if (monitor != nullptr) {
            DebugLine("device scan: woken by hot-plug events");
        } else {
            DebugLine("device scan: every %d ms", kScanPauseMs);
        }
        bool firstPass = true;
        std::set<std::string> denied;  // nodes reported as out of reach
        int deniedRetryMs = kDeniedRetryFirstMs;
        for (;;) {
            // (The 1 ms look at the stop event each pass is folded into the wait at the end.)
            if (stop.IsSet()) {
                OutputDebugLine("抓取设备线程设定退出");
                return;
            }
            if (!list->AllConnected()) {
                hid::CHidDevice scanner;
                std::set<std::string> seen;  // the supported nodes of this pass
                if (!scanner.Enumerate()) {
                    DebugLine("device scan: enumeration failed, the scan ends");
                    // The window waits for the first pass to show itself: it must not stay
                    // hidden because the scan could not run.
                    if (firstPass) {
                        firstDone->store(true);
                        PostMessageW(main, Messages().UWM_APP_ACTIVATE_MSG, 0, 0);
                    }
                    return;
                }
                while (const char* path = scanner.NextPath()) {
                    if (stop.IsSet()) {
                        break;
                    }
                    const catalogue::PathNumbers numbers = catalogue::ReadPathNumbers(path);
                    if (!list->PreMatch(numbers)) {
                        continue;
                    }
                    seen.insert(path);
                    hid::CHidDevice probe;
                    if (!probe.Open(path, true, false, true, false)) {
                        // Most often the udev rule is missing: the window says so, once a node.
                        if (denied.insert(path).second) {
                            const std::string reason = probe.GetLastOpenError();
                            SendMessageW(main, kMsgDeviceNodeDenied, reinterpret_cast<WPARAM>(path),
                                         reinterpret_cast<LPARAM>(reason.c_str()));
                        }
                        continue;
                    }
                    denied.erase(path);
                    const int index = list->FullMatch(
                        numbers, probe.GetAttributes().vendorId, probe.GetAttributes().productId,
                        probe.GetCaps().usagePage, probe.GetCaps().usage, path);
                    probe.Close();
                    if (index >= 0) {
                        SendMessageW(main, kMsgDeviceArrived, WPARAM(index), 0);
                    }
                }
                scanner.FreePaths();
                // A node out of reach that is gone takes its advice with it.
                for (auto it = denied.begin(); it != denied.end() && !stop.IsSet();) {
                    if (seen.count(*it) != 0) {
                        ++it;
                        continue;
                    }
                    SendMessageW(main, kMsgDeviceNodeGone, reinterpret_cast<WPARAM>(it->c_str()),
                                 0);
                    it = denied.erase(it);
                }
                if (firstPass) {
                    firstPass = false;
                    firstDone->store(true);
                    PostMessageW(main, Messages().UWM_APP_ACTIVATE_MSG, 0, 0);
                }
            }
            for (int i = 0; i < static_cast<int>(list->Size()) && !stop.IsSet(); ++i) {
                const catalogue::DeviceListEntry& e = list->Entry(i);
                if (e.connected == 0) {
                    continue;
                }
                hid::CHidDevice check;
                if (!check.Open(e.path, false, false, false, false)) {
                    list->Release(i);
                    SendMessageW(main, kMsgDeviceRemoved, WPARAM(i), 0);
                } else {
                    check.Close();
                }
            }
            if (monitor == nullptr) {
                // Another pass 100 ms later; a stop ends the wait at once.
                stop.Wait(kScanPauseMs);
                continue;
            }
            // Until an interface comes or goes; a node out of reach is tried again now and then.
            if (denied.empty() || list->AllConnected()) {
                deniedRetryMs = kDeniedRetryFirstMs;
                monitor->Wait(-1);
            } else if (!monitor->Wait(deniedRetryMs)) {
                deniedRetryMs = std::min(deniedRetryMs * 2, kDeniedRetryLongestMs);
            }
        }
    };
}

}  // namespace q840
