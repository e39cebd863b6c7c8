/*
 * Tests for the start-up pieces: the table of registered window messages and its admission list,
 * the control factory and the main window's tag lookup, font files loaded from the program folder,
 * and the parsing of start options. Several tests act on process-wide state: the table behind
 * Messages(), the control factory and resource manager singletons, and the program folder. Each
 * test therefore sets what it reads first, and the font test puts the program folder back from
 * Q840_BUILD_DIR when it is done.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <set>

#include "app/AppEntry.h"
#include "app/ControlTables.h"
#include "app/FontFile.h"
#include "app/RegisteredMessages.h"
#include "core/base/RegisteredMessage.h"
#include "pages/COrvenixUSBDevice.h"
#include "platform/Paths.h"
#include "platform/ui/CControlFactory.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"

using namespace q840;

TEST(RegisteredMessages, TableIdsAreStableAndTheRepeatedMouseEntryShares) {
    // All three registration steps run before Messages() is read; the test stops at once if the
    // activate message cannot be registered.
    RegisterStaticMessages();
    ASSERT_TRUE(RegisterActivateMessage());
    RegisterGuidMessages();
    const RegisteredMessages& m = Messages();
    // The two right-button entries must hold one id, and the activate and audio entries must equal
    // what RegisterWindowMessageW returns for their strings.
    EXPECT_EQ(m.UWM_MOUSERBUTTONDOWN_USER_MSG, m.UWM_MOUSERBUTTONDOWN_USER_MSG_2);
    EXPECT_EQ(m.UWM_APP_ACTIVATE_MSG, RegisterWindowMessageW("Halvorn Q840-VEX GAMING MOUSE"));
    EXPECT_EQ(m.UWM_AUDIO_WND_CMD_MSG,
              RegisterWindowMessageW("{4695579F-999A-41d4-9FAF-EFFCE93EBE19}"));
    // Every other entry has an id of its own, in the registered range.
    const UINT all[] = {m.WM_HOOK_KEY_SINGLEKEY_MSG,
                        m.WM_HOOK_KEY_HITKEY_MSG,
                        m.WM_HOOK_KEY_MSMACROLATER_MSG,
                        m.UWM_MOUSERBUTTONDOWN_USER_MSG,
                        m.UWM_MOUSEMOVE_USER_MSG,
                        m.Game_Start,
                        m.Game_Death,
                        m.UWM_APP_ACTIVATE_MSG,
                        m.UWM_UPDATE_PROGRESS_MSG,
                        m.UWM_LIGHT_OWNER_NOTIFY_MSG,
                        m.UWM_LIGHT_OWNER_REQUEST_MSG,
                        m.UWM_WORKTOOL_QUERY_MSG,
                        m.UWM_AUDIO_WND_CMD_MSG};
    // A set drops repeated values, so its size equals the thirteen entries only if no two ids
    // match.
    std::set<UINT> distinct(std::begin(all), std::end(all));
    EXPECT_EQ(distinct.size(), std::size(all));
    for (UINT id : all) {
        // Every id must lie at or above kFirstRegisteredMessage.
        EXPECT_GE(id, kFirstRegisteredMessage);
    }
    // Registering again changes nothing.
    const UINT before = m.Game_End;
    // Game_End is not in the list above; calling the static registration again must leave its id
    // unchanged.
    RegisterStaticMessages();
    EXPECT_EQ(Messages().Game_End, before);
}

TEST(ControlTables, FactoryOrderAndTheMainWindowTagsFallThroughWhenUnknown) {
    EXPECT_STREQ(kFactoryControls.front().name, "CCircleProgressUI");
    // The factory table's order is fixed: its first entry, its twenty-second (index 21) and its
    // last have known names.
    EXPECT_STREQ(kFactoryControls[21].name, "COrvenixUSBDevice");
    EXPECT_STREQ(kFactoryControls.back().name, "COrvenixVA6533Device");
    // The factory is cleared first, so the count that registration returns must match the table
    // entries that have a creator; entries without one are not registered.
    ui::CControlFactory::GetInstance().Clear();
    int withCreator = 0;
    for (const FactoryEntry& entry : kFactoryControls) {
        withCreator += entry.create != nullptr;
    }
    EXPECT_EQ(RegisterCustomControls(), withCreator);
    EXPECT_EQ(ui::CControlFactory::GetInstance().RegisteredNames().size(), withCreator);

    // Classes that are part of the program build through the factory by their registered name.
    for (const char* name : {"CDeviceKeyButtonUI", "CSelectPanelUI", "COrvenixUSBDevice"}) {
        // The unique_ptr owns each control, which is built by its registered name.
        std::unique_ptr<QWidget> control(ui::CControlFactory::GetInstance().CreateControl(name));
        EXPECT_NE(control, nullptr) << name;
    }
    ui::CPaintManagerUI pm;
    // Main window tags are matched without regard to case, and both device tags must give a
    // COrvenixUSBDevice page.
    std::unique_ptr<QWidget> key(CreateMainWindowControl("devicekeybutton", &pm));
    EXPECT_NE(key, nullptr);
    std::unique_ptr<QWidget> mousePage(CreateMainWindowControl("orvenixmousedevice", &pm));
    EXPECT_NE(qobject_cast<pages::COrvenixUSBDevice*>(mousePage.get()), nullptr);
    std::unique_ptr<QWidget> keyboardPage(CreateMainWindowControl("OrvenixKeyboardDevice", &pm));
    EXPECT_NE(qobject_cast<pages::COrvenixUSBDevice*>(keyboardPage.get()), nullptr);
    // A plain tag such as Button, and any unknown tag, give null so the caller can build it some
    // other way.
    EXPECT_EQ(CreateMainWindowControl("Button", &pm), nullptr);
    EXPECT_EQ(CreateMainWindowControl("NoSuchThing", &pm), nullptr);
    // Sub-layout tags are compared without regard to case; a missing file gives no control.
    QTemporaryDir skin;
    // An empty temporary folder serves as the skin, so the sub-layout file is missing and no
    // control is built.
    ui::CResourceManager::GetInstance().SetResourcePath(skin.path());
    EXPECT_EQ(CreateMainWindowControl("keysetcontrolui", &pm), nullptr);
    QDir().mkpath(skin.filePath("XML/CustomControlXML"));
    QFile file(skin.filePath("XML/CustomControlXML/KeySetControl.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        R"(<Window><VerticalLayout name="keyset_root"><Label name="inner"/></VerticalLayout></Window>)");
    file.close();
    // Once the file exists, the control returned is the layout's root, named keyset_root with its
    // label inside.
    std::unique_ptr<QWidget> built(CreateMainWindowControl("keysetcontrolui", &pm));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->objectName(), "keyset_root");
    // The root has no parent, so the caller owns it.
    EXPECT_EQ(built->parentWidget(), nullptr);
    EXPECT_NE(built->findChild<QLabel*>("inner"), nullptr);
}

TEST(FontFile, MissingFilesAreSkippedAndRealFontsLoad) {
    FontFile missing("Font/does-not-exist.ttf");
    // A missing file fails to load and leaves nothing loaded; Unload on it must do no harm.
    EXPECT_FALSE(missing.Load());
    EXPECT_FALSE(missing.IsLoaded());
    missing.Unload();  // harmless

    QTemporaryDir dir;
    // Font paths are relative and resolved against the program folder, which is pointed at the
    // temporary folder here.
    SetProgramFolder(dir.path());
    QDir().mkpath(dir.filePath("Font"));
    QFile garbage(dir.filePath("Font/garbage.ttf"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a font at all");
    garbage.close();
    FontFile refused("Font/garbage.ttf");
    // A file with the font's name but no font data in it must be refused.
    EXPECT_FALSE(refused.Load());
    const QString real = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";
    // The real font is tried only where the system has it, so the test still passes on machines
    // without it.
    if (QFile::exists(real)) {
        QFile::copy(real, dir.filePath("Font/NotoSansThai-Regular.ttf"));
        FontFile thai("Font/NotoSansThai-Regular.ttf");
        EXPECT_TRUE(thai.Load());
        thai.Unload();
        EXPECT_FALSE(thai.IsLoaded());
    }
    // The program folder is restored so that later tests read from the build folder.
    SetProgramFolder(qEnvironmentVariable("Q840_BUILD_DIR"));
}

TEST(StartOptions, ParsesTheTwoOptionsAndRefusesAnythingElse) {
    StartOptions o = ParseStartOptions({"q840vex"});
    EXPECT_FALSE(o.simulate);
    EXPECT_TRUE(o.error.isEmpty());
    // A bare --simulate gives no state file, and --screenshot takes the next argument as its path;
    // the "=" form works for both.
    o = ParseStartOptions({"q840vex", "--simulate", "--screenshot", "/tmp/a.png"});
    EXPECT_TRUE(o.simulate);
    EXPECT_TRUE(o.simulateStateFile.isEmpty());
    EXPECT_EQ(o.screenshotPath, "/tmp/a.png");
    o = ParseStartOptions({"q840vex", "--simulate=/tmp/mouse.json", "--screenshot=/tmp/b.png"});
    EXPECT_EQ(o.simulateStateFile, "/tmp/mouse.json");
    EXPECT_EQ(o.screenshotPath, "/tmp/b.png");
    // --screenshot without a path, and any unknown option, set an error, while --help asks for the
    // help text.
    EXPECT_FALSE(ParseStartOptions({"q840vex", "--screenshot"}).error.isEmpty());
    EXPECT_FALSE(ParseStartOptions({"q840vex", "--frobnicate"}).error.isEmpty());
    EXPECT_TRUE(ParseStartOptions({"q840vex", "--help"}).showHelp);

    // Screenshot options: a tab by name, a language, the open profile menu.
    o = ParseStartOptions(
        {"q840vex", "--screenshot", "a.png", "--tab", "lighting", "--lang=cn", "--profile-menu"});
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    // A tab name maps to its number (lighting 1, power 9), and the language "cn" maps to the file
    // lan_cn.xml.
    EXPECT_EQ(o.screenshotTab, 1);
    EXPECT_EQ(o.screenshotLanguage, "lan_cn.xml");
    EXPECT_TRUE(o.screenshotProfileMenu);
    EXPECT_EQ(ParseStartOptions({"q840vex", "--screenshot=a.png", "--tab=power"}).screenshotTab, 9);
    o = ParseStartOptions({"q840vex", "--screenshot", "a.png", "--tab", "colours"});
    // An unknown tab name yields an error that lists every accepted name.
    EXPECT_TRUE(o.error.contains("lighting, buttons, macros, shoot, system, dpi, power"))
        << o.error.toStdString();
    EXPECT_FALSE(
        ParseStartOptions({"q840vex", "--screenshot", "a.png", "--lang", "de"}).error.isEmpty());
    // The device whose page is shown: its kind, by the names q840ctl uses.
    EXPECT_EQ(ParseStartOptions({"q840vex", "--screenshot=a.png", "--device", "headset"})
                  .screenshotDevice,
              7);
    // Device names map to their kinds: headset 7, pad 3, keyboard 1. An unknown name's error lists
    // the accepted ones.
    EXPECT_EQ(ParseStartOptions({"q840vex", "--screenshot=a.png", "--device=pad"}).screenshotDevice,
              3);
    EXPECT_EQ(ParseStartOptions({"q840vex", "--screenshot=a.png", "--device", "keyboard"})
                  .screenshotDevice,
              1);
    EXPECT_TRUE(ParseStartOptions({"q840vex", "--screenshot=a.png", "--device", "trackball"})
                    .error.contains("mouse, pad, headset, keyboard"));
    // --device, --tab and --picker are accepted only together with --screenshot, and --tab with no
    // value is an error.
    EXPECT_FALSE(ParseStartOptions({"q840vex", "--device", "pad"}).error.isEmpty())
        << "only with --screenshot";
    EXPECT_FALSE(ParseStartOptions({"q840vex", "--screenshot", "a.png", "--tab"}).error.isEmpty());
    EXPECT_FALSE(ParseStartOptions({"q840vex", "--tab", "dpi"}).error.isEmpty());  // no picture
    EXPECT_TRUE(
        ParseStartOptions({"q840vex", "--screenshot", "a.png", "--picker"}).screenshotPicker);
    EXPECT_FALSE(ParseStartOptions({"q840vex", "--picker"}).error.isEmpty());

    // A scenario plays on the simulated devices only.
    o = ParseStartOptions({"q840vex", "--simulate", "--scenario", "soak.scenario"});
    // A scenario is accepted only with --simulate, in either order and with either form; without
    // --simulate, or without a file name, it is an error.
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(o.scenarioFile, "soak.scenario");
    EXPECT_EQ(ParseStartOptions({"q840vex", "--scenario=a", "--simulate=s.json"}).scenarioFile,
              "a");
    EXPECT_FALSE(ParseStartOptions({"q840vex", "--scenario", "a"}).error.isEmpty());
    EXPECT_FALSE(ParseStartOptions({"q840vex", "--simulate", "--scenario"}).error.isEmpty());
}

TEST(RegisteredMessages, AdmissionListLeavesOutRequestsAudioAndGameMessages) {
    RegisterStaticMessages();
    RegisterActivateMessage();
    RegisterGuidMessages();
    const std::vector<UINT> admitted = AdmittedMessages();
    // Twenty-four ids are admitted. The light-owner request, the audio command and the four game
    // messages are left out.
    EXPECT_EQ(admitted.size(), 24u);
    const RegisteredMessages& m = Messages();
    for (UINT excluded : {m.UWM_LIGHT_OWNER_REQUEST_MSG, m.UWM_AUDIO_WND_CMD_MSG, m.Game_Start,
                          m.Game_End, m.Game_Kill, m.Game_Death}) {
        EXPECT_EQ(std::count(admitted.begin(), admitted.end(), excluded), 0);
    }
    // The right-button id counts twice because its two entries share one id, and each entry adds
    // its own copy.
    EXPECT_EQ(std::count(admitted.begin(), admitted.end(), m.UWM_MOUSERBUTTONDOWN_USER_MSG), 2);
}
