// The mouse page against the simulated mouse: identity read, key slots, settings block on the
// wire, key table with macros, link checks through the receiver, unplugging, profile events.

#include <QFileInfo>
#include <QLineEdit>
#include <QSlider>
#include <array>
#include <thread>

#include "core/profile/JsonFileStore.h"
#include "tests/pages/MouseTestSupport.h"

namespace q840::pages::test {
namespace {

// Key button -> slot of the demo mouse, whose firmware keeps its keys in its own order.
constexpr std::array<uint8_t, 11> kDemoSlotMap = {2, 5, 7, 0, 9, 4, 10, 1, 6, 8, 3};

TEST_F(MousePageTest, NewMouseIsMarkedOnceAndItsKeySlotsAreFound) {
    Open(false);
    // The first read of a new mouse writes its information record once. Byte 7 becomes 3, byte 0
    // goes back as read, and the page reports the record as valid with 1. The slot map comes out
    // in the demo firmware's order, and the transfer size is 33 bytes.
    ASSERT_EQ(1, page->ReadIdentity());
    EXPECT_EQ(1, Count(kCmdWriteInfo));
    EXPECT_EQ(3, mouse->Info()[7]);
    EXPECT_EQ(0xAA, mouse->Info()[0]) << "the rest of the record goes back as read";
    EXPECT_TRUE(Received(kMsgDeviceInfoValid, 1));
    EXPECT_EQ(kDemoSlotMap, page->GetKeySlotMap());
    // The page keeps its own copy of the mouse's key table; its first entry matches the mouse's.
    EXPECT_EQ(mouse->KeyTable()[0], page->GetKeyTableCopy()[0]);
    EXPECT_EQ(33, page->CommandProtocol().GetTransferSize());

    // Clearing the transcript means Count sees only the second read.
    bus->GetTranscript()->Clear();
    ASSERT_EQ(1, page->ReadIdentity());
    EXPECT_EQ(0, Count(kCmdWriteInfo)) << "an initialised mouse is not written again";
    // The slots found are kept in the device folder from the first arrival on, before any
    // profile is loaded: a key remapped later is still found in the next run.
    EXPECT_TRUE(QFileInfo::exists(page->DeviceFolder() + "/KeySlots.json"));
}

TEST_F(MousePageTest, TooManyKeySlotsEndTheReadBeforeTheKeyTable) {
    Open(false);
    ASSERT_EQ(1, page->ReadIdentity());
    // Byte 5 is the slot count. At 3 bytes per slot, 171 slots make 513 bytes, which is too many,
    // so ReadIdentity fails with 0 before the key table read (code 0x07).
    auto info = mouse->Info();
    info[5] = 171;  // 513 bytes of key table
    mouse->SetInfo(info);
    bus->GetTranscript()->Clear();
    EXPECT_EQ(0, page->ReadIdentity());
    EXPECT_EQ(0, Count(0x07)) << "no key table read";
    EXPECT_FALSE(page->HasKeyTable()) << "the earlier table belongs to the earlier record";
    // The slot map is cleared too. ApplyKeys then finds no slot to write and returns 0 without a
    // key table command.
    EXPECT_EQ(protocol::kNoSlot, page->GetKeySlotMap()[0]);
    page->LoadProfile();
    EXPECT_EQ(0, page->ApplyKeys(0));
    EXPECT_EQ(0, Count(kCmdWriteKeyTable));
}

TEST_F(MousePageTest, UnknownRecordMutesTheProtocolAndNothingReachesTheMouse) {
    // The test uses two unknown records: signature byte 0 with state 0, and signature 0xAA with
    // state 5. Each round first unmutes and closes the protocol and its channel, and clears the
    // messages, so the second round starts from the same state as the first.
    for (const auto& [signatureLow, state] : {std::pair{0x00, 0}, std::pair{0xAA, 5}}) {
        auto info = mouse->Info();
        info[0] = uint8_t(signatureLow);
        info[7] = uint8_t(state);
        mouse->SetInfo(info);
        page->CommandProtocol().SetMuted(false);
        page->CommandProtocol().SetOpen(false);
        page->CommandProtocol().PrimaryChannel().Close();
        window.messages.clear();
        Open(false);
        EXPECT_EQ(0, page->ReadIdentity());
        EXPECT_TRUE(page->CommandProtocol().IsMuted());
        EXPECT_TRUE(Received(kMsgDeviceInfoValid, 0));
        EXPECT_FALSE(Received(kMsgDeviceInfoValid, 1));
        bus->GetTranscript()->Clear();
        page->LoadProfile();
        // A muted protocol sends nothing yet reports the write as done with 1. The read returns 0,
        // and the transcript stays empty.
        EXPECT_EQ(1, page->WriteSettingsBlock(0, 0)) << "appears written";
        EXPECT_EQ(0, page->ReadSettingsBlock()) << "a muted read carries nothing to take back";
        EXPECT_TRUE(Commands().empty());
    }
}

// On the receiver a muted protocol reads as an unreachable mouse: the link check answers with a
// zero reply, so nothing is written and reported done, and the unknown record is reported once.
TEST_F(MousePageTest, UnknownRecordOnTheReceiverReadsAsUnreachableAndIsReportedOnce) {
    auto info = mouse->Info();
    info[0] = 0x00;
    mouse->SetInfo(info);
    Open(true);
    EXPECT_EQ(0, page->ReadIdentity());
    ASSERT_TRUE(page->CommandProtocol().IsMuted());
    EXPECT_TRUE(Received(kMsgDeviceInfoValid, 0));
    window.messages.clear();
    bus->GetTranscript()->Clear();

    // With the protocol muted, the link check gets a zero reply, so the link counts as down and
    // the write below returns 0.
    EXPECT_FALSE(page->IsWirelessLinkUp());
    page->LoadProfile();
    EXPECT_EQ(0, page->WriteSettingsBlock(0, 0)) << "nothing reached the mouse";
    // A second identity read fails again but posts no new kMsgDeviceInfoValid.
    EXPECT_EQ(0, page->ReadIdentity());
    EXPECT_FALSE(Received(kMsgDeviceInfoValid, 0)) << "the state was sent when it was found";
    // The reachability timer posts kMsgEntryReachable with l = 0.
    page->OnEntryTimer(kTimerReachability);
    ASSERT_FALSE(window.messages.empty());
    EXPECT_EQ(kMsgEntryReachable, window.messages.back().msg);
    EXPECT_EQ(0, window.messages.back().l) << "shown as out of reach";
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MousePageTest, KeyWithoutIdentificationHasNoSlotAndIsNeverWritten) {
    auto table = mouse->KeyTable();
    // Slot 9 held key 4's identification (0x10 0x08 0x00).
    table[9 * 3 + 1] = 0x20;
    mouse->SetKeyTable(table);
    // The macro list names three macros, at indices 0, 1 and 2; the macro files themselves are
    // never created.
    QFile list(page->MacroListPath());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(R"({"MacroInfo":[{"MacroName":"a","Guid":"g0"},{"MacroName":"b","Guid":"g1"},)"
               R"({"MacroName":"c","Guid":"g2"}]})");
    list.close();
    Open(false);
    ASSERT_EQ(1, page->ReadIdentity());
    EXPECT_EQ(protocol::kNoSlot, page->GetKeySlotMap()[4]);
    page->LoadProfile();

    std::vector<int> keys(11);
    for (int j = 0; j < 11; ++j) {
        // Every key starts at its factory code from the identification table, and keys 0 to 4 are
        // then overwritten.
        keys[j] = int(protocol::kMouseKeyIdentification[j].Code());
    }
    keys[0] = 0x700200;  // macro 2: first macro used -> position 0
    keys[1] = 0x710000;  // macro 0 -> position 1
    keys[2] = 0x700201;  // macro 2 again -> position 0
    keys[3] = 0x700500;  // macro 5 is gone: back to the factory assignment
    keys[4] = 0x123456;  // no slot: never written
    auto pairs = page->MouseProfile()->GetKeyAssignments();
    for (int j = 0; j < 11; ++j) {
        pairs[size_t(j)].current.SetCode(uint32_t(keys[size_t(j)]));
    }
    page->MouseProfile()->WriteKeyAssignments(pairs);
    bus->GetTranscript()->Clear();
    ASSERT_EQ(1, page->ApplyKeys(0));
    // The macro area the keys name positions in goes first (the macros' files are missing:
    // records without steps), then the key table, read back.
    EXPECT_EQ((std::vector<uint8_t>{0x03 /* ReadInfo */, kCmdBegin, 0x15 /* WriteMacroArea */,
                                    kCmdEnd, 0x03, kCmdBegin, kCmdWriteKeyTable, kCmdEnd,
                                    0x07 /* ReadKeyTable */}),
              Codes());
    // Eleven slots of 3 bytes give the 33-byte payload.
    const auto written = Payload(kCmdWriteKeyTable);
    ASSERT_EQ(33u, written.size());
    auto expected = table;
    expected.resize(33);
    // put writes a key's 3 bytes at its slot's offset. Key 0 sits in slot 2, so 70 00 00 goes to
    // bytes 6 to 8. Key 3 sits in slot 0 and gets 10 10 00 at bytes 0 to 2.
    auto put = [&](int key, std::array<uint8_t, 3> a) {
        std::copy(a.begin(), a.end(), expected.begin() + kDemoSlotMap[key] * 3);
    };
    put(0, {0x70, 0x00, 0x00});
    // Positions are given in order of first use: macro 2 becomes position 0 and macro 0 becomes
    // position 1, so 0x710000 is written as 71 01 00. Key 4 has no slot, so its bytes stay as the
    // mouse held them.
    put(1, {0x71, 0x01, 0x00});
    put(2, {0x70, 0x00, 0x01});
    put(3, {0x10, 0x10, 0x00});
    EXPECT_EQ(expected, written);
    const auto onMouse = mouse->KeyTable();
    // After the write, the mouse's own table holds the same 33 bytes.
    EXPECT_EQ(expected, std::vector<uint8_t>(onMouse.begin(), onMouse.begin() + 33));
}

TEST_F(MousePageTest, DroppedMacrosGiveKeysTheirDefaultsBackInTheProfile) {
    Open(false);
    page->LoadProfile();
    auto pairs = page->MouseProfile()->GetKeyAssignments();
    ASSERT_EQ(11u, pairs.size());
    // With no macro list at all, every macro code is stale. DropStaleMacroKeys gives key 6 its
    // DefaultAssignment back in the stored profile, while key 7's ordinary code stays.
    pairs[6].current.SetCode(0x700000);  // macro 0, and there are no macros at all
    pairs[7].current.SetCode(0x100100);
    page->MouseProfile()->WriteKeyAssignments(pairs);
    page->DropStaleMacroKeys();
    const Json::Value keys = StoredDeviceNode()["KeyList"];
    EXPECT_EQ(keys[6]["DefaultAssignment"].asInt(), keys[6]["Assignment"].asInt());
    EXPECT_EQ(0x100100, keys[7]["Assignment"].asInt()) << "other keys keep what they have";
}

// The settings block the test expects after ReadDevice on the demo mouse and the factory
// profile, with stage 3 moved to `stage3`.
std::vector<uint8_t> ExpectedBlock(uint16_t stage3) {
    // Header bytes 0 to 13 come first, then seven 9-byte stage records from byte 14 to 76, then
    // bytes 77 to 81. A stage record holds enabled at +0, zero at +1, X and Y as little-endian
    // 16-bit values, then red, green and blue.
    std::vector<uint8_t> b(86, 0);
    b[1] = 1;      // effect read back from the mouse
    b[2] = 4;      // brightness
    // Speed is written inverted as 4 minus speed: speed 2 gives 2 here, and in a later test speed
    // 1 gives 3.
    b[3] = 4 - 2;  // speed 2
    b[4] = 0;      // direction: the profile's, never taken back
    b[5] = 1;
    b[6] = 0xFF;
    b[11] = 3;  // report rate
    b[12] = 1;  // active stage
    const uint16_t x[7] = {7, 15, 23, stage3, 47, 63, 95};
    const uint16_t y[7] = {7, 15, 23, 31, 47, 63, 95};
    const uint8_t rgb[7][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},    {255, 255, 0},
                               {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 7; ++i) {
        uint8_t* s = b.data() + 14 + i * 9;
        s[0] = 1;
        // For example, stage 3's record starts at 14 + 3 * 9 = 41. A stage3 of 60 puts 60 at byte
        // 43 and 0 at byte 44.
        s[2] = x[i] & 0xFF;
        s[3] = x[i] >> 8;
        s[4] = y[i] & 0xFF;
        s[5] = y[i] >> 8;
        s[6] = rgb[i][0];
        s[7] = rgb[i][1];
        s[8] = rgb[i][2];
    }
    b[77] = 1;
    b[78] = 10;
    b[79] = 1;
    b[80] = 10;
    b[81] = 2;
    return b;
}

// Runs once with false for the cable and once with true for the receiver.
class MouseSettingsWrite : public MousePageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MouseSettingsWrite, MovedDpiSliderGoesOutAsTheWholeBlockAndIntoTheProfileFile) {
    const bool receiver = GetParam();
    BuildLayout();
    Open(receiver);
    page->ReadDevice();
    auto* slider = Find<QSlider>("DPI_slider_3");
    ASSERT_NE(nullptr, slider);
    // On this sensor the slider tops out at index 104, and index 60 shows 3600.
    EXPECT_EQ(104, slider->maximum());
    slider->setValue(60);
    ui::TNotifyUI msg;
    msg.sType = ui::notify::kValueChanged;
    msg.pSender = slider;
    ASSERT_TRUE(page->ApplySettingsControl(msg));
    EXPECT_EQ(QString("3600"), Find<QLineEdit>("DPI_edit_3")->text());
    page->SaveProfile();
    bus->GetTranscript()->Clear();
    ASSERT_EQ(1, page->WriteSettingsBlock(0, 0));

