// Model identity, system-data feature keys per family and the early-family dialect.
#include <gtest/gtest.h>

#include <set>

#include "emulator/emulator.h"
#include "emulator/models.h"
#include "tests/emulator/scpi_client.h"

namespace qn::emu {
namespace {

using namespace test;

// Wraps the key in double quotes as the query requires and returns the reply line, or "<no reply>"
// when nothing arrives within the client's wait.
std::string Val(ScpiClient& c, const char* key) {
    return c.Query(std::string(":SYST:DATA:VAL? \"") + key + "\"");
}

// Starts a separate emulator and client for every model name and checks the first two fields of
// its *IDN? reply.
TEST(EmulatorModels, TableHolds65ModelsInSevenFamiliesThatIdentifyThemselves) {
    EXPECT_EQ(AllModelNames().size(), 65u);
    std::set<std::string> families;
    for (std::string_view name : AllModelNames()) {
        const auto model = LookUpModel(name);
        ASSERT_TRUE(model) << name;
        // The set drops repeats, so its size counts distinct families rather than models.
        families.insert(model->family->name);
        Emulator emu{std::string(name)};
        ScpiClient c(emu.Start());
        const std::string idn = c.Query("*IDN?");
        // "QUORLEN TECHNOLOGIES," is 21 characters, so searching from index 21 finds the comma
        // after the model name, and the prefix keeps manufacturer and model only. For example,
        // "QUORLEN TECHNOLOGIES,QDS4034A,..." is cut to "QUORLEN TECHNOLOGIES,QDS4034A".
        EXPECT_EQ(idn.substr(0, idn.find(',', 21)), "QUORLEN TECHNOLOGIES," + std::string(name));
    }
    EXPECT_EQ(families.size(), 7u);
    EXPECT_FALSE(LookUpModel("QDS4032"));  // exact names only
}

// Expected replies for one model, held as the exact reply text. List values keep the double quotes
// the emulator sends around them.
struct KeyCase {
    const char* model;
    const char* chan;
    const char* pods;
    const char* band;
    const char* bwl;
    const char* chan_feat;
    const char* trig_feat;
    const char* trig_mod;
    const char* anal_feat;
    const char* disp_lab_ver;
    const char* wav_feat_ver;
};

class FeatureKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FeatureKeys, AnswerFromModelNameAndFamily) {
    const KeyCase& k = GetParam();
    Emulator emu(k.model);
    ScpiClient c(emu.Start());
    EXPECT_EQ(Val(c, "COUN:CHAN"), k.chan);
    EXPECT_EQ(Val(c, "COUN:POD"), k.pods);
    // POD:SIZE is 8 for every listed model, including those that report zero pods.
    EXPECT_EQ(Val(c, "POD:SIZE"), "8");
    // Bandwidths are compared as numbers, so a reply such as "1E+09" matches "1e9".
    EXPECT_EQ(std::stod(Val(c, "CHAN:BAND")), std::stod(k.band));
    EXPECT_EQ(std::stod(Val(c, "CHAN:BWL")), std::stod(k.bwl));
    EXPECT_EQ(Val(c, "CHAN:FEAT"), k.chan_feat);
    EXPECT_EQ(Val(c, "TRIG:FEAT"), k.trig_feat);
    EXPECT_EQ(Val(c, "TRIG:MOD"), k.trig_mod);
    EXPECT_EQ(Val(c, "ANAL:FEAT"), k.anal_feat);
    EXPECT_EQ(c.Query(":SYST:DATA:VER? \"DISP:LAB\""), k.disp_lab_ver);
    // Lower case and the long form "version" must match the same key as ":SYST:DATA:VER?".
    EXPECT_EQ(c.Query(":syst:data:version? \"WAV:FEAT\""), k.wav_feat_ver);
    // An empty queue shows that none of the keys above was refused.
    EXPECT_EQ(c.Query("SYST:ERR?"), R"(+0,"No error")");
}

// The model name becomes the test name suffix. It must therefore be unique and contain only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Families, FeatureKeys,
    ::testing::Values(KeyCase{"QMS4104B", "4", "2", "1e9", "2.5e7", R"("FIFT,PROT,PSK")",
                              R"("EXT,ZONE")", R"("EDGE,GLIT,PATT,TV,RUNT,SEQ")",
                              R"("DDIG,MEAS,FFT")", "1", "1"},
                      KeyCase{"QDS4032A", "2", "0", "3.5e8", "2.5e7", R"("FIFT,PROT,PSK")",
                              R"("EXT")", R"("EDGE,GLIT,PATT,TV,RUNT,SEQ")", R"("DDIG,MEAS")", "1",
                              "1"},
                      KeyCase{"QMS3052A", "2", "2", "5e8", "2e7", R"("FIFT,PROT,PSK")", R"("EXT")",
                              R"("EDGE,GLIT,PATT,TV,RUNT,SEQ")", R"("DDIG,MEAS")", "1", "1"},
                      KeyCase{"QDS3014L", "4", "0", "1e8", "2e7", R"("PSK")", R"("")",
                              R"("EDGE,GLIT,PATT,TV")", R"("DDIG,MEAS")", "1", "0"},
                      KeyCase{"QDS2054A", "4", "0", "5e8", "2e7", R"("GCO,ALEV,PSK")", R"("EXT")",
                              R"("EDGE,GLIT,PATT,TV")", R"("MEAS")", "1", "0"}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.model); });

