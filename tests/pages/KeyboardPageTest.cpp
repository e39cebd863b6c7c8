// The keyboard page against the simulated keyboard: its LED buttons follow the light thread,
// the music's frames reach the keyboard only on the cable and only while the program has the
// lighting, the FN key's button is off while the key assignment panel shows, and the keyboard's
// profile event comes to the page through its listener.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "controls/CDeviceKeyButtonUI.h"
#include "core/hid/HidBackend.h"
#include "core/macro/MacroStore.h"
#include "core/profile/JsonFileStore.h"
#include "core/protocol/codecs/KeyTable.h"
#include "core/sim/DemoDevices.h"
#include "core/sim/VirtualBus.h"
#include "pages/COrvenixKeyboardDevice.h"
#include "platform/Paths.h"
#include "platform/ui/CControlFactory.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/MacroFiles.h"

namespace q840::pages::test {
namespace {

class KeyboardPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetUserDataFolder(dir.filePath("user") + "/");
        SetProgramFolder(dir.filePath("prog") + "/");
        QDir().mkpath(dir.filePath("prog/DefaultData"));
        const QString source = qEnvironmentVariable("Q840_SOURCE_DIR");
        for (const char* file : {"keyboard.Json", "default_light.json"}) {
            ASSERT_TRUE(QFile::copy(source + "/DefaultData/" + file,
                                    dir.filePath("prog/DefaultData/") + file));
        }
        ui::CControlFactory::GetInstance().RegistControl(
            "DeviceKeyButton", [] { return controls::CDeviceKeyButtonUI::Create(); });
        sim::DemoOptions only;
        only.receiver = only.mousePad = only.headset = false;
        only.keyboard = true;
        bus = sim::MakeDemoBus(only);
        hid::SetHidBackend(bus);
        // The keyboard shows red, steady, in its profile 0.
        auto area = bus->Keyboard()->Settings();
        area[1] = 6;
        area[2] = 4;
        area[5] = 0;
        area[6] = 0xFF;
        area[7] = 0;
        area[8] = 0;
        bus->Keyboard()->SetSettings(area);
    }
    void TearDown() override {
        page.reset();
        hid::SetHidBackend(nullptr);
        SetUserDataFolder(QString());
        SetProgramFolder(QString());
    }

    void Prepare() {
        page = std::make_unique<COrvenixKeyboardDevice>();
        auto setup = page->GetSetup();
        setup.paintManager = &pm;
        setup.layoutPath = "XML/DeviceXml/test.xml";
        setup.mainWindow = &window;
        setup.keyButtonCount = 170;
        setup.ledCount = 170;
        setup.profileName = "p1";
        setup.deviceKindName = "keyboard";
        setup.lightListIndex = 0;
        setup.interfaceRecord.typeCode = catalogue::kTypeKeyboard;
        setup.interfaceRecord.path = sim::kKeyboardCommandPath;
        page->Setup(setup);
        QString text = "<VerticalLayout name=\"SelectPanel\">";
        for (int i = 0; i < 170; ++i) {
            text += QString("<DeviceKeyButton name=\"key_%1\"/><DeviceKeyButton name=\"light_%1\"/>")
                        .arg(i);
        }
        text += "</VerticalLayout>";
        ui::CDialogBuilder builder;
        ASSERT_NE(nullptr, builder.CreateFromText(text, nullptr, &pm, page.get()));
        page->BuildLayout();
        page->SetEntryHost(&entry);
        auto& p = page->CommandProtocol();
        ASSERT_TRUE(p.PrimaryChannel().Open(sim::kKeyboardCommandPath, true, true, true, false));
        protocol::CDeviceProtocol::Timing t;
        t.pauseMs = 0;
        t.primaryTimeoutMs = 300;
        p.SetTiming(t);
        p.SetChannel(1);
        p.SetOpen(true);
    }

