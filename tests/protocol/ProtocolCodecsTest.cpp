// Byte codecs of the device data: information record, settings block, key table, event areas.

#include <gtest/gtest.h>

#include <numeric>

#include "core/protocol/codecs/DeviceEvents.h"
#include "core/protocol/codecs/EventArea.h"
#include "core/protocol/codecs/HeadsetLedReport.h"
#include "core/protocol/codecs/InfoRecord.h"
#include "core/protocol/codecs/KeyTable.h"
#include "core/protocol/codecs/SettingsBlock.h"
#include "core/protocol/codecs/ShortSettingsBlock.h"
#include "core/sim/DemoDevices.h"

namespace q840::protocol {
namespace {

// The record decoded from the demo mouse must round-trip through Encode, which writes its fields
// over the stored raw bytes. Bytes that no field covers therefore come back as they were read.
TEST(ProtocolCodecsInfo, DecodesTheDemoMouseAndKeepsUnknownBytes) {
    const auto bytes = sim::MakeDemoMouse()->Info();
    InfoRecord info = InfoRecord::Decode(bytes.data(), bytes.size());
    EXPECT_EQ(0x55AA, info.signature);
    EXPECT_EQ(11, info.keySlots);
    // The demo record gives 32 × 128 = 4096 bytes of macro room.
    EXPECT_EQ(32 * 128u, info.MacroCapacityBytes());
    EXPECT_EQ(kSensor3104, info.sensorId);
    EXPECT_TRUE(info.IsNew());
    EXPECT_TRUE(info.IsValid());

    // This write shows that Encode starts from raw rather than from zeros.
    info.raw[20] = 0x5C;  // a byte the program does not interpret
    info.state = InfoRecord::kStateInitialised;
    const auto encoded = info.Encode();
    // The state kStateInitialised is written to byte 7 as 3. The 0x55AA signature is stored low
    // byte first, at bytes 0 and 1.
    EXPECT_EQ(3, encoded[7]);
    EXPECT_EQ(0x5C, encoded[20]);
    EXPECT_EQ(0xAA, encoded[0]);
    EXPECT_EQ(0x55, encoded[1]);

    // State 2 is neither new nor initialised, so the record stops being valid.
    info.state = 2;
    EXPECT_FALSE(info.IsValid());
    // Decode reads only the bytes it is given. Two bytes fill the signature and leave every other
    // field at zero, and a null pointer yields no signature even with a length of 34.
    const uint8_t shortRecord[2] = {0xAA, 0x55};
    const InfoRecord partial = InfoRecord::Decode(shortRecord, sizeof shortRecord);
    EXPECT_TRUE(partial.HasSignature());
    EXPECT_EQ(0, partial.keySlots);
    EXPECT_FALSE(InfoRecord::Decode(nullptr, 34).HasSignature());
}

// Each field is checked at its byte, and the whole block is then decoded back to check the round
// trip.
TEST(ProtocolCodecsSettings, EncodesTheDocumentedLayout) {
    SettingsBlock s;
    // The expected b[1] of 0 shows that an effect out of range is encoded as 0, not as 12.
    s.light.effect = 12;  // beyond the mouse's effects
    s.light.brightness = 3;
    s.light.speed = 1;
    s.light.multiColour = 1;
    s.light.red = 0x11;
    s.light.green = 0x22;
    s.light.blue = 0x33;
    s.reportRate = 2;
    s.activeStage = 4;
    s.stages[0].enabled = true;
    // For sensor 0x8925 the index 149 goes into both X bytes as one byte. For kSensor3104, the
    // index 0x0168 is stored low byte first, as 0x68 then 0x01.
    s.stages[0].SetIndex(0x8925, 149);
    s.stages[0].y = 0x1234;
    s.stages[0].red = 0xAB;
    s.stages[6].enabled = true;
    s.stages[6].SetIndex(kSensor3104, 0x0168);
    s.bleSleep1 = 77;
    s.ripple = 1;
    const auto b = s.Encode();
    EXPECT_EQ(0, b[1]);
    EXPECT_EQ(3, b[2]);
    EXPECT_EQ(3, b[3]);  // 4 - speed
    EXPECT_EQ(0x11, b[6]);
    EXPECT_EQ(0x33, b[8]);
    EXPECT_EQ(2, b[11]);
    EXPECT_EQ(4, b[12]);
    EXPECT_EQ(1, b[14]);
    EXPECT_EQ(149, b[16]);  // one-byte index in both X bytes
    EXPECT_EQ(149, b[17]);
    EXPECT_EQ(0x34, b[18]);
    EXPECT_EQ(0x12, b[19]);
    EXPECT_EQ(0xAB, b[20]);
    // Stage records start at byte 14 and are nine bytes long, so stage 6 begins at 14 + 6 × 9 =
    // 68. Its enabled flag is at offset 0 and its X value at offsets 2 and 3.
    EXPECT_EQ(1, b[14 + 6 * 9]);
    EXPECT_EQ(0x68, b[14 + 6 * 9 + 2]);
    EXPECT_EQ(0x01, b[14 + 6 * 9 + 3]);
    // The Bluetooth sleep time lands at byte 77 and ripple at byte 84, and byte 85 stays zero.
    EXPECT_EQ(77, b[77]);
    EXPECT_EQ(1, b[84]);
    EXPECT_EQ(0, b[85]);

    // Effect 7 is set here because 12 would not survive the round trip.
    s.light.effect = 7;
    // Decoding the encoded bytes and encoding again must give the same bytes. Decode undoes the
    // stored 4 − speed, so speed comes back as 1.
    const auto again = SettingsBlock::Decode(s.Encode().data(), SettingsBlock::kSize);
    EXPECT_EQ(s.Encode(), again.Encode());
    EXPECT_EQ(1, again.light.speed);
    EXPECT_EQ(7, again.light.effect);
    // What a reader takes the stored values back as.
    EXPECT_EQ(149, DpiStage::IndexOf(0x8925, again.stages[0].x));
    // The y value 0x1234 is read back under sensor 0x8925 as the index 0x34, its low byte only.
    EXPECT_EQ(0x34, DpiStage::IndexOf(0x8925, again.stages[0].y));
    EXPECT_EQ(0x0168, DpiStage::IndexOf(kSensor3104, again.stages[6].x));
}

TEST(ProtocolCodecsSettings, DecodesTheDemoProfile) {
    const auto area = sim::MakeDemoMouse()->Settings();
    // ProfileAddress(1) gives the offset of profile 1's block inside the whole settings area.
    const auto s = SettingsBlock::Decode(area.data() + SettingsBlock::ProfileAddress(1), 86);
    EXPECT_EQ(4, s.light.brightness);
    EXPECT_EQ(2, s.light.speed);
    EXPECT_EQ(1, s.activeStage);
    EXPECT_TRUE(s.stages[0].enabled);
    EXPECT_EQ(1, +s.stages[0].x);
    EXPECT_FALSE(s.stages[5].enabled);
}

TEST(ProtocolCodecsKeys, SlotMapFindsShuffledKeysAndMarksMissingOnes) {
    auto table = sim::MakeDemoMouse()->KeyTable();
    // The map holds, for each mouse button, the slot among the first 11 whose assignment equals
    // that button's identification code.
    const auto map = BuildKeySlotMap(table.data(), table.size(), 11);
    for (size_t key = 0; key < kMouseKeyButtons; ++key) {
        // ASSERT stops the loop at the first missing key, so map[key] is never used as an index
        // while it is kNoSlot.
        ASSERT_NE(kNoSlot, map[key]) << key;
        EXPECT_EQ(kMouseKeyIdentification[key], ReadKeySlot(table.data(), table.size(), map[key]));
    }
    std::vector<uint8_t> identity(11);
    std::iota(identity.begin(), identity.end(), 0);
    // A map equal to 0, 1, 2, … would also pass the loop above. This check proves the demo table
    // really stores the keys out of order.
    EXPECT_FALSE(std::equal(identity.begin(), identity.end(), map.begin()));  // really shuffled

    // A key whose assignment was changed on the device is not found; nor one beyond the count.
    WriteKeySlot(table.data(), table.size(), map[2], KeyAssignment::FromCode(0x700000));
    const auto changed = BuildKeySlotMap(table.data(), table.size(), 11);
    EXPECT_EQ(kNoSlot, changed[2]);
    // With a slot count of map[0], the scan stops just before the slot that holds key 0.
    const auto fewer = BuildKeySlotMap(table.data(), table.size(), map[0]);
    EXPECT_EQ(kNoSlot, fewer[0]);
    // A 30-byte table cannot hold slot 10. The write is refused, and the read returns an empty
    // assignment with code 0.
    EXPECT_FALSE(WriteKeySlot(table.data(), 30, 10, {}));
    EXPECT_EQ(0u, ReadKeySlot(table.data(), 30, 10).Code());
    // Code packs the three bytes with the first one highest: 0x16, 0x90, 0x01 become 0x169001.
    EXPECT_EQ(0x169001u, (KeyAssignment{0x16, 0x90, 0x01}.Code()));
    EXPECT_TRUE(KeyAssignment::FromCode(0x710300).IsMacro());
}

TEST(ProtocolCodecsAreas, MacroAreaLayout) {
    MacroStep press{300, 2, true, 1};
    // The delay 300 is 0x012C, stored low byte first. The key 2 pressed becomes 0x82, and the last
    // field is stored as is.
    EXPECT_EQ((std::array<uint8_t, 4>{0x2C, 0x01, 0x82, 0x01}), EncodeMacroStep(press));
    const std::vector<std::vector<MacroStep>> one = {{press, {10, 2, false, 1}, {0, 1, true, 4}}};
    const auto area = BuildEventArea(one);
    // The 34 bytes are a 16-byte head, a two-byte offset of 18 at byte 16, and then the record.
    // The record is a four-byte step count of 3 and three four-byte steps: 18 + 4 + 12 = 34. Byte
    // 2 holds the total size and byte 4 the record count.
    ASSERT_EQ(34u, area.size());
    EXPECT_EQ(0xAA, area[0]);
    EXPECT_EQ(0x55, area[1]);
    EXPECT_EQ(34, area[2]);
    EXPECT_EQ(1, area[4]);
    EXPECT_EQ(18, area[16]);
    const std::vector<uint8_t> recordHead(area.begin() + 18, area.begin() + 22);
    EXPECT_EQ((std::vector<uint8_t>{3, 0, 0, 0}), recordHead);
    const auto parsed = ParseEventArea(area.data(), area.size());
    ASSERT_EQ(1u, parsed.size());
    ASSERT_EQ(3u, parsed[0].size());
    EXPECT_EQ(300, parsed[0][0].delay);
    EXPECT_TRUE(parsed[0][0].down);
    EXPECT_FALSE(parsed[0][1].down);

    // Four shoot records, one of them empty.
    const auto shoot = BuildEventArea({{press}, {}, {press, press}, {press}});
    // The same layout with four offsets and step counts 1, 0, 2 and 1 gives 16 + 8 + (8 + 4 + 12 +
    // 8) = 56 bytes. An empty record still takes its offset and its count.
    EXPECT_EQ(EventAreaSize({1, 0, 2, 1}), shoot.size());
    EXPECT_EQ(16u + 24 + 16, shoot.size());
    EXPECT_EQ(4u, ParseEventArea(shoot.data(), shoot.size()).size());
    // A truncated or foreign area is not read past its end.
    EXPECT_TRUE(ParseEventArea(shoot.data(), shoot.size() - 1).empty());
    std::vector<uint8_t> corrupt = shoot;
    corrupt[16] = 0xF0;  // first record offset far outside
    EXPECT_TRUE(ParseEventArea(corrupt.data(), corrupt.size()).empty());
}

TEST(ProtocolCodecsEvents, CodesAndPowerRecord) {
    const uint8_t report[3] = {3, 0x23, 0x11};
    // The code is bytes 1 and 2 of the report, low byte first: 0x23 and 0x11 give 0x1123.
    const uint16_t code = EventCodeFromReport(report, sizeof report);
    EXPECT_EQ(0x1123, code);
    EXPECT_TRUE(IsProfileEvent(code));
    EXPECT_TRUE(CarriesDpiStage(code));
    EXPECT_EQ(3, EventProfile(code));
    EXPECT_EQ(2, EventDpiStage(code));
    EXPECT_FALSE(IsProfileEvent(kEventSettingsChanged));
    // A report of two bytes is too short to hold a code, so the result is 0.
    EXPECT_EQ(0, EventCodeFromReport(report, 2));
    const uint8_t status[2] = {55, kChargeOnBattery};
    EXPECT_EQ((std::array<uint8_t, 6>{55, 2, 0, 1, 0, 0}), MousePowerRecord(status, true));
}

}  // namespace
}  // namespace q840::protocol

