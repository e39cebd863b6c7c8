// The keyboard page as a user drives it in the real main window over the simulated keyboard: a
// key clicked on the picture and given another function in the key editor, then sent; keys
// painted with the custom colours, a colour group chosen, all keys switched off. What matters is
// what the keyboard holds (its key table, its colour banks, its settings) and what the key
// buttons say.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <memory>

#include "app/AppEntry.h"
#include "app/CMainWnd.h"
#include "app/RegisteredMessages.h"
#include "controls/CDeviceKeyButtonUI.h"
#include "core/hid/HidBackend.h"
#include "core/keys/KeyEditorCodes.h"
#include "core/macro/MacroStore.h"
#include "core/profile/JsonFileStore.h"
#include "core/protocol/codecs/KeyTable.h"
#include "core/sim/DemoDevices.h"
#include "editors/CKeySetControlUI.h"
#include "editors/CLightControlUI.h"
#include "pages/COrvenixKeyboardDevice.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"
#include "platform/ui/WindowImplBase.h"
#include "tests/support/MacroFiles.h"
#include "tests/support/WaitFor.h"

using namespace q840;

namespace {

constexpr int kKeyA = 64;
constexpr int kKeyS = 65;

class KeyboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStaticMessages();
        RegisterActivateMessage();
        RegisterGuidMessages();
        ResourceSetup();
        sim::DemoOptions options;
        options.receiver = options.mousePad = options.headset = false;
        options.keyboard = true;
        m_bus = sim::MakeDemoBus(options);
        hid::SetHidBackend(m_bus);
        m_keyboard = m_bus->Keyboard();
        ui::ModalSeam::SetAnswerer([this](ui::WindowImplBase& box) {
            auto* text = qobject_cast<QLabel*>(box.FindControl("MessageText"));
            m_messages.push_back(text != nullptr ? text->text() : QString());
            return 1;
        });
        m_wnd = std::make_unique<CMainWnd>();
        ASSERT_TRUE(m_wnd->Create(nullptr, "Halvorn Q840-VEX GAMING MOUSE"));
        QSignalSpy activated(m_wnd.get(), &CMainWnd::activated);
        m_wnd->show();
        ASSERT_TRUE(activated.wait(5000));
        ASSERT_TRUE(test::WaitFor([&] {
            return Page() != nullptr && Page()->CommandProtocol().IsOpen() &&
                   m_wnd->FirstReadsDone();
        }));
    }
    void TearDown() override {
        ui::ModalSeam::SetAnswerer(nullptr);
        if (m_wnd && !m_wnd->IsDestroyed()) {
            m_wnd->Close();
        }
        m_wnd.reset();
        hid::SetHidBackend(nullptr);
    }

    pages::COrvenixKeyboardDevice* Page() {
        return qobject_cast<pages::COrvenixKeyboardDevice*>(m_wnd->CurrentPage());
    }
    static QString Text(const char* key) {
        return ui::CResourceManager::GetInstance().GetText(QString::fromLatin1(key));
    }
    QWidget* Control(QWidget* scope, const char* name) {
        QWidget* control = scope->findChild<QWidget*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Send(QWidget* control, const QString& type, quint64 wParam = 0) {
        m_wnd->PaintManager().SendNotify(control, type, wParam);
    }
    void ClickKey(int key) { Send(Page()->GetKeyButton(key), ui::notify::kClick); }
    void Pick(QWidget* scope, const char* name, int index) {
        auto* box = qobject_cast<QComboBox*>(Control(scope, name));
        ASSERT_NE(box, nullptr);
        box->setCurrentIndex(index);
        Send(box, ui::notify::kItemSelect, quint64(index));
    }
    controls::CDeviceKeyButtonUI* KeyButton(int key) {
        return qobject_cast<controls::CDeviceKeyButtonUI*>(Page()->GetKeyButton(key));
    }
    protocol::KeyAssignment OnKeyboard(int key) {
        const auto table = m_keyboard->KeyTable();
        return protocol::ReadKeySlot(table.data(), Page()->Model().KeySlots() * 3,
                                     Page()->Model().Maps().keySlots[size_t(key)]);
    }
    // A key's red, green and blue in the keyboard's custom colour bank `bank`.
    uint32_t InBank(int bank, int key) {
        const auto banked = m_keyboard->Banked();
        const size_t at = size_t(bank) * 512 + Page()->Model().Maps().colourSlots[size_t(key)] * 3;
        return uint32_t(banked.at(at)) << 16 | uint32_t(banked.at(at + 1)) << 8 | banked.at(at + 2);
    }

    std::shared_ptr<sim::VirtualBus> m_bus;
    std::shared_ptr<sim::VirtualPeripheral> m_keyboard;
    std::unique_ptr<CMainWnd> m_wnd;
    QStringList m_messages;
};