    // The three bytes of a key's slot in the simulated keyboard's key table.
    protocol::KeyAssignment OnKeyboard(size_t key) {
        const auto table = bus->Keyboard()->KeyTable();
        return protocol::ReadKeySlot(table.data(), page->Model().KeySlots() * 3,
                                     page->Model().Maps().keySlots[key]);
    }
    void SetKey(size_t key, uint32_t code) {
        auto pairs = page->Model().Profile().GetKeyAssignments();
        pairs.at(key).current.SetCode(code);
        page->Model().Profile().WriteKeyAssignments(pairs);
        page->SaveProfile();
    }
    controls::CDeviceKeyButtonUI* KeyButton(int key) {
        return qobject_cast<controls::CDeviceKeyButtonUI*>(page->GetKeyButton(key));
    }

    QTemporaryDir dir;
    ui::CPaintManagerUI pm;
    RecordingWindow window;
    FakeEntry entry;
    std::shared_ptr<sim::VirtualBus> bus;
    std::unique_ptr<COrvenixKeyboardDevice> page;
};

TEST_F(KeyboardPageTest, ReadsTheKeyboardAndLightsItsButtons) {
    Prepare();
    page->ReadDevice();
    EXPECT_TRUE(page->FirstReadDone());
    EXPECT_EQ(page->Model().KeySlots(), 128u);
    EXPECT_EQ(page->GetLightSettingsRecord().red, 0xFF);
    // The light thread's frame is on the LED buttons' colours: red at full level.
    ASSERT_TRUE(PumpUntil([&] { return page->GetLedColour(64) == 0xFF0000FFu; }));

    // FN (UI key 110) cannot be given another function: off while the key panel shows.
    ASSERT_NE(page->GetKeyButton(110), nullptr);
    page->ShowFunctionPanel(2);
    EXPECT_FALSE(page->GetKeyButton(110)->isEnabled());
    page->ShowFunctionPanel(1);
    EXPECT_TRUE(page->GetKeyButton(110)->isEnabled());

    // The keyboard's own buttons switch to profile 3, stage 2.
    ASSERT_TRUE(page->OpenListener(EventRecord(catalogue::kTypeKeyboard, sim::kKeyboardEventPath)));
    bus->Keyboard()->SwitchProfileAndDpiStage(3, 2);
    ASSERT_TRUE(PumpUntil([&] { return page->Model().SettingsImage()[0] == 3; }));
    EXPECT_EQ(page->Model().SettingsImage()[17], 2);
}

TEST_F(KeyboardPageTest, MusicFramesGoToTheKeyboardOnlyWhileTheProgramHasTheLighting) {
    Prepare();
    page->ReadDevice();
    profile::LightSetting light = page->GetLightSettingsRecord();
    const auto& codes = page->GetEffectCodes();
    light.effect = uint8_t(std::find(codes.begin(), codes.end(), 29) - codes.begin());
    page->SetLightSettings(light);
    int32_t output[500] = {};
    std::fill(output, output + 25, 2000);

    // Without the lighting (another program has it) nothing is streamed.
    page->SetSoftwareLightControl(false);
    page->SetAudioLevels(output, 500);
    page->PushPreview();
    EXPECT_EQ(bus->Keyboard()->LightPackets(), 0);

    page->SetSoftwareLightControl(true);
    page->SetAudioLevels(output, 500);
    ASSERT_TRUE(PumpUntil([&] { return bus->Keyboard()->LightPackets() > 0; }));
    EXPECT_TRUE(bus->Keyboard()->LightControlOn()) << "the wired keyboard gave the lighting up";

    // Through the receiver no frame goes.
    page->Light().Stop();
    const int packets = bus->Keyboard()->LightPackets();
    page->CommandProtocol().SetChannel(2);
    page->PushPreview();
    EXPECT_EQ(bus->Keyboard()->LightPackets(), packets);
}

