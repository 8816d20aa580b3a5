// Every acquisition and channel property written to the emulator over a
// socket and read back: a 4-channel model with the 50-ohm input, probe skew
// and protection, a 2-channel model with ground coupling only, a model with
// counted maximum points and the two early families. The status check is
// on, so any command the instrument refuses fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/scope/property_rows.h"
#include "tests/scope/scope_fixture.h"
#include "tests/support/emulator_driver.h"

namespace qn::test {
namespace {

// A write of row.written, then a read expected to give `expected`.
struct RoundTrip {
    PropertyRow row;
    double expected;
};
// The single-argument form expects the written value back. The second form is for properties that
// the instrument maps to another value.
RoundTrip Trip(PropertyRow row) { return {row, row.written}; }
RoundTrip Trip(PropertyRow row, double expected) { return {std::move(row), expected}; }

// Rows without a setter are only read. The first failing write or read stops the remaining trips,
// because later rows depend on state set by earlier ones.
void RunTrips(const std::vector<RoundTrip>& trips) {
    for (const RoundTrip& t : trips) {
        SCOPED_TRACE(t.row.name + " = " + std::to_string(t.row.written));
        if (t.row.put) {
            ASSERT_EQ(t.row.put(t.row.written), S_OK) << ErrorText();
        }
        // NaN makes a getter that reports success without writing fail the comparison.
        double v = std::nan("");
        ASSERT_EQ(t.row.get(&v), S_OK) << ErrorText();
        // The tolerance is relative, 1e-12 of the expected value, so an expected 0 must come back
        // as exactly 0.
        EXPECT_NEAR(v, t.expected, std::abs(t.expected) * 1e-12);
    }
}

class ScopeOnEmulator : public ::testing::TestWithParam<const char*>, protected EmulatedDriver {
protected:
    void SetUp() override {
        // Each model name from the instantiation is opened with status checking on, so an
        // instrument refusal shows up as a failed call.
        ASSERT_EQ(Open(GetParam(), "QueryInstrStatus=true", true, true), S_OK) << ErrorText();
    }
    void TearDown() override {
        // Close is skipped when SetUp failed to create a driver.
        if (driver) {
            EXPECT_EQ(driver->Close(), S_OK);
        }
    }
    const FeatureRecord& Features() { return driver->Core().features; }
    // The first entry of the instrument's error queue.
    LONG NextError() {
        LONG code = 0;
        com::Bstr text;
        EXPECT_EQ(driver->ErrorQuery(&code, text.Out()), S_OK);
        return code;
    }
};

TEST_P(ScopeOnEmulator, ChannelPropertiesRoundTrip) {
    using U = IQuorlen731XXChannel;
    using C = IIviScopeChannel;
    const FeatureRecord& f = Features();
    ASSERT_GE(f.analog_channel_count, 2);
    for (int n = 1; n <= f.analog_channel_count; ++n) {
        SCOPED_TRACE("channel " + std::to_string(n));
        auto user = UserChannel(*driver.get(), n);
        auto ivi = IviChannel(*driver.get(), n);
        U* u = user.get();
        C* c = ivi.get();
        // Distinct values per channel, with 17 significant digits so that a
        // command losing precision is seen.
        const double k = n;
        // The order matters. ProbeSense is read right after the attenuation is written. A
        // frequency above the filter reads back as the full bandwidth. Units and Range are set
        // again at the end to leave the channel in a known state.
        std::vector<RoundTrip> trips = {
            Trip(Row("Enabled", u, &U::get_Enabled, &U::put_Enabled, 0, -1)),
            Trip(Row("ProbeAttenuation", c, &C::get_ProbeAttenuation, &C::put_ProbeAttenuation,
                     0, 1.2345678901234567 * k)),
            Trip(ReadOnly("ProbeSense", u, &U::get_ProbeSense, 1.2345678901234567 * k)),
            Trip(Row("Range", u, &U::get_Range, &U::put_Range, 0, 2.3456789012345678 * k)),
            Trip(Row("Offset", c, &C::get_Offset, &C::put_Offset, 0, -0.34567890123456789 * k)),
            Trip(Row("Coupling", c, &C::get_Coupling, &C::put_Coupling, 0, 0)),
            Trip(Row("Coupling", u, &U::get_Coupling, &U::put_Coupling, 0, 1)),
            Trip(Row("InputImpedance", u, &U::get_InputImpedance, &U::put_InputImpedance, 0, 1e6)),
            Trip(Row("InputFrequencyMax", c, &C::get_InputFrequencyMax,
                     &C::put_InputFrequencyMax, 0, f.bandwidth_limit)),
            Trip(Row("InputFrequencyMax", u, &U::get_InputFrequencyMax,
                     &U::put_InputFrequencyMax, 0, f.bandwidth_limit + 1),
                 f.bandwidth),
            Trip(Row("Units", u, &U::get_Units, &U::put_Units, 0, 1)),
            Trip(Row("Units", u, &U::get_Units, &U::put_Units, 0, 0)),
            Trip(Row("Invert", u, &U::get_Invert, &U::put_Invert, 0, -1)),
            Trip(Row("Range", c, &C::get_Range, &C::put_Range, 0, 4 * k)),
        };
        // Rows for optional features are added only when the model's feature record has them.
        if (f.ground_coupling)
            trips.push_back(Trip(Row("Coupling", u, &U::get_Coupling, &U::put_Coupling, 0, 2)));
        if (f.fifty_ohm_input)
            trips.push_back(Trip(Row("InputImpedance", c, &C::get_InputImpedance,
                                     &C::put_InputImpedance, 0, 50)));
        if (f.probe_skew)
            trips.push_back(
                Trip(Row("ProbeSkew", u, &U::get_ProbeSkew, &U::put_ProbeSkew, 0, -4.5678901234567891e-9 * k)));
        if (f.channel_protection)
            trips.push_back(Trip(ReadOnly("Protection", u, &U::get_Protection, 0)));
        RunTrips(trips);

        // The label includes its double quotes and must come back unchanged.
        com::Bstr label("\"Probe " + std::to_string(n) + "\"");
        ASSERT_EQ(u->put_Label(label.get()), S_OK) << ErrorText();
        com::Bstr back;
        ASSERT_EQ(u->get_Label(back.Out()), S_OK);
        EXPECT_EQ(back.utf8(), label.utf8());
        if (f.channel_protection) {
            EXPECT_EQ(u->ClearProtection(), S_OK) << ErrorText();
        }
    }
}

TEST_P(ScopeOnEmulator, AcquisitionPropertiesRoundTrip) {
    using A = IQuorlen731XXAcquisition;
    using C = IIviScopeAcquisition;
    A* a = driver.get();
    C* c = driver.get();
    // The points row follows a time per record of 4e-3, so the sample rate is 500 / 4e-3 = 125000.
    // The averages row follows the IVI type 2 row and reads back as 1. Later rows restore other
    // types.
    RunTrips({
        Trip(Row("TimePerRecord", a, &A::get_TimePerRecord, &A::put_TimePerRecord, 0, 2.3456789012345678e-3)),
        Trip(Row("TimePerRecord", c, &C::get_TimePerRecord, &C::put_TimePerRecord, 0, 4e-3)),
        Trip(Row("StartTime", a, &A::get_StartTime, &A::put_StartTime, 0, -1.2345678901234567e-3)),
        Trip(Row("StartTime", c, &C::get_StartTime, &C::put_StartTime, 0, 2.5e-4)),
        Trip(Row("NumberOfPointsMin", c, &C::get_NumberOfPointsMin, &C::put_NumberOfPointsMin, 0,
                 500)),
        Trip(ReadOnly("RecordLength", a, &A::get_RecordLength, 500)),
        Trip(ReadOnly("SampleRate", c, &C::get_SampleRate, 500 / 4e-3)),
        Trip(Row("Interpolation", a, &A::get_Interpolation, &A::put_Interpolation, 0, 1)),
        Trip(ReadOnly("SampleMode", a, &A::get_SampleMode, 1)),
        Trip(Row("Interpolation", c, &C::get_Interpolation, &C::put_Interpolation, 0, 2)),
        Trip(ReadOnly("SampleMode", c, &C::get_SampleMode, 0)),
        Trip(Row("Type", a, &A::get_Type, &A::put_Type, 0, 1)),
        Trip(Row("Type", c, &C::get_Type, &C::put_Type, 0, 2)),
        Trip(Row("NumberOfAverages", a, &A::get_NumberOfAverages, &A::put_NumberOfAverages, 0, 32),
             1),
        Trip(Row("Type", a, &A::get_Type, &A::put_Type, 0, 4)),
        Trip(Row("NumberOfAverages", c, &C::get_NumberOfAverages, &C::put_NumberOfAverages, 0,
                 16)),
        Trip(Row("Type", a, &A::get_Type, &A::put_Type, 0, 0)),
    });
    // Above the point limit the maximum record is asked for.
    ASSERT_EQ(a->put_NumberOfPointsMin(Features().waveform_point_limit + 1), S_OK) << ErrorText();
    LONG points = 0;
    ASSERT_EQ(a->get_RecordLength(&points), S_OK);
    EXPECT_GE(points, Features().waveform_point_limit);
}

TEST_P(ScopeOnEmulator, RefusedValuesFailWithTheInstrumentsError) {
    auto user = UserChannel(*driver.get(), 2);
    // The driver sends both out-of-range values, the instrument refuses them, and the refusal code
    // is queued in its error queue.
    EXPECT_EQ(user->put_Range(1000.0), E_IVI_INSTRUMENT_STATUS);
    EXPECT_EQ(NextError(), -222);
    EXPECT_EQ(static_cast<IQuorlen731XXAcquisition*>(driver.get())->put_NumberOfAverages(0),
              E_IVI_INSTRUMENT_STATUS);
    EXPECT_EQ(NextError(), -222);
    // What the model lacks is refused by the driver before anything is sent.
    const FeatureRecord& f = Features();
    // These refusals happen inside the driver, so the instrument's error queue stays empty.
    EXPECT_EQ(user->put_Coupling(Quorlen731XXVerticalCouplingGnd),
              f.ground_coupling ? S_OK : E_QUORLEN731XX_VERTICAL_GROUND_COUPLING);
    EXPECT_EQ(user->put_InputImpedance(50.0), f.fifty_ohm_input ? S_OK : E_IVI_INVALID_VALUE);
    EXPECT_EQ(NextError(), 0);
    // With no source displayed there is nothing to take points from.
    for (int n = 1; n <= f.analog_channel_count; ++n)
        ASSERT_EQ(IviChannel(*driver.get(), n)->put_Enabled(VARIANT_FALSE), S_OK);
    LONG points = 0;
    EXPECT_EQ(static_cast<IIviScopeAcquisition*>(driver.get())->get_RecordLength(&points),
              E_IVISCOPE_CHANNEL_NOT_ENABLED);
}

// Five models cover the feature combinations listed in the file header.
INSTANTIATE_TEST_SUITE_P(Models, ScopeOnEmulator, ::testing::Values("QMS3104A", "QDS2012A", "QDS4054B", "73122A", "73141D"));

}  // namespace
}  // namespace qn::test