// A: volume up. The click opens the key editor on A (the lighting shows no custom colours, so a
// click does not paint); the media function applies at once and marks the button; the send puts
// it into the keyboard's key table.
TEST_F(KeyboardWindowTest, AKeyGivenAnotherFunctionReachesTheKeyboard) {
    ASSERT_NE(KeyButton(kKeyA), nullptr);
    EXPECT_TRUE(KeyButton(kKeyA)->IsKeySet()) << "A is A";
    EXPECT_EQ(KeyButton(kKeyA)->property("tooltipText").toString(),
              Text("keyboard_key_A") + Text("Key_Set") + Text("keyboard_key_A"));
    ClickKey(kKeyA);
    EXPECT_EQ(Page()->GetFunctionPanel(), 2);
    EXPECT_EQ(Page()->GetSelectedKey(), kKeyA);
    EXPECT_FALSE(Page()->GetKeyButton(110)->isEnabled()) << "FN keeps its function";
    editors::CKeySetControlUI* editor = Page()->GetKeyEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->HasKey());
    EXPECT_EQ(editor->GetKeyAssignment().current.Code(), 0x200004u);
    auto* send = qobject_cast<QAbstractButton*>(Control(editor, "key_butt_prosave"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->text(), Text("keyset_btn_save_kb")) << "the keys go to the keyboard";

    auto* functions = qobject_cast<QComboBox*>(Control(editor, "keyset_function_combo"));
    ASSERT_NE(functions, nullptr);
    auto* list = qobject_cast<QListView*>(functions->view());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isRowHidden(functions->findData(QString::number(keys::kPageGun))))
        << "no gun keys on a keyboard";
    Pick(editor, "keyset_function_combo", functions->findData(QString::number(keys::kPageMedia)));
    Pick(editor, "keyset_media_combo", 6);  // volume up
    EXPECT_EQ(Page()->Model().Profile().GetKeyAssignments()[kKeyA].current.Code(), 0x30E900u);
    EXPECT_FALSE(KeyButton(kKeyA)->IsKeySet());
    EXPECT_EQ(KeyButton(kKeyA)->property("tooltipTitle").toString(), Text("keyboard_key_A"));
    EXPECT_EQ(KeyButton(kKeyA)->property("tooltipText").toString(),
              Text("keyboard_key_A") + Text("Key_Set") + Text("media_vol_add"));
    EXPECT_TRUE(Page()->HasPendingWrites()) << "applied, not yet sent";
    EXPECT_EQ(OnKeyboard(kKeyA), (protocol::KeyAssignment{0x20, 0, 0x04}));

    Send(Control(editor, "key_butt_prosave"), ui::notify::kClick);
    EXPECT_EQ(OnKeyboard(kKeyA), (protocol::KeyAssignment{0x30, 0xE9, 0}));
    EXPECT_FALSE(Page()->HasPendingWrites());
}

