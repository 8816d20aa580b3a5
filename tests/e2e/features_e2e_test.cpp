// Feature discovery and instance lists against the emulator of every family.
#include <gtest/gtest.h>

#include <tuple>

#include "Quorlen731XX.h"
#include "core/root.h"
#include "tests/support/emulator_driver.h"

namespace qn::test {
namespace {

// One row of expected results for a model. The fields after the model follow the column header
// above the rows and the order of the tuple in Fields, so a row is read left to right against that
// header.
struct Expect {
    const char* model;
    LONG analog, digital;
    double bandwidth, bandwidth_limit;
    // Compared one for one with the feature record's flags for ground coupling, 50 ohm input,
    // probe skew, channel protection, external trigger input, sequence trigger, digitize command,
    // counted maximum points and early family.
    bool ground, fifty, skew, protection, external, sequence, digitize, counted, early;
    // The expected channel and digital channel collection counts, kept apart from analog and
    // digital. For 73141D and 73141A, analog is 2 while instances is 4.
    LONG instances, digital_instances;
};

class FeaturesOnEmulator : public ::testing::TestWithParam<Expect>, protected EmulatedDriver {};

// The fields compared, as one tuple so that a failure shows them all.
auto Fields(const Expect& e) {
    // The model is left out because got copies it from the row. Comparing whole tuples prints
    // every field of both sides when any one differs.
    return std::make_tuple(e.analog, e.digital, e.bandwidth, e.bandwidth_limit, e.ground, e.fifty,
                           e.skew, e.protection, e.external, e.sequence, e.digitize, e.counted,
                           e.early, e.instances, e.digital_instances);
}

TEST_P(FeaturesOnEmulator, DiscoveryAndCollectionsFollowTheModel) {
    const Expect& e = GetParam();
    ASSERT_EQ(Open(e.model), S_OK) << ErrorText();
    const FeatureRecord& f = driver->Core().features;
    // Early families are expected to allow 2000 waveform points and all others 1000.
    EXPECT_EQ(f.waveform_point_limit, e.early ? 2000 : 1000);
    ComPtr<IIviScopeChannels> channels;
    ComPtr<IQuorlen731XXDigitalChannels> digital;
    ComPtr<IQuorlen731XXMeasurements> measurements;
    ASSERT_EQ(ComPtr<IIviDriver>(driver.get()).As(channels), S_OK);
    ASSERT_EQ(ComPtr<IIviDriver>(driver.get()).As(digital), S_OK);
    ASSERT_EQ(ComPtr<IIviDriver>(driver.get()).As(measurements), S_OK);
    // Each count starts at -1, which matches no row, so a call that returns without writing its
    // count still fails the comparison.
    LONG instances = -1, digital_instances = -1, measurement_instances = -1;
    EXPECT_EQ(channels->get_Count(&instances), S_OK);
    EXPECT_EQ(digital->get_Count(&digital_instances), S_OK);
    EXPECT_EQ(measurements->get_Count(&measurement_instances), S_OK);
    // Built in the same field order as the row, so Fields can compare the discovered values and
    // counts with what the row expects.
    const Expect got{e.model, f.analog_channel_count, f.digital_channel_count, f.bandwidth,
                     f.bandwidth_limit, f.ground_coupling, f.fifty_ohm_input, f.probe_skew,
                     f.channel_protection, f.external_trigger_input, f.sequence_trigger,
                     f.digitize_command, f.counted_maximum_points, f.early_family, instances,
                     digital_instances};
    EXPECT_EQ(Fields(got), Fields(e));
    // Two measurement objects are expected per channel instance and one per digital channel. For
    // QMS3104A that is 2 × 4 + 16 = 24.
    EXPECT_EQ(measurement_instances, 2 * e.instances + e.digital_instances);
    EXPECT_EQ(driver->Close(), S_OK);
}

// Expected values follow the emulator's documented family table
// (emulator/README.md) and the fixed rules of the early families.
INSTANTIATE_TEST_SUITE_P(
    Families, FeaturesOnEmulator,
    ::testing::Values(
        //      model       an dig  bandwidth  bwlimit  gnd    50ohm  skew   prot   ext    seq    ddig   count  early  inst dinst
        Expect{"QDS4032A", 2, 0, 3.5e8, 2.5e7, false, true, true, true, true, true, true, true, false, 2, 0},
        Expect{"QMS3104A", 4, 16, 1e9, 2e7, false, true, true, true, true, true, true, false, false, 4, 16},
        Expect{"QDS2014A", 4, 0, 1e8, 2e7, true, false, true, false, true, false, false, false, false, 4, 0},
        Expect{"73122A", 2, 0, 1e8, 2e7, true, false, false, false, true, false, false, false, true, 2, 0},
        Expect{"73124A", 4, 0, 1e8, 2e7, true, false, false, false, false, false, false, false, true, 4, 0},
        Expect{"73122D", 2, 16, 1e8, 2e7, true, false, false, false, true, false, false, false, true, 2, 16},
        Expect{"73141D", 2, 16, 3e8, 2.5e7, false, true, true, true, true, false, false, false, true, 4, 16},
        Expect{"73141A", 2, 0, 3e8, 2.5e7, false, true, true, true, true, false, false, false, true, 4, 0}),
    [](const ::testing::TestParamInfo<Expect>& i) { return std::string("M") + i.param.model; });

}  // namespace
}  // namespace qn::test