namespace q840::protocol {
namespace {

TEST(ProtocolCodecsShortBlock, TranslatesEffectAndSpeedAndKeepsTheRest) {
    const std::vector<int> codes = {0, 2, 5};
    std::array<uint8_t, 45> read{};
    // Every byte starts distinct, from 0x40 upward, so any byte that is moved or changed shows up.
    std::iota(read.begin(), read.end(), uint8_t(0x40));
    read[0] = 9;  // the block's own byte 0 is replaced by the profile index
    read[1] = 5;
    read[3] = 1;
    // FromDevice puts the profile index 2 into byte 0. The effect code 5 becomes its position 2 in
    // codes, and the speed 1 is stored as 4 − 1 = 3.
    const auto block = ShortSettingsBlock::FromDevice(read.data(), read.size(), 2, codes);
    EXPECT_EQ(2, block.bytes[0]);
    EXPECT_EQ(2, block.bytes[1]);  // position of code 5
    EXPECT_EQ(3, block.bytes[3]);
    // ToDevice reverses both translations and copies the other bytes unchanged.
    const auto written = block.ToDevice(codes);
    EXPECT_EQ(5, written[1]);
    EXPECT_EQ(1, written[3]);
    EXPECT_EQ(read[4], written[4]);
    EXPECT_TRUE(std::equal(read.begin() + 9, read.begin() + 21, written.begin() + 9));

    read[1] = 7;  // not in the list: stays as read, both ways
    const auto odd = ShortSettingsBlock::FromDevice(read.data(), read.size(), 0, codes);
    EXPECT_EQ(7, odd.bytes[1]);
    EXPECT_EQ(7, odd.ToDevice(codes)[1]);
    // Profile 2's block sits at the same address for reading and for writing.
    EXPECT_EQ(50, ShortSettingsBlock::ReadAddress(2));
    EXPECT_EQ(50, ShortSettingsBlock::WriteAddress(2));  // where it was read
    // Only 3 bytes are read, so every byte beyond them stays zero.
    const auto tiny = ShortSettingsBlock::FromDevice(read.data(), 3, 0, codes);
    EXPECT_EQ(0, tiny.bytes[20]);
}

TEST(ProtocolCodecsHeadset, FrameOrderAndChannelValues) {
    // The expected values are 247 at full colour and full level, 64 at half and half, and 0 at
    // level 0.
    EXPECT_EQ(247, HeadsetChannelValue(255, 255));
    EXPECT_EQ(64, HeadsetChannelValue(128, 128));
    EXPECT_EQ(0, HeadsetChannelValue(255, 0));
    // Each LED takes four bytes: red, green, blue and level.
    std::array<uint8_t, kHeadsetLeds * 4> leds{};
    for (size_t led = 0; led < kHeadsetLeds; ++led) {
        leds[led * 4 + 0] = 255;                // red
        leds[led * 4 + 1] = uint8_t(led * 10);  // green
        leds[led * 4 + 2] = 0;                  // blue
        leds[led * 4 + 3] = 255;                // level
    }
    const auto frame = BuildHeadsetLedFrame(leds);
    // This gives the part byte and the zone byte expected for each of the 12 packets of a frame,
    // in order.
    const uint8_t expectedParts[12] = {0xAA, 0xAD, 0xAA, 0xAD, 0xAB, 0xAE,
                                       0xAB, 0xAE, 0xAC, 0xAF, 0xAC, 0xAF};
    const uint8_t expectedZones[12] = {0x22, 0x22, 0x44, 0x44, 0x22, 0x22,
                                       0x44, 0x44, 0x22, 0x22, 0x44, 0x44};
    // Every packet has 0xFF at byte 0, its zone at byte 1, its part at byte 2 and 0 at byte 3.
    // Bytes 11 to 16 are zero, which leaves bytes 4 to 10 for colour.
    for (size_t i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(0xFF, frame[i][0]);
        EXPECT_EQ(expectedZones[i], frame[i][1]) << i;
        EXPECT_EQ(expectedParts[i], frame[i][2]) << i;
        EXPECT_EQ(0, frame[i][3]);
        for (size_t b = 11; b < 17; ++b) {
            EXPECT_EQ(0, frame[i][b]);
        }
    }
    EXPECT_EQ(247, frame[0][4]);             // red of LED 0
    EXPECT_EQ(247, frame[1][9]);             // red of LED 12
    EXPECT_EQ(0, frame[1][10]);              // the second part has six LEDs
    EXPECT_EQ(59, frame[4][10]);             // green of LED 6: 60 x 255 / 256
    EXPECT_EQ(70 * 255 / 256, frame[5][4]);  // green of LED 7
}

}  // namespace
}  // namespace q840::protocol