TEST(EmulatorModels, DisplayLabelAndWaveformFeatureValues) {
    Emulator low("QDS3034L");
    ScpiClient c(low.Start());
    EXPECT_EQ(Val(c, "DISP:LAB"), "0");
    // Send, not Query: the emulator does not reply, and Query would wait out the full kWaitMs.
    c.Send(":SYST:DATA:VAL? \"WAV:FEAT\"");  // unknown key: no reply, illegal parameter
    EXPECT_EQ(c.Query("SYST:ERR?"), R"(-224,"Illegal parameter value")");
    Emulator high("QDS4054B");
    ScpiClient h(high.Start());
    EXPECT_EQ(Val(h, "WAV:FEAT"), R"("DEC,SEGM")");
    EXPECT_EQ(Val(h, "DISP:LAB"), "1");
}

// These models use Emulator directly rather than Session. No *CLS is sent, so the power-on bit is
// still set in the event status register.
TEST(EmulatorModels, EarlyFamiliesHaveNoSystemDataAndTheirOwnStatusDialect) {
    for (const char* model : {"73121A", "73124A", "73141D", "73142A"}) {
        SCOPED_TRACE(model);
        Emulator emu(model);
        ScpiClient c(emu.Start());
        c.Send(":SYST:DATA:VER? \"DISP:LAB\"");
        c.Send(":SYST:DATA:VAL? \"COUN:CHAN\"");
        c.Send("OPER:COND?");
        // 160 is 128 (power-on) plus 32 (command error). The three refused headers queue three
        // errors, which are read back in order below.
        EXPECT_EQ(c.Query("*ESR?"), "160");  // power-on + command error
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.Query("SYST:ERR?"), kUndefined);
        // Early families answer the short OPER? query. The newer family below answers OPER:COND?
        // and OPER:EVEN? instead, and refuses OPER?.
        EXPECT_EQ(c.Query("OPER?"), "0");
    }
    Emulator newer("QDS2012A");
    ScpiClient n(newer.Start());
    EXPECT_EQ(n.Query("OPER:COND?;:OPER:EVEN?"), "0;0");
    n.Send("OPER?");
    EXPECT_EQ(n.Query("SYST:ERR?"), kUndefined);
}

// Reads the model table directly, with no emulator or socket involved.
TEST(EmulatorModels, EarlyModelsDeriveChannelsPodsAndBandwidthFromTheName) {
    struct Case {
        const char* name;
        int channels;
        int pods;
        double bandwidth;
        bool fifty_ohm;
        bool ext_trigger;
    };
    const Case cases[] = {
        {"73122A", 2, 0, 1e8, false, true}, {"73124A", 4, 0, 1e8, false, false},
        {"73121D", 2, 2, 6e7, false, true}, {"73141D", 2, 2, 3e8, true, true},
        {"73142A", 2, 0, 5e8, true, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const auto m = LookUpModel(tc.name);
        // ASSERT leaves the whole test, so a missing name also skips every later case.
        ASSERT_TRUE(m);
        EXPECT_EQ(m->analog_channels, tc.channels);
        EXPECT_EQ(m->pods, tc.pods);
        EXPECT_EQ(m->bandwidth, tc.bandwidth);
        EXPECT_EQ(m->Has(kFeatFiftyOhm), tc.fifty_ohm);
        EXPECT_EQ(m->Has(kFeatExtTrigger), tc.ext_trigger);
    }
}

}  // namespace
}  // namespace qn::emu