    std::vector<uint8_t> expectedCodes;
    std::vector<uint8_t> expectedLengths;
    // Both paths send all 86 bytes. The receiver uses four writes of 24, 24, 24 and 14 bytes, with
    // link checks around the begin and end steps. The cable uses two writes of 56 and 30. Each is
    // followed by reads back with code 5.
    if (receiver) {
        // The block, then read back from the mouse.
        expectedCodes = {kCmdLinkCheck, kCmdBegin, kCmdLinkCheck, 6, 6, 6, 6,
                         kCmdLinkCheck, kCmdEnd,   kCmdLinkCheck, 5, 5, 5, 5};
        expectedLengths = {24, 24, 24, 14};
    } else {
        expectedCodes = {kCmdBegin, 6, 6, kCmdEnd, 5, 5};
        expectedLengths = {56, 30};
    }
    EXPECT_EQ(expectedCodes, Codes());
    std::vector<uint8_t> lengths;
    // In this loop, byte 3 of each recorded command is taken as its code and byte 4 as its length.
    for (const auto& e : Commands()) {
        if (e.bytes[3] == kCmdWriteSettings) {
            lengths.push_back(e.bytes[4]);
        }
    }
    EXPECT_EQ(expectedLengths, lengths);
    EXPECT_EQ(ExpectedBlock(60), Payload(kCmdWriteSettings));
    // SaveProfile, called before the write, put index 60 into the profile file.
    EXPECT_EQ(60, StoredDeviceNode()["DPIStages"]["StageDPIs"][3]["StageDPIX"].asInt());
    const auto onMouse = mouse->Settings();
    EXPECT_EQ(ExpectedBlock(60), std::vector<uint8_t>(onMouse.begin(), onMouse.begin() + 86));
}

INSTANTIATE_TEST_SUITE_P(CableAndReceiver, MouseSettingsWrite, ::testing::Bool());

TEST_F(MousePageTest, SensorWithOneByteIndexTakesTypedDpiInBothBytes) {
    auto info = mouse->Info();
    // Bytes 9 and 10 of the record select a sensor with a single-byte index, whose slider tops out
    // at 149.
    info[9] = 0x25;
    info[10] = 0x89;
    mouse->SetInfo(info);
    BuildLayout();
    Open(false);
    page->ReadDevice();
    EXPECT_EQ(149, Find<QSlider>("DPI_slider_2")->maximum());
    auto* edit = Find<QLineEdit>("DPI_edit_2");
    edit->setText("10000");
    edit->setModified(true);  // as typing leaves it
    ui::TNotifyUI msg;
    msg.sType = ui::notify::kKillFocus;
    msg.pSender = edit;
    // 10000 is above this sensor's top, so index 149 is stored while the text stays as typed.
    ASSERT_TRUE(page->ApplySettingsControl(msg));
    EXPECT_EQ("10000", edit->text());
    EXPECT_EQ(149, Find<QSlider>("DPI_slider_2")->value());
    bus->GetTranscript()->Clear();
    ASSERT_EQ(1, page->WriteSettingsBlock(0, 0));
    const auto block = Payload(kCmdWriteSettings);
    ASSERT_EQ(86u, block.size());
    // Stage 2's record starts at 14 + 2 * 9 = 32. Its X bytes at 34 and 35 both carry 149, and Y's
    // low byte at 36 keeps the profile's 23.
    EXPECT_EQ(149, block[14 + 2 * 9 + 2]);
    EXPECT_EQ(149, block[14 + 2 * 9 + 3]);
    EXPECT_EQ(23, block[14 + 2 * 9 + 4]) << "Y comes from the profile unchanged";

    // An empty box counts as 0, the lowest index, never a negative one.
    edit->setText("");
    edit->setModified(true);
    page->ApplySettingsControl(msg);
    EXPECT_EQ(0, +page->MouseProfile()->GetDpiStages()[2].dpiX);
    // Index 0 is shown as its own number, 50.
    EXPECT_EQ("50", edit->text());
}

TEST_F(MousePageTest, HighEffectIsWrittenAsZeroAndSpeedIsInverted) {
    Open(false);
    page->ReadIdentity();
    bus->GetTranscript()->Clear();
    // After ReadIdentity but with no profile loaded, the write returns 0 and sends nothing.
    EXPECT_EQ(0, page->WriteSettingsBlock(0, 0)) << "no profile loaded: nothing to write";
    EXPECT_TRUE(Commands().empty());
    page->LoadProfile();
    profile::LightSetting s = page->GetLightSettings();
    // Effect 12 goes out as 0 in block byte 1, and speed 1 goes out as 4 - 1 = 3 in byte 3. The
    // profile itself keeps 12 and the previous mode 4, as the saved file shows.
    s.effect = 12;
    s.speed = 1;
    s.previousMode = 4;  // the previous effect rides along
    page->SetLightSettings(s);
    EXPECT_EQ(4, page->GetLightSettings().previousMode);
    bus->GetTranscript()->Clear();
    ASSERT_EQ(1, page->WriteSettingsBlock(0, 0));
    const auto block = Payload(kCmdWriteSettings);
    ASSERT_EQ(86u, block.size());
    EXPECT_EQ(0, block[1]);
    EXPECT_EQ(3, block[3]);
    page->SaveProfile();
    EXPECT_EQ(12, StoredDeviceNode()["LightInfo"]["SelectItem"].asInt());
    EXPECT_EQ(4, StoredDeviceNode()["LightInfo"]["OldLedmode"].asInt());
}

TEST_F(MousePageTest, ReadingTakesBackTheDeviceValuesIntoTheSavedProfile) {
    auto settings = mouse->Settings();
    settings[0] = 2;  // current profile 2
    // Each stored profile takes 128 bytes, so profile 2, named by byte 0, starts at byte 256. The
    // offsets after it follow ExpectedBlock's layout.
    const size_t base = 2 * 128;
    settings[base + 1] = 6;
    settings[base + 4] = 1;   // direction: not taken back
    settings[base + 11] = 2;  // report rate
    settings[base + 12] = 4;
    settings[base + 82] = 1;  // lift-off: not taken back
    settings[base + 83] = 1;
    mouse->SetSettings(settings);
    Open(false);
    page->ReadIdentity();
    page->LoadProfile();
    // The read needs the loaded profile to take values back into. The stored node is checked right
    // after the read.
    ASSERT_EQ(1, page->ReadSettingsBlock());
    EXPECT_EQ(2, page->GetDeviceProfileIndex());
    EXPECT_EQ(6, page->GetLightSettings().effect);
    const Json::Value node = StoredDeviceNode();
    EXPECT_EQ(6, node["LightInfo"]["SelectItem"].asInt());
    // Direction and lift-off are not taken back, so Fx and SilentAltitude stay 0. Report rate 2,
    // active stage 4 and linear calibration 1 are taken back, while the stage DPIs stay as the
    // profile held them.
    EXPECT_EQ(0, node["LightInfo"]["Fx"].asInt());
    EXPECT_EQ(2, node["ReportStages"]["StageActive"].asInt());
    EXPECT_EQ(0, node["ReportStages"]["SilentAltitude"].asInt());
    EXPECT_EQ(1, node["ReportStages"]["Linear_Calibration"].asInt());
    EXPECT_EQ(4, node["DPIStages"]["StageActive"].asInt());
    EXPECT_EQ(7, node["DPIStages"]["StageDPIs"][0]["StageDPIX"].asInt()) << "stages stay";
}

TEST_F(MousePageTest, DefaultProfileReplacesTheUsersAndIsSaved) {
    BuildLayout();
    page->LoadProfile();
    auto stages = page->MouseProfile()->GetDpiStages();
    // Stage 0 at 90, saved, shows the file is written. LoadDefaultProfile has to put the factory 7
    // back into the file and onto slider 0, while the name stays p1.
    stages[0].dpiX = 90;
    page->MouseProfile()->WriteDpiStages(stages);
    page->SaveProfile();
    ASSERT_EQ(90, StoredDeviceNode()["DPIStages"]["StageDPIs"][0]["StageDPIX"].asInt());
    page->LoadDefaultProfile();
    EXPECT_EQ(7, StoredDeviceNode()["DPIStages"]["StageDPIs"][0]["StageDPIX"].asInt());
    EXPECT_EQ(7, Find<QSlider>("DPI_slider_0")->value());
    EXPECT_EQ(QString("p1"), page->GetProfileName()) << "the file carries no name of its own";
}

TEST_F(MousePageTest, SleepingMouseBehindTheReceiverGetsNoDataCommands) {
    Open(true);
    mouse->SetAsleep(true);
    // A sleeping mouse fails the link check. Each call returns 0 and sends nothing but link
    // checks, and ReadBattery posts no message.
    EXPECT_EQ(0, page->ReadIdentity());
    EXPECT_EQ(0, page->ReadSettingsBlock());
    EXPECT_EQ(0, page->WriteSettingsBlock(0, 0));
    EXPECT_EQ(0, page->ApplyKeys(0));
    EXPECT_FALSE(page->IsWirelessLinkUp());
    page->ReadBattery();
    for (uint8_t code : Codes()) {
        EXPECT_EQ(kCmdLinkCheck, code);
    }
    EXPECT_TRUE(window.messages.empty());

    // Once awake the link is up and a battery read posts kMsgBatteryRead. With the hidden flag
    // set, the read posts nothing.
    mouse->SetAsleep(false);
    EXPECT_TRUE(page->IsWirelessLinkUp());
    page->ReadBattery();
    ASSERT_FALSE(window.messages.empty());
    EXPECT_EQ(kMsgBatteryRead, window.messages.back().msg);
    page->SetHiddenFlag(true);
    window.messages.clear();
    page->ReadBattery();
    EXPECT_TRUE(window.messages.empty()) << "a hidden window does not poll the battery";
}

TEST_F(MousePageTest, UnplugDuringReadsAndWritesLeavesNothingHung) {
    auto cable = bus->Find(sim::kCableChannel);
    Open(false);
    // The cable drops on the next command. Every call after it has to return; the reads and the
    // key write return 0, and the write's result is not checked.
    cable->UnplugOnNextCommand();
    EXPECT_EQ(0, page->ReadIdentity());
    EXPECT_EQ(0, page->ReadSettingsBlock());
    page->WriteSettingsBlock(0, 0);
    EXPECT_EQ(0, page->ApplyKeys(0));

    // Plugging the cable back and closing the primary channel before Open lets the page connect
    // again from the start.
    bus->Plug(cable);
    page->CommandProtocol().PrimaryChannel().Close();
    Open(false);
    ASSERT_EQ(1, page->ReadIdentity());
    page->LoadProfile();
    cable->UnplugOnNextCommand();
    page->WriteSettingsBlock(0, 0);  // the answers are not examined; it must only come back
    EXPECT_EQ(0, page->ReadSettingsBlock());
}

TEST_F(MousePageTest, ProfileButtonOnTheMouseReachesTheControls) {
    BuildLayout();
    Open(false);
    page->ReadDevice();
    catalogue::DeviceListEntry events;
    events.typeCode = kWiredMouseType;
    events.path = kMouseCableEvent;
    // The page listens on the mouse's event path, so the mouse's profile button reaches it without
    // any command being sent.
    ASSERT_TRUE(page->OpenListener(events));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The mouse switches to profile 3 with stage 2 active. Once the page sees profile 3, settings
    // byte 12 holds 2, and the profile and controls follow, including the lock on stage 2's enable
    // box.
    mouse->SwitchProfileAndDpiStage(3, 2);
    ASSERT_TRUE(PumpUntil([&] { return page->GetDeviceProfileIndex() == 3; }));
    EXPECT_EQ(2, page->GetSettingsCopy()[12]);
    EXPECT_EQ(2, page->MouseProfile()->GetActiveDpiStage());
    EXPECT_TRUE(Find<QAbstractButton>("DPI_select_check_2")->isChecked());
    EXPECT_FALSE(Find<QAbstractButton>("DPI_enable_check_2")->isEnabled());

    // With the command interface gone the events change nothing.
    page->CommandProtocol().SetOpen(false);
    // With the command protocol closed, event 0x1005 changes nothing. A PumpUntil whose predicate
    // never holds simply pumps events until its limit of 100.
    mouse->RaiseEvent(0x1005);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(3, page->GetDeviceProfileIndex());
    // The listener is closed by the device type it was opened with.
    page->CloseListener(kWiredMouseType);
}

}  // namespace
}  // namespace q840::pages::test