// With the custom colours a click paints the key in the lighting's colour, into the bank in use;
// another group chosen in the lighting editor becomes the bank in use (profile and keyboard), and
// "all off" darkens every key of it.
TEST_F(KeyboardWindowTest, CustomColoursFollowKeyClicksAndTheChosenGroup) {
    editors::CLightControlUI* light = Page()->GetLightEditor();
    ASSERT_NE(light, nullptr);
    const auto& codes = Page()->GetEffectCodes();
    const int custom = int(std::find(codes.begin(), codes.end(), 20) - codes.begin());
    ASSERT_LT(custom, int(codes.size()));
    Pick(light, "light_combo_modeSelect", custom);
    EXPECT_EQ(Page()->Model().ProfileEffectCode(), 20);
    EXPECT_EQ(m_keyboard->Settings()[1], 20) << "the keyboard shows its banks";
    Send(Control(light, "color_option_3"), ui::notify::kClick);  // green
    const int bank = Page()->GetLightSettingsRecord().customGroup;

    ClickKey(kKeyA);
    EXPECT_EQ(Page()->GetFunctionPanel(), 1) << "the lighting stays";
    EXPECT_EQ(InBank(bank, kKeyA), 0x00FF00u);
    EXPECT_EQ(Page()->Model().CustomGroupColours(bank)[kKeyA] & 0xFFFFFF, 0x00FF00u)
        << "kept in the profile's group";

    const int other = (bank + 3) % 5;
    Pick(light, "light_combo_custommodeSelect", other);
    EXPECT_EQ(Page()->Model().Profile().GetCustomGroupIndex(), other);
    EXPECT_EQ(m_keyboard->Settings()[25], other) << "the bank in use, on the keyboard";
    ClickKey(kKeyS);
    EXPECT_EQ(InBank(other, kKeyS), 0x00FF00u);
    EXPECT_EQ(InBank(bank, kKeyS) == 0x00FF00u, false) << "the first group keeps its own";

    Send(Control(light, "custom_off_color_btn"), ui::notify::kClick);
    EXPECT_EQ(InBank(other, kKeyS), 0u);
    EXPECT_EQ(Page()->Model().CustomGroupColours(other)[kKeyS] & 0xFFFFFF, 0u);
    Send(Control(light, "custom_bright_color_btn"), ui::notify::kClick);
    EXPECT_EQ(InBank(other, kKeyA), 0x00FF00u);
}

}  // namespace

// A keyboard with one block of macro memory cannot take a macro of 100 steps: the editor's send
// writes nothing, the key table keeps what it had, and the message names the key that plays it.
TEST_F(KeyboardWindowTest, MacrosThatDoNotFitAreRefusedByNameAndTheKeysStay) {
    auto info = m_keyboard->Info();
    info[6] = 1;
    m_keyboard->SetInfo(info);
    Page()->ReadDevice();
    macro::MacroStore store;
    store.SetFolder(Page()->DeviceFolder().toStdString());
    store.LoadMacroIndex();
    std::string name;
    ASSERT_EQ(store.CreateMacro(&name), macro::MacroResult::Done);
    ASSERT_EQ(profile::JsonFileStore().WriteJsonFile(store.MacroFilePath(0),
                                                     test::MacroFileOfSteps(100)),
              0);
    Page()->DropStaleMacroKeys();
    Page()->RefreshControls();
    ASSERT_EQ(Page()->GetMacroNames(), QStringList{QString::fromStdString(name)});

    ClickKey(kKeyA);
    editors::CKeySetControlUI* editor = Page()->GetKeyEditor();
    ASSERT_NE(editor, nullptr);
    auto pairs = Page()->Model().Profile().GetKeyAssignments();
    pairs.at(kKeyA).current.SetCode(0x700001);  // A plays macro 0
    editor->SetKeyAssignment(pairs.at(kKeyA));
    const std::vector<uint8_t> table = m_keyboard->KeyTable();
    m_messages.clear();
    Send(Control(editor, "key_butt_prosave"), ui::notify::kClick);
    EXPECT_EQ(m_keyboard->KeyTable(), table) << "the keyboard keeps its keys";
    EXPECT_EQ(m_keyboard->MacroArea()[0], 0) << "nothing of the macros sent";
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.front().contains(Text("keyboard_key_A")))
        << m_messages.front().toStdString();
    EXPECT_TRUE(editor->findChild<QWidget*>("key_butt_prosave")->isEnabled())
        << "the user can send again once the macros fit";
}
