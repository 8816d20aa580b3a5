// Scope subsystems over the socket: per-channel state, refusals by range and by feature,
// setup memory, acquisitions with the operation register, and waveform blocks.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/emulator/scpi_client.h"

namespace qn::emu {
namespace {

using namespace test;

// Skips `index` commas and returns the text up to the next comma or the end. For example,
// Field("a,b,c", 1) gives "b", and Field("a,b,c", 2) gives "c".
std::string Field(const std::string& csv, int index) {
    std::size_t begin = 0;
    for (int i = 0; i < index; ++i) begin = csv.find(',', begin) + 1;
    return csv.substr(begin, csv.find(',', begin) - begin);
}

// The big-endian 16-bit code at byte i.
std::int16_t Word(const std::string& block, std::size_t i) {
    // Each char is cast to uint8_t first so that a byte with its top bit set does not sign-extend
    // into the high byte. The int16_t cast then reads 0xFF,0xFE as -2.
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(block[i]) << 8 |
                                     static_cast<std::uint8_t>(block[i + 1]));
}

// A header without a leading colon continues the previous path. For example, "OFFSet 0.5" after
// ":CHANnel2:RANGe 2" sets channel 2, and ":chan3" returns to the root. CHAN1's offset staying 0
// shows the suffix did not leak to channel 1.
TEST(EmulatorScope, RelativeHeadersKeepTheChannelSuffixOfTheirPath) {
    Session s("QDS4034A");
    auto& c = s.client;
    c.Send(":CHANnel2:RANGe 2;OFFSet 0.5;:chan3:range 4");
    EXPECT_EQ(c.Query(":CHAN2:RANG?;OFFS?;:CHAN1:OFFS?;:CHANNEL3:RANGE?"), "2;0.5;0;4");
    c.Send(":TIM:RANG 2E-3;POS 1e-4;REF LEFT");
    EXPECT_EQ(c.Query(":timebase:range?;position?;reference?"), "0.002;0.0001;LEFT");
    // Replies to several queries in one message are joined with ';'.
    EXPECT_EQ(c.Query(":WAV:FORM BYTE;UNS 1;BYT LSBF;:WAV:FORM?;UNS?;BYT?"), "BYTE;1;LSBF");
    EXPECT_EQ(c.Query("SYST:ERR?"), kNoError);
}

// Every Refusal table instantiates this single test. Session clears the status first, so the first
// queued error is the one this message caused. An accepted message must leave the queue empty.
TEST_P(Refusals, ValuesAndFeaturesTheModelLacks) {
    const Refusal& r = GetParam();
    Session s(r.model);
    s.client.Send(r.message);
    EXPECT_EQ(s.client.Query("SYST:ERR?"), r.error ? r.error : kNoError);
}

// Range 100 is refused at the default probe but accepted after ":CHAN1:PROB 10". GND coupling and
// 50-ohm input are refused by models without that hardware, and accepted by QDS2014A and 73141A
// respectively.
const Refusal kScopeRefusals[] = {
    {"QDS4034A", ":CHAN1:RANG 100", kOutOfRange},
    {"QDS4034A", ":CHAN1:PROB 10;:CHAN1:RANG 100", nullptr}, {"QDS4034A", ":CHAN5:RANG 1", kSuffix},
    {"QDS4032A", ":CHAN3:DISP 1", kSuffix}, {"QDS4034A", ":CHAN1:COUP GND", kMissing},
    {"QDS2014A", ":CHAN1:COUP GND", nullptr}, {"QDS4034A", ":CHAN1:COUP XYZ", kIllegal},
    {"73122A", ":CHAN1:IMP FIFT", kMissing}, {"73141A", ":CHAN1:IMP FIFTY", nullptr},
    {"73122A", ":CHAN1:PROB:SKEW 1e-9", kUndefined},
    {"QDS4034A", ":CHAN1:PROB:SKEW 1e-6", kOutOfRange}, {"QDS3014L", ":CHAN1:PROT?", kUndefined},
    {"QDS3014L", ":OVL 0", kUndefined}, {"QDS4034A", "*CLS;:OPEE 31;:OVL 0", nullptr},
    {"QDS2014A", ":WAV:POIN MAX, 2000", kNotAllowed},
    {"QDS4032A", ":WAV:POIN MAX, 2000", nullptr}, {"QDS4034A", ":WAV:POIN 0", kOutOfRange},
    {"QDS4034A", ":POD1:DISP 1", kUndefined},
    {"QMS4034A", ":POD2:DISP 1;:WAV:SOUR POD2", nullptr}, {"QMS4034A", ":WAV:SOUR POD3", kIllegal},
    {"QDS4034A", ":TIM:REF MIDDLE", kIllegal}, {"QDS4034A", ":ACQ:COUN 0", kOutOfRange},
    {"QDS4034A", ":CHAN1:LAB \"this label is far too long to display\"", kOutOfRange},
    {"QDS4034A", ":CHAN1:RANG 1V", kDataType},
};
INSTANTIATE_TEST_SUITE_P(Scope, Refusals, ::testing::ValuesIn(kScopeRefusals));

TEST(EmulatorScope, ResetAndSetupMemory) {
    Session s("QDS4034A");
    auto& c = s.client;
    // The doubled quote in "V""in" is an escaped quote inside the label. It is read back escaped
    // the same way.
    c.Send(":CHAN1:RANG 2;:CHAN1:LAB \"V\"\"in\";:ACQ:TYPE AVER;COUN 16");
    c.Send("*SAV 3;*RST");
    // *RST defaults: range 8, label "1", normal acquisition and a count of 8. *RCL 3 then brings
    // back what *SAV 3 stored before the reset.
    EXPECT_EQ(c.Query(":CHAN1:RANG?;LAB?;:ACQ:TYPE?;COUN?"), R"(8;"1";NORM;8)");
    c.Send("*RCL 3");
    EXPECT_EQ(c.Query(":CHAN1:RANG?;LAB?;:ACQ:TYPE?;COUN?"), R"(2;"V""in";AVER;16)");
}

TEST(EmulatorScope, SingleAcquisitionRunsThenCompletesOperation) {
    Session s("QDS4034A");
    auto& c = s.client;
    EXPECT_EQ(c.Query(":OPER:EVEN?;:STAT? CHAN1;:STAT? CHAN2"), "0;1;0");
    // The condition register is read in the same message as :SING, while the acquisition is still
    // running.
    EXPECT_EQ(c.Query(":SING;*OPC;:OPER:COND?"), "8");  // run bit while acquiring
    EXPECT_EQ(c.Query("*OPC?"), "1");
    // The event register latched the run bit (8) and clears when read, so the second read gives 0.
    // The condition register is already 0 once *OPC? has returned.
    EXPECT_EQ(c.Query("OPER:COND?;:OPER:EVEN?;:OPER:EVEN?"), "0;8;0");
    // 1 is the operation-complete bit, set by the *OPC sent with :SING.
    EXPECT_EQ(c.Query("*ESR?"), "1");  // operation complete once the record was taken
    c.Send("*ESE 1;:DIG;*OPC");
    // *ESE 1 passes operation complete into the event status summary bit, worth 32 in *STB?. The
    // value 32 requires :DIG to have finished before *STB? is answered.
    EXPECT_EQ(c.Query("*STB?"), "32");  // the driver's completion poll
}

TEST(EmulatorScope, WaveformBlocksFollowFormatByteOrderAndType) {
    Session s("QDS4034A");
    auto& c = s.client;
    c.Send(":CHAN1:RANG 8;OFFS 0;:WAV:SOUR CHAN1;:WAV:POIN 1000");
    c.Send(":WAV:DATA?");
    // No acquisition has been taken yet, so there is no record to send.
    EXPECT_EQ(c.Query("SYST:ERR?"), kConflict);  // nothing acquired yet
    c.Send(":DIG");
    c.Send(":WAV:FORM WORD;UNS 0;BYT MSBF");
    const std::string msb = ReadBlock(c, ":WAV:DATA?");
    // 1000 WORD points take 2000 bytes. Asserting the sizes first keeps the loop's i + 1 index
    // inside both blocks.
    ASSERT_EQ(msb.size(), 2000u);
    c.Send(":WAV:BYT LSBF");
    const std::string lsb = ReadBlock(c, ":WAV:DATA?");
    ASSERT_EQ(lsb.size(), 2000u);
    const auto pre = c.Query(":WAV:PRE?");
    // Field 7 is the eighth preamble field, the volts per code, used to convert each code to
    // volts.
    const double yinc = std::stod(Field(pre, 7));
    double peak = 0;
    for (std::size_t i = 0; i < msb.size(); i += 2) {
        // With LSBF the two bytes of each point swap places.
        EXPECT_EQ(msb[i], lsb[i + 1]);
        EXPECT_EQ(msb[i + 1], lsb[i]);
        const std::int16_t code = Word(msb, i);
        EXPECT_NE(code, -32768);  // never the invalid-point marker
        peak = std::max(peak, std::abs(code * yinc));
    }
    // Range 8 gives a 2.4 V sine (0.3 × 8), so the peak must fall between 2.16 V and 2.88 V.
    EXPECT_GT(peak, 0.3 * 8 * 0.9);  // a 2.4 V sine plus a little noise
    EXPECT_LT(peak, 0.3 * 8 * 1.2);
    c.Send(":WAV:FORM BYTE");
    EXPECT_EQ(ReadBlock(c, ":WAV:DATA?").size(), 1000u);
    c.Send(":ACQ:TYPE PEAK;:DIG;:WAV:FORM WORD;BYT MSBF");
    EXPECT_EQ(c.Query(":WAV:TYPE?"), "PEAK");
    const std::string peak_record = ReadBlock(c, ":WAV:DATA?");
    // A PEAK record holds a min and a max word per point: 1000 × 2 × 2 = 4000 bytes. In each
    // 4-byte group the first word must not exceed the second.
    ASSERT_EQ(peak_record.size(), 4000u);  // min/max pairs
    for (std::size_t i = 0; i < peak_record.size(); i += 4)
        EXPECT_LE(Word(peak_record, i), Word(peak_record, i + 2));
    c.Send(":WAV:SOUR CHAN2;:WAV:DATA?");  // channel 2 was off during the acquisition
    EXPECT_EQ(c.Query("SYST:ERR?"), kConflict);
}

TEST(EmulatorScope, ServedBlockReplacesWaveformData) {
    Session s("QDS2014A");
    // The explicit length of 8 keeps the embedded NUL and the bytes after it in the string.
    const std::string lying("#15\x80\n\x00\xff#", 8);  // payload holds LF and NUL
    s.emu.ServeWaveformData(lying);
    s.client.Send(":WAV:DATA?");
    // ReadBytes, not ReadLine, because the payload contains a line feed. The served bytes arrive
    // unchanged, followed by one terminator.
    EXPECT_EQ(s.client.ReadBytes(8), lying);
    EXPECT_EQ(s.client.ReadBytes(1), "\n");
    s.emu.ClearWaveformData();
    s.client.Send(":WAV:DATA?");
    // Once cleared, the emulator falls back to its own record, and none was acquired.
    EXPECT_EQ(s.client.Query("SYST:ERR?"), kConflict);
}

// Waveform blocks are kept in memory and sent again: a kept block must never be altered by a
// fault applied to one reply, must still combine with other replies of the same message, and
// must be encoded afresh when the record or the transfer settings change.
TEST(EmulatorScope, KeptBlocksAreSentUnchangedAndFollowNewRecordsAndSettings) {
    Session s("QDS4034A");
    auto& c = s.client;
    const std::string served("#14\x80\n\x00\xff", 7);
    s.emu.ServeWaveformData(served);
    s.emu.GarbleReplies(1);
    c.Send(":WAV:DATA?");
    // GarbleReplies(1) alters only the first reply. The second reply still matches the served
    // bytes.
    EXPECT_NE(c.ReadBytes(8), served + "\n");
    c.Send(":WAV:DATA?");
    EXPECT_EQ(c.ReadBytes(8), served + "\n");  // the garbling hit a copy
    c.Send(":WAV:DATA?;*OPC?;:WAV:DATA?");
    // The two blocks of 7 bytes, ";1;" between them and the final line feed come to 2 × 7 + 4 = 18
    // bytes.
    EXPECT_EQ(c.ReadBytes(2 * served.size() + 4), served + ";1;" + served + "\n");
    s.emu.ClearWaveformData();

    c.Send(":CHAN1:RANG 8;OFFS 0;:WAV:SOUR CHAN1;:WAV:POIN 1000;:WAV:FORM WORD;UNS 0;BYT MSBF;:DIG");
    const std::string first = ReadBlock(c, ":WAV:DATA?");
    ASSERT_EQ(first.size(), 2000u);
    struct Step {
        const char* message;
        std::size_t size;
        bool same_as_first;
    };
    // The steps restore POIN and UNS to their first values, and those reads must equal the first
    // block again. Only the changed settings and the new record at range 4 may differ.
    for (const Step& step : {Step{"", 2000, true}, Step{":WAV:POIN 500", 1000, false},
                             Step{":WAV:POIN 1000", 2000, true}, Step{":WAV:UNS 1", 2000, false},
                             Step{":WAV:UNS 0", 2000, true},
                             Step{":CHAN1:RANG 4;:DIG", 2000, false}}) {
        // An empty message only re-reads the kept block.
        if (*step.message) c.Send(step.message);
        const std::string block = ReadBlock(c, ":WAV:DATA?");
        EXPECT_EQ(block.size(), step.size) << step.message;
        EXPECT_EQ(block == first, step.same_as_first) << step.message;
    }
    EXPECT_EQ(c.Query("SYST:ERR?"), kNoError);
}

}  // namespace
}  // namespace qn::emu