// A key on a macro of 100 steps (more than a mouse plays): the macro area and the key table reach
// the keyboard and the key's label names the macro. An area larger than the keyboard's memory is
// refused before anything is sent. Once the macro is deleted, the key gets its own key back, its
// label says so, and the next key table write carries it.
TEST_F(KeyboardPageTest, MacroKeysUploadAndGoBackWhenTheirMacroIsGone) {
    Prepare();
    page->ReadDevice();
    macro::MacroStore store;
    store.SetFolder(page->DeviceFolder().toStdString());
    store.LoadMacroIndex();
    std::string name;
    ASSERT_EQ(store.CreateMacro(&name), macro::MacroResult::Done);
    ASSERT_EQ(profile::JsonFileStore().WriteJsonFile(store.MacroFilePath(0),
                                                     q840::test::MacroFileOfSteps(100)),
              0);
    SetKey(64, 0x700001);  // A plays macro 0, mode 1
    page->DropStaleMacroKeys();
    page->RefreshControls();
    EXPECT_EQ(page->GetMacroNames(), QStringList{QString::fromStdString(name)});
    ASSERT_EQ(page->GetMacroUseList(), std::vector<int>{0});
    EXPECT_EQ(page->UploadMacros(page->GetMacroUseList()), 0);
    EXPECT_EQ(page->ApplyKeys(0), 1);
    EXPECT_EQ(OnKeyboard(64), (protocol::KeyAssignment{0x70, 0, 1}));
    const auto area = bus->Keyboard()->MacroArea();
    EXPECT_EQ(area[16] | area[17] << 8, 18) << "the record after the offset table";
    EXPECT_EQ(area[18] | area[19] << 8, 100);
    ASSERT_NE(KeyButton(64), nullptr);
    EXPECT_FALSE(KeyButton(64)->IsKeySet()) << "A does something else now: marked";
    EXPECT_TRUE(KeyButton(65)->IsKeySet());
    const QString title = KeyButton(64)->property("tooltipTitle").toString();
    EXPECT_EQ(KeyButton(64)->property("tooltipText").toString(),
              title + ui::CResourceManager::GetInstance().GetText("Key_Set") +
                  QString::fromStdString(name));

    // One block of 128 bytes holds no 100 steps: refused, by (422 - 128) / 4 + 1 steps.
    auto info = bus->Keyboard()->Info();
    info[6] = 1;
    bus->Keyboard()->SetInfo(info);
    page->ReadDevice();
    bus->Keyboard()->SetMacroArea(std::vector<uint8_t>(16, 0));
    EXPECT_EQ(page->UploadMacros(page->GetMacroUseList()), 74);
    EXPECT_EQ(page->GetLastUploadRefusal(), COrvenixUSBDevice::UploadRefusal::AreaTooLarge);
    EXPECT_EQ(bus->Keyboard()->MacroArea()[0], 0) << "nothing sent";

    // The macro goes: the key is A again, in the profile, on its button and on the keyboard.
    ASSERT_EQ(store.DeleteMacro(0), macro::MacroResult::Done);
    SetKey(64, 0x700001);  // a profile that still names it
    page->DropStaleMacroKeys();
    EXPECT_EQ(page->Model().Profile().GetKeyAssignments()[64].current.Code(), 0x200004u);
    EXPECT_TRUE(KeyButton(64)->IsKeySet());
    EXPECT_EQ(page->ApplyKeys(0), 1);
    EXPECT_EQ(OnKeyboard(64), (protocol::KeyAssignment{0x20, 0, 0x04}));
}

// The battery record through the page: byte 3 tells the cable, the window hears byte 4; a hidden
// window reads nothing.
TEST_F(KeyboardPageTest, ReadsItsBattery) {
    Prepare();
    page->ReadDevice();
    bus->Keyboard()->SetBattery(64, false);
    window.messages.clear();
    page->SetHiddenFlag(true);
    page->ReadBattery();
    EXPECT_TRUE(window.messages.empty());
    page->SetHiddenFlag(false);
    page->ReadBattery();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].msg, UINT(kMsgBatteryRead));
    EXPECT_FALSE(page->IsWirelessLinkUp()) << "on the cable";
}

}  // namespace
}  // namespace q840::pages::test
