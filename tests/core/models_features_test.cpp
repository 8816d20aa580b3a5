/*
 * Checks that the model validator accepts exactly the documented model names and places each one
 * in its own family. It checks that FixedFeatures gives the written-out record for every
 * early-family model, and that feature discovery inside Initialize takes its values from a
 * scripted instrument. ScriptCounts queues the identity and count exchanges that Initialize makes
 * before discovery. Each discovery test then appends discovery's own queries in the exact order
 * the driver sends them, and io->Done() confirms every queued exchange was used. SetFlags folds a
 * FeatureRecord's booleans into one string, so a whole flag set is compared in a single
 * expectation.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "Quorlen731XXErrors.h"
#include "core/features.h"
#include "core/models.h"
#include "core/root.h"
#include "platform/com/errorinfo.h"
#include "tests/support/scripted_driver.h"

namespace qn::test {
namespace {

// The supported models as documented, family by family.
constexpr std::pair<const char*, const char*> kDocumentedFamilies[] = {
    {"4XXXB", "QMS4104B QMS4054B QMS4052B QMS4034B QMS4032B QMS4012B QMS4014B QDS4014B QDS4052B "
              "QDS4054B QDS4032B QDS4034B QDS4012B QDS4104B"},
    {"4XXXA", "QMS4014A QMS4012A QDS4014A QDS4012A QMS4104A QMS4054A QMS4034A QMS4102A QMS4052A "
              "QMS4032A QDS4104A QDS4054A QDS4034A QDS4102A QDS4052A QDS4032A"},
    {"2XXXA", "QDS2012A QDS2014A QDS2032A QDS2034A QDS2052A QDS2054A"},
    {"3XXXL", "QDS3034L QDS3104L QDS3054L QDS3014L"},
    {"3XXXA", "QMS3104A QDS3104A QMS3102A QDS3102A QMS3054A QDS3054A QMS3052A QDS3052A QMS3034A "
              "QDS3034A QMS3032A QDS3032A QMS3014A QDS3014A QMS3012A QDS3012A"},
    {"7314X", "73142D 73142A 73141D 73141A"},
    {"7312X", "73124A 73122D 73122A 73121D 73121A"},
};

// Names are split on whitespace from each family's string. The multiset keeps any name listed
// twice, so a duplicate would show up both in the count and in the comparison with ModelList.
TEST(SupportedModels, EveryDocumentedModelIsSupportedInItsOwnFamilyOnly) {
    const auto& v = CSupportedModelValidator::Instance();
    std::multiset<std::string> documented;
    for (auto [family, models] : kDocumentedFamilies) {
        std::istringstream in(models);
        for (std::string m; in >> m;) {
            documented.insert(m);
            EXPECT_TRUE(v.IsSupported(m)) << m;
            // Each model is checked against all seven families: IsInFamily must be true only for
            // the family it was listed under.
            for (auto [other, unused] : kDocumentedFamilies)
                EXPECT_EQ(v.IsInFamily(m, other), std::string_view(other) == family)
                    << m << " in " << other;
        }
    }
    // 14 + 16 + 6 + 4 + 16 + 4 + 5 names across the seven families give 65.
    EXPECT_EQ(documented.size(), 65u);
    // The model list names each documented model once, comma-separated.
    std::multiset<std::string> listed;
    std::istringstream list(v.ModelList());
    // getline splits only on commas and keeps blanks. A blank after a comma or a doubled comma
    // would leave a name that fails the multiset comparison.
    for (std::string m; std::getline(list, m, ',');) listed.insert(m);
    EXPECT_EQ(listed, documented);
    // Names are matched exactly, never by case, prefix or family.
    for (const char* near : {"qds4032a", "QDS4032", "QDS4032A ", "QDS4032AB", "7312X", ""})
        EXPECT_FALSE(v.IsSupported(near)) << near;
    // Family matching is case-sensitive on the model name as well as on the family name.
    EXPECT_FALSE(v.IsInFamily("73141d", "7314X"));
    EXPECT_FALSE(v.IsInFamily("73141D", "7314x"));
}

// The names of the flags a feature record has set, in a fixed order.
std::string SetFlags(const FeatureRecord& f) {
    using R = FeatureRecord;
    // Table of pointers to the bool members of FeatureRecord. Its order fixes the word order that
    // every expected flag string in these tests must follow.
    const std::pair<bool R::*, const char*> flags[] = {
        {&R::channel_protection, "protection"}, {&R::ground_coupling, "ground"},
        {&R::auto_level_sweep, "autolevel"},    {&R::fifty_ohm_input, "fifty"},
        {&R::probe_skew, "skew"},               {&R::display_labels, "labels"},
        {&R::external_trigger_input, "ext"},    {&R::sequence_trigger, "sequence"},
        {&R::early_family, "early"},            {&R::digitize_command, "digitize"},
        {&R::counted_maximum_points, "counted"}};
    std::string out;
    for (auto [flag, name] : flags)
        if (f.*flag) out += (out.empty() ? "" : " ") + std::string(name);
    return out;
}

// The record of every early-family model, written out from the documented
// rules, and the defaults that every other model keeps until discovery.
TEST(FixedFeatures, EveryEarlyModelAndTheDefaults) {
    struct Case {
        const char* model;
        LONG analog, digital;
        double bandwidth, limit;
        const char* flags;
    };
    // The 7314X models carry protection, fifty and skew, and the 7312X models carry ground and
    // autolevel. A D suffix adds labels and 16 digital channels, and 73124A alone lacks "ext".
    // QDS4032A stands for every other model and shows the defaults: no "early", 4 analog and 16
    // digital channels.
    const Case cases[] = {
        {"73142D", 2, 16, 5e8, 2.5e7, "protection fifty skew labels ext early"},
        {"73142A", 2, 0, 5e8, 2.5e7, "protection fifty skew ext early"},
        {"73141D", 2, 16, 3e8, 2.5e7, "protection fifty skew labels ext early"},
        {"73141A", 2, 0, 3e8, 2.5e7, "protection fifty skew ext early"},
        {"73124A", 4, 0, 1e8, 2e7, "ground autolevel early"},
        {"73122D", 2, 16, 1e8, 2e7, "ground autolevel labels ext early"},
        {"73122A", 2, 0, 1e8, 2e7, "ground autolevel ext early"},
        {"73121D", 2, 16, 6e7, 2e7, "ground autolevel labels ext early"},
        {"73121A", 2, 0, 6e7, 2e7, "ground autolevel ext early"},
        {"QDS4032A", 4, 16, 1e9, 2.5e7, "protection fifty skew labels ext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const FeatureRecord f = FixedFeatures(c.model);
        EXPECT_EQ(SetFlags(f), c.flags);
        // The point limit is 2000 for names starting with '7', which are exactly the early
        // families listed, and 1000 for everything else.
        EXPECT_EQ(f.waveform_point_limit, c.model[0] == '7' ? 2000 : 1000);
        EXPECT_EQ(std::make_pair(f.analog_channel_count, f.digital_channel_count),
                  std::make_pair(c.analog, c.digital));
        EXPECT_EQ(std::make_pair(f.bandwidth, f.bandwidth_limit),
                  std::make_pair(c.bandwidth, c.limit));
    }
}

// A newer model's session up to feature discovery: the identity, the counts
// its instance lists are built from, and the identity again (left out with
// `second_identity` false). Discovery's own queries are the caller's.
ScriptedProvider* ScriptCounts(ComPtr<Quorlen731XX>* driver, const std::string& chan,
                               const std::string& pods, const std::string& size,
                               bool second_identity = true) {
    // DriverOnScript sets io to the scripted provider the driver talks through. It is returned so
    // the caller can append further exchanges after the counts.
    ScriptedProvider* io = nullptr;
    *driver = DriverOnScript(&io);
    const char* idn = "QUORLEN TECHNOLOGIES,QDS4032A,1,2\n";
    // These count queries have no leading colon, unlike the ones discovery sends. The script
    // matches the exact text, so the two sets of queries cannot be confused.
    io->Expect("*IDN?\n", idn)
        .Expect("SYST:DATA:VAL? \"COUN:CHAN\"\n", chan + "\n")
        .Expect("SYST:DATA:VAL? \"COUN:POD\"\n", pods + "\n")
        .Expect("SYST:DATA:VAL? \"POD:SIZE\"\n", size + "\n");
    // Left out when Initialize is expected to fail right after the counts, as in the hostile-count
    // cases; otherwise Done() would report an unused exchange.
    if (second_identity) io->Expect("*IDN?\n", idn);
    return io;
}

// A newer model's whole discovery, with each feature token alone in its
// reply: it sets its own flag and no other; tokens match case-sensitively.
TEST(Discovery, EachFeatureTokenAloneSetsItsOwnFlag) {
    struct Case {
        const char* chan;
        const char* trig;
        const char* mode;
        const char* analog;
        const char* flags;  // besides "counted", which discovery always sets here
    };
    // Each row puts one token in one reply and leaves the others empty. The last row sends
    // lowercase tokens to show that none of them sets a flag.
    const Case cases[] = {
        {"GCO", "", "", "", "ground"},        {"ALEV", "", "", "", "autolevel"},
        {"FIFT", "", "", "", "fifty"},        {"PROT", "", "", "", "protection"},
        {"PSK", "", "", "", "skew"},          {"", "EXT", "", "", "ext"},
        {"", "", "SEQ", "", "sequence"},      {"", "", "", "DDIG", "digitize"},
        {"psk", "ext", "seq", "ddig", ""},
    };
    // Builds the exact text of a value query: leading colon, quoted key, trailing line feed.
    const auto val = [](const char* key) { return std::string(":SYST:DATA:VAL? \"") + key + "\"\n"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ComPtr<Quorlen731XX> driver;
        ScriptedProvider* io = ScriptCounts(&driver, "2", "3", "5");
        // Discovery order: version, then value, for DISP:LAB and for WAV:FEAT. Next come the pod
        // count, pod size and channel count again, then bandwidth, bandwidth limit, and the
        // channel, trigger, trigger-mode and analog feature lists.
        io->Expect(":SYST:DATA:VER? \"DISP:LAB\"\n", "1\n")
            .Expect(val("DISP:LAB"), "0\n")
            .Expect(":SYST:DATA:VER? \"WAV:FEAT\"\n", "1\n")
            .Expect(val("WAV:FEAT"), "DEC\n")
            .Expect(val("COUN:POD"), "3\n")
            .Expect(val("POD:SIZE"), "5\n")
            .Expect(val("COUN:CHAN"), "2\n")
            .Expect(val("CHAN:BAND"), "1.2345678901234567E9\n")
            .Expect(val("CHAN:BWL"), "2.0000000000000004E7\n")
            .Expect(val("CHAN:FEAT"), std::string(c.chan) + "\n")
            .Expect(val("TRIG:FEAT"), std::string(c.trig) + "\n")
            .Expect(val("TRIG:MOD"), std::string(c.mode) + "\n")
            .Expect(val("ANAL:FEAT"), std::string(c.analog) + "\n");
        com::Bstr r("scripted"), o("");
        ASSERT_EQ(driver->Initialize(r.get(), VARIANT_FALSE, VARIANT_FALSE, o.get()), S_OK);
        EXPECT_TRUE(io->Done());
        const FeatureRecord& f = driver->Core().features;
        // With no flag named in the row, only "counted" is expected. Otherwise the row's flag
        // comes first, because SetFlags orders names by its table.
        EXPECT_EQ(SetFlags(f), *c.flags ? std::string(c.flags) + " counted" : "counted");
        // 3 pods of size 5 give 15 digital channels.
        EXPECT_EQ(f.digital_channel_count, 15);
        EXPECT_EQ(f.analog_channel_count, 2);
        // Both replies carry 17 significant digits, and exact equality checks that they are parsed
        // to the same doubles the literals give.
        EXPECT_EQ(f.bandwidth, 1.2345678901234567e9);
        EXPECT_EQ(f.bandwidth_limit, 2.0000000000000004e7);
    }
}

// Discovery stops at the timed-out COUN:POD query. Initialize still succeeds and leaves no error
// information on the thread.
TEST(Discovery, AFailingQueryEndsDiscoveryButNotInitialize) {
    ComPtr<Quorlen731XX> driver;
    ScriptedProvider* io = ScriptCounts(&driver, "2", "0", "8");
    io->Expect(":SYST:DATA:VER? \"DISP:LAB\"\n", "1\n")
        .Expect(":SYST:DATA:VAL? \"DISP:LAB\"\n", "0\n")
        .Expect(":SYST:DATA:VER? \"WAV:FEAT\"\n", "1\n")
        .Expect(":SYST:DATA:VAL? \"WAV:FEAT\"\n", "DEC,SEGM\n")
        .ExpectTimeout(":SYST:DATA:VAL? \"COUN:POD\"\n");
    com::Bstr r("scripted"), o("");
    ASSERT_EQ(driver->Initialize(r.get(), VARIANT_TRUE, VARIANT_FALSE, o.get()), S_OK);
    EXPECT_TRUE(io->Done());
    EXPECT_FALSE(com::TakeThreadError(nullptr));
    const FeatureRecord& f = driver->Core().features;
    // DISP:LAB had version 1 but value 0, so the flag stays clear.
    EXPECT_FALSE(f.display_labels);
    // Already set by the steps before the failing query, so a later failure does not undo it.
    EXPECT_TRUE(f.counted_maximum_points);
    EXPECT_EQ(f.digital_channel_count, 16);  // not reached: the default stays
    // The instance lists were built from the instrument's own counts.
    EXPECT_EQ(driver->Core().repcaps.List(RepCapClass::kChannel)->size(), 2u);
    // 0 pods of size 8 give no user digital channel instances.
    EXPECT_EQ(driver->Core().repcaps.List(RepCapClass::kUserDigitalChannel)->size(), 0u);
}

// Channel counts the instrument reports are bounded before any instance is
// created: a hostile count fails Initialize instead of allocating without
// end, and two negative pod replies do not multiply into a large count.
TEST(Discovery, HostileChannelCountsAreBounded) {
    struct Case {
        const char* chan;
        const char* pods;
        const char* size;
        bool fails;
    };
    // A maximal channel count and a maximal pod count each fail. The two negative pairs would
    // multiply to 2^62 and 2^32, both outside a 32-bit LONG, yet these must succeed with no
    // digital instances.
    for (const Case& c : {Case{"2147483647", "0", "8", true}, Case{"4", "2147483647", "8", true},
                          Case{"4", "-2147483648", "-2147483648", false},
                          Case{"4", "-65536", "-65536", false}}) {
        SCOPED_TRACE(std::string(c.chan) + " " + c.pods + " " + c.size);
        ComPtr<Quorlen731XX> driver;
        // The second identity exchange is only reached when Initialize gets past the counts.
        ScriptedProvider* io = ScriptCounts(&driver, c.chan, c.pods, c.size, !c.fails);
        if (!c.fails)  // a timeout ends feature discovery
            io->ExpectTimeout(":SYST:DATA:VER? \"DISP:LAB\"\n");
        com::Bstr r("scripted"), o("");
        EXPECT_EQ(driver->Initialize(r.get(), VARIANT_FALSE, VARIANT_FALSE, o.get()),
                  c.fails ? E_IVI_UNEXPECTED_RESPONSE : S_OK);
        EXPECT_TRUE(io->Done());
        if (!c.fails) {
            // Negative pod replies leave the user digital channel list empty rather than huge.
            EXPECT_EQ(driver->Core().repcaps.List(RepCapClass::kUserDigitalChannel)->size(), 0u);
        }
    }
}

// Discovery asks for the counts again; replies that would overflow or are
// out of any sensible range end discovery with the defaults kept.
TEST(Discovery, HostileCountsEndDiscovery) {
    struct Case {
        const char* pods;
        const char* size;
        const char* chan;
    };
    // The first two rows give bad pod values: 65536 × 65536 overflows 32 bits, and a negative
    // count. The last two give valid pods (2 × 8 = 16) with a channel count that is too large or
    // negative.
    for (const Case& c : {Case{"65536", "65536", "4"}, Case{"-65536", "65536", "4"},
                          Case{"2", "8", "2147483647"}, Case{"2", "8", "-1"}}) {
        SCOPED_TRACE(std::string(c.pods) + " " + c.size + " " + c.chan);
        ComPtr<Quorlen731XX> driver;
        ScriptedProvider* io = ScriptCounts(&driver, "2", "2", "8");
        // Version replies of 0 make discovery skip both value queries; the script has none queued
        // for them.
        io->Expect(":SYST:DATA:VER? \"DISP:LAB\"\n", "0\n")
            .Expect(":SYST:DATA:VER? \"WAV:FEAT\"\n", "0\n")
            .Expect(":SYST:DATA:VAL? \"COUN:POD\"\n", std::string(c.pods) + "\n")
            .Expect(":SYST:DATA:VAL? \"POD:SIZE\"\n", std::string(c.size) + "\n");
        // "4" marks the rows whose pod values are rejected. There discovery ends before it asks
        // COUN:CHAN, so that exchange is not queued.
        const bool pods_ok = std::string(c.chan) != "4";
        if (pods_ok) io->Expect(":SYST:DATA:VAL? \"COUN:CHAN\"\n", std::string(c.chan) + "\n");
        com::Bstr r("scripted"), o("");
        ASSERT_EQ(driver->Initialize(r.get(), VARIANT_FALSE, VARIANT_FALSE, o.get()), S_OK);
        EXPECT_TRUE(io->Done());
        const FeatureRecord& f = driver->Core().features;
        // The digital count becomes 2 × 8 = 16 only when the pods were accepted. The analog count
        // keeps its default in every row because the channel reply is either never asked for or
        // rejected.
        EXPECT_EQ(f.digital_channel_count, pods_ok ? 16 : FeatureRecord{}.digital_channel_count);
        EXPECT_EQ(f.analog_channel_count, FeatureRecord{}.analog_channel_count);
    }
}

}  // namespace
}  // namespace qn::test
