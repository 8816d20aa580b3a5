// The exact SCPI traffic of the measurement members (the measurement
// objects, the reference levels, the configurable and two-source
// measurements) against a strict scripted provider, on the mixed-signal
// 73142D (four analog, sixteen digital channels) unless a case says otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <tuple>

#include "io/io_manager.h"
#include "tests/scope/scope_fixture.h"

namespace qn::test {
namespace {

// The reply value that the driver treats as "no result". It fails with
// E_IVISCOPE_UNABLE_TO_PERFORM_MEASUREMENT, yet the number still reaches the output. Only this
// exact value counts: below, 9.8999999999999E+37 succeeds.
constexpr double kNoResult = 9.9e37;

// Reaches the measurement objects and the driver's measurement interfaces of a session opened by
// each test, and scripts the source selection that each measurement starts with.
class MeasurementTraffic : public ScriptedScopeTest {
protected:
    // Looks the object up by name in the driver's own measurement collection; ChannelNamed flags a
    // lookup that does not return S_OK.
    ComPtr<IQuorlen731XXMeasurement> Meas(const char* name) {
        return MeasurementNamed(*driver_.get(), name);
    }
    // Goes through the class-compliant collection, so names such as "Channel2" resolve here.
    ComPtr<IIviScopeMeasurement> IviMeas(const char* name) {
        return ChannelNamed<IIviScopeMeasurements, IIviScopeMeasurement>(*driver_.get(), name);
    }
    // The reference-level, configurable and multi-waveform settings belong to the driver object
    // itself, so these only cast it; driver_ keeps ownership.
    IQuorlen731XXReferenceLevel* Ref() { return driver_.get(); }
    IQuorlen731XXConfigurableMeasurement* Conf() { return driver_.get(); }
    IQuorlen731XXMultiWaveformMeasurement* Multi() { return driver_.get(); }
    // The selection every measurement of a displayed source starts with.
    void ExpectSelected(const std::string& source) {
        // The order matters because the script is consumed in sequence: the display check replies
        // "1" (shown), then the source is selected. A hidden source ("0") must stop before the
        // selection.
        io_->Expect(":STAT? " + source + "\n", "1\n").Expect(":MEAS:SOUR " + source + "\n");
    }
};

TEST_F(MeasurementTraffic, EachFormPutsItsParametersIntoTheQuery) {
    Open("73142D");
    // One fetch: the enumeration value, the exact query expected, the scripted reply, the value
    // the output must hold and the expected result.
    struct Case {
        Quorlen731XXMeasurementEnum function;
        const char* query;
        const char* reply;
        double value;
        HRESULT hr;
    };
    // A new session measures the first rising edge and level 1 at time 0.
    const Case fresh[] = {
        {Quorlen731XXMeasurementTimeOfEdge, ":MEAS:TEDG? 1, CHAN2\n", "1E-3\n", 1e-3, S_OK},
        {Quorlen731XXMeasurementTimeAtValue, ":MEAS:TVAL? 1, 1, CHAN2\n", "2E-3\n", 2e-3, S_OK},
        {Quorlen731XXMeasurementValueAtTime, ":MEAS:VTIM? 0,CHAN2\n", "0.5\n", 0.5, S_OK},
    };
    // These run only after the configurable settings below. Negative slope turns occurrence 2 into
    // "-2". The TimeAtValue value keeps its 15 digits. The duty reply 30 becomes 70 for the
    // negative form (100 - 30).
    const Case configured[] = {
        {Quorlen731XXMeasurementFrequency, ":MEAS:FREQ?\n", "+1.00000000000000E+03\n", 1000.0,
         S_OK},
        {Quorlen731XXMeasurementVoltageCycleRMS, ":MEAS:VRMS?\n", "0.70710678118654757\n",
         0.70710678118654757, S_OK},
        {Quorlen731XXMeasurementDutyCycleNeg, ":MEAS:DUTY?\n", "30\n", 70.0, S_OK},
        {Quorlen731XXMeasurementDutyCyclePos, ":MEAS:DUTY?\n", "30\n", 30.0, S_OK},
        // No result: the value stays in the output, also where it would be complemented.
        {Quorlen731XXMeasurementDutyCycleNeg, ":MEAS:DUTY?\n", "9.9E+37\n", kNoResult,
         E_IVISCOPE_UNABLE_TO_PERFORM_MEASUREMENT},
        {Quorlen731XXMeasurementPeriod, ":MEAS:PER?\n", "9.9E+37\n", kNoResult,
         E_IVISCOPE_UNABLE_TO_PERFORM_MEASUREMENT},
        {Quorlen731XXMeasurementPeriod, ":MEAS:PER?\n", "9.8999999999999E+37\n",
         9.8999999999999e37, S_OK},
        {Quorlen731XXMeasurementTimeOfEdge, ":MEAS:TEDG? -2, CHAN2\n", "-4E-6\n", -4e-6, S_OK},
        {Quorlen731XXMeasurementTimeAtValue,
         ":MEAS:TVAL? -0.123456789012345, 3, CHAN2\n", "1\n", 1.0, S_OK},
        {Quorlen731XXMeasurementValueAtTime, ":MEAS:VTIM? -1.23456789012346e-06,CHAN2\n",
         "-0.25\n", -0.25, S_OK},
    };
    // A single object measures every case, so every query names CHAN2.
    ComPtr<IQuorlen731XXMeasurement> m = Meas("UserChannel2");
    // The output starts at 0, so a case expecting a value proves that the fetch wrote it;
    // SCOPED_TRACE tags failures with the query.
    auto run = [&](const Case& c) {
        SCOPED_TRACE(c.query);
        ExpectSelected("CHAN2");
        io_->Expect(c.query, c.reply);
        double v = 0;
        EXPECT_EQ(m->FetchWaveformMeasurement(c.function, &v), c.hr);
        // Exact equality: the reply must parse to the same double, e.g. "0.70710678118654757" and
        // "+1.00000000000000E+03" to 1000.
        EXPECT_EQ(v, c.value);
    };
    // The fresh cases run before any configurable write, so they show the session's initial edge,
    // value and time.
    for (const Case& c : fresh) run(c);
    // No traffic is scripted for these writes; they only change the parameters that later queries
    // carry.
    EXPECT_EQ(Conf()->put_TimeAtEdgeOccurrence(2), S_OK);
    EXPECT_EQ(Conf()->put_TimeAtEdgeSlope(Quorlen731XXMeasurementSlopeNegative), S_OK);
    EXPECT_EQ(Conf()->put_TimeAtValueOccurrence(3), S_OK);
    EXPECT_EQ(Conf()->put_TimeAtValueValue(-0.123456789012345), S_OK);
    // The time goes out rounded to 15 significant digits: -1.2345678901234567e-6 is sent as
    // -1.23456789012346e-06.
    EXPECT_EQ(Conf()->put_ValueAtTimeTime(-1.2345678901234567e-6), S_OK);
    for (const Case& c : configured) run(c);
}

// Delay and phase ask the instrument for its current sources and measure against the second one,
// once that one is shown.
TEST_F(MeasurementTraffic, TwoSourceFormsUseTheInstrumentsSecondSource) {
    Open("73142D");
    ComPtr<IQuorlen731XXMeasurement> m = Meas("UserChannel1");
    double v = 0;
    ExpectSelected("CHAN1");
    // The reply names both sources; the first is the object's own. CHAN3 then gets its display
    // check and selection before the delay query names both.
    io_->Expect(":MEAS:SOUR?\n", "CHAN1,CHAN3\n");
    ExpectSelected("CHAN3");
    io_->Expect(":MEAS:DEL? CHAN1,CHAN3\n", "-2.5E-4\n");
    EXPECT_EQ(m->FetchWaveformMeasurement(Quorlen731XXMeasurementDelay, &v), S_OK);
    EXPECT_EQ(v, -2.5e-4);

    // Replies that end the phase fetch with E_IVISCOPE_CHANNEL_NOT_ENABLED: a hidden second
    // source, no second source, extra command text and a blank second source. Only the first
    // reaches a display check.
    struct Case {
        const char* sources;
        bool asks_display;
    } refused[] = {{"CHAN1,CHAN4\n", true}, {"CHAN1\n", false}, {"CHAN1,CHAN2;*RST\n", false},
                   {"CHAN1, \n", false}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.sources);
        ExpectSelected("CHAN1");
        io_->Expect(":MEAS:SOUR?\n", c.sources);
        if (c.asks_display) io_->Expect(":STAT? CHAN4\n", "0\n");
        v = 1;
        EXPECT_EQ(m->FetchWaveformMeasurement(Quorlen731XXMeasurementPhase, &v),
                  E_IVISCOPE_CHANNEL_NOT_ENABLED);
    }
}

// The measurement functions as documented: the query token of the plain
// forms (null for the others), the name, and whether a digital, an external
// and the math object take it (an analog channel takes every function).
struct Function {
    // The SCPI query token, or null for the parameterized and two-source forms.
    const char* token;
    const char* name;
    // Whether a digital channel, the external object or the math object accepts the function.
    bool digital, external, math;
};
// The array index is the enumeration value (the loop below casts it), so entries must stay in
// enumeration order. The two duty entries share one token; the negative one is complemented.
const Function kFunctions[] = {
    {"RIS", "Rise Time", 0, 0, 1},          {"FALL", "Fall Time", 0, 0, 1},
    {"FREQ", "Frequency", 1, 0, 1},         {"PER", "Period", 1, 0, 1},
    {"VRMS", "RMS", 0, 0, 1},               {"VPP", "Peak-To-Peak", 0, 1, 1},
    {"VMAX", "Maximum", 0, 1, 1},           {"VMIN", "Minimum", 0, 1, 1},
    {"VTOP", "Top", 0, 0, 1},               {"VBAS", "Base", 0, 0, 1},
    {"VAV", "Y Average", 0, 1, 1},          {"NWID", "Neg Width", 1, 0, 1},
    {"PWID", "Pos Width", 1, 0, 1},         {"DUTY", "Neg Duty Cycle", 1, 0, 1},
    {"DUTY", "Pos Duty Cycle", 1, 0, 1},    {"VAMP", "Amplitude", 0, 0, 1},
    {"VRMS", "Cycle Y RMS", 0, 0, 1},       {"VAV", "Cycle Y Average", 0, 0, 1},
    {"OVER", "OverShoot", 0, 0, 1},         {"PRES", "Preshoot", 0, 0, 1},
    {"COUN", "Frequency Counter", 1, 0, 0}, {"XMAX", "X At Max", 0, 1, 1},
    {"XMIN", "X At Min", 0, 1, 1},          {nullptr, "Delay", 0, 0, 1},
    {nullptr, "Phase", 0, 0, 1},            {nullptr, "Value At X", 0, 0, 1},
    {nullptr, "X At Value", 0, 0, 1},       {nullptr, "X Of Edge", 1, 0, 1},
};

// Every function on every kind of object: refused ones fail before any
// traffic (the read member too, before acquiring), taken plain ones query
// their token on the object's source.
TEST_F(MeasurementTraffic, EveryFunctionHasItsTokenNameAndObjects) {
    // Measurement "Channel1" becomes the MATH object and "Channel2" the external one, matching the
    // sources listed in the objects table.
    Open("73142D");
    // The first two class-compliant-named measurements become the math and
    // the external object, as on a model with those inputs.
    driver_->Core().repcaps.math_measurements = {1, 1};
    driver_->Core().repcaps.external_measurements = {2, 2};
    // Walks every enumeration value in the table, which holds 28 entries, indices 0 to 27.
    for (LONG value = 0; value < LONG(std::size(kFunctions)); ++value) {
        const Function& f = kFunctions[value];
        const auto function = static_cast<Quorlen731XXMeasurementEnum>(value);
        SCOPED_TRACE(f.name);
        com::Bstr name;
        // Names are checked through one object only.
        EXPECT_EQ(Meas("UserChannel1")->FunctionName(function, name.Out()), S_OK);
        EXPECT_EQ(name.utf8(), f.name);
        // Each entry is the object name, the SCPI source its query selects, and whether it takes
        // this function. An analog channel always does.
        const std::tuple<const char*, const char*, bool> objects[] = {
            {"UserChannel4", "CHAN4", true},
            {"UserDigitalChannel15", "DIG15", f.digital},
            {"Channel2", "CHAN2", f.external},
            {"Channel1", "MATH", f.math}};
        for (const auto& [object, source, taken] : objects) {
            SCOPED_TRACE(object);
            // Refused functions still run without a token, because their refusal needs no query.
            if (taken && !f.token) continue;  // the other forms have their own tests
            if (taken) {
                ExpectSelected(source);
                // The reply "1" gives 1, or 99 for negative duty (100 - 1).
                io_->Expect(std::string(":MEAS:") + f.token + "?\n", "1\n");
            }
            double v = 0;
            EXPECT_EQ(Meas(object)->FetchWaveformMeasurement(function, &v),
                      taken ? S_OK : E_IVI_INVALID_VALUE);
            if (taken) {
                EXPECT_EQ(v, function == Quorlen731XXMeasurementDutyCycleNeg ? 99.0 : 1.0);
            } else {
                // The error text names both the method and the parameter it refused.
                const std::string text = ErrorText();
                EXPECT_NE(text.find("FetchWaveformMeasurement"), std::string::npos) << text;
                EXPECT_NE(text.find("MeasFunction"), std::string::npos) << text;
                // No ":DIG" is scripted, so the read member must refuse before it acquires.
                EXPECT_EQ(Meas(object)->ReadWaveformMeasurement(
                              function, Quorlen731XXTimeOutEnum(100), &v),
                          E_IVI_INVALID_VALUE);
                EXPECT_NE(ErrorText().find("WaveformMeasurement"), std::string::npos);
            }
        }
    }
    // Functions outside the set have no name and are refused everywhere.
    for (LONG bad : {28, -1}) {
        const auto function = static_cast<Quorlen731XXMeasurementEnum>(bad);
        com::Bstr name;
        double v = 0;
        EXPECT_EQ(Meas("UserChannel4")->FunctionName(function, name.Out()), E_IVI_INVALID_VALUE);
        // On refusal the name stays empty.
        EXPECT_EQ(name.utf8(), "");
        EXPECT_EQ(Meas("UserChannel4")->FetchWaveformMeasurement(function, &v),
                  E_IVI_INVALID_VALUE);
    }
    // A hidden source ends the measurement after the display check.
    io_->Expect(":STAT? CHAN3\n", "0\n");
    double v = 0;
    EXPECT_EQ(Meas("UserChannel3")->FetchWaveformMeasurement(Quorlen731XXMeasurementFrequency, &v),
              E_IVISCOPE_CHANNEL_NOT_ENABLED);
}

// A read's timeout argument applies only to its measurement query. The session timeout must be
// back afterwards, even when that query times out.
TEST_F(MeasurementTraffic, TheGivenTimeoutHoldsForTheQueryAndIsRestoredOnEveryPath) {
    Open("73142D");
    // Every write recorded below should carry this session value unless the read overrides it.
    ASSERT_EQ(Io(*driver_.get()).SetIOTimeout(1234), S_OK);
    ComPtr<IIviScopeMeasurement> m = IviMeas("Channel2");
    // Holds the timeout in force at each write, in order.
    std::vector<LONG>& timeouts = io_->WriteTimeouts();
    for (bool fails : {false, true}) {
        timeouts.clear();
        // A read acquires first, then selects and queries, so four writes occur: three at 1234 and
        // the query at 2500.
        io_->Expect(":DIG\n");
        ExpectSelected("CHAN2");
        if (fails)
            io_->ExpectTimeout(":MEAS:VPP?\n");
        else
            io_->Expect(":MEAS:VPP?\n", "2.0\n");
        double v = 0;
        HRESULT hr = m->ReadWaveformMeasurement(IviScopeMeasurementVoltagePeakToPeak, 2500, &v);
        EXPECT_EQ(FAILED(hr), fails);
        EXPECT_EQ(timeouts, (std::vector<LONG>{1234, 1234, 1234, 2500}));
        EXPECT_EQ(io_->SessionTimeout(), 1234);
    }
    // The fetch member measures under the session's own timeout.
    timeouts.clear();
    ExpectSelected("CHAN2");
    io_->Expect(":MEAS:DUTY?\n", "25\n");
    double v = 0;
    EXPECT_EQ(m->FetchWaveformMeasurement(IviScopeMeasurementDutyCycleNeg, &v), S_OK);
    EXPECT_EQ(v, 75.0);
    // A fetch neither acquires nor changes the timeout: three writes, all at the session value.
    EXPECT_EQ(timeouts, (std::vector<LONG>{1234, 1234, 1234}));
}

// With no instrument, measurements give 0 (overwriting 5), refusals still hold, and settings are
// stored and read back.
TEST_F(MeasurementTraffic, SimulatedSessionsMeasureZeroAndKeepTheirSettings) {
    driver_ = SimulatedDriver("73142D");
    using R = IIviScopeReferenceLevel;
    using M = IQuorlen731XXMultiWaveformMeasurement;
    com::Bstr name, ch3("UserChannel3");
    EXPECT_EQ(Meas("UserChannel1")->FunctionName(Quorlen731XXMeasurementTimeOfEdge, name.Out()),
              S_OK);
    EXPECT_EQ(name.utf8(), "X Of Edge");
    double v = 5;
    EXPECT_EQ(Meas("UserChannel1")->FetchWaveformMeasurement(Quorlen731XXMeasurementDelay, &v),
              S_OK);
    EXPECT_EQ(v, 0.0);
    v = 5;
    EXPECT_EQ(IviMeas("Channel1")->ReadWaveformMeasurement(IviScopeMeasurementFrequency, 10, &v),
              S_OK);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(Meas("UserDigitalChannel1")->FetchWaveformMeasurement(
                  Quorlen731XXMeasurementRiseTime, &v),
              E_IVI_INVALID_VALUE);
    // Both interfaces read the same stored levels; the default high is 90.
    EXPECT_EQ(Got(driver_.get(), &R::get_High), 90.0);
    // Configure takes low, mid, high in that order.
    EXPECT_EQ(static_cast<R*>(driver_.get())->Configure(15, 45, 85), S_OK);
    EXPECT_EQ(Got(Ref(), &IQuorlen731XXReferenceLevel::get_High), 85.0);
    EXPECT_EQ(Got(driver_.get(), &R::get_Mid), 45.0);
    EXPECT_EQ(Got(Ref(), &IQuorlen731XXReferenceLevel::get_Low), 15.0);
    // Simulation answers the two activity members differently, though the model has digital
    // channels.
    EXPECT_EQ(Multi()->ResetActivity(), E_IVI_METHOD_NOT_SUPPORTED);
    LONG edges = 0, levels = 0;
    EXPECT_EQ(Multi()->ReadActivity(&edges, &levels), E_QUORLEN731XX_MODEL_NOT_SUPPORTED);
    EXPECT_EQ(Multi()->ConfigureDelay(ch3.get(), Quorlen731XXMeasurementSlopeNegative,
                                      Quorlen731XXMeasurementSlopePositive, 2, 4),
              S_OK);
    // ConfigureDelay stored the source and the last argument as the second occurrence.
    EXPECT_EQ(Got(Multi(), &M::get_Source2), "UserChannel3");
    EXPECT_EQ(Got(Multi(), &M::get_DelayOccurence2), 4);
}

// Each level write reads the whole threshold definition, replaces one value and writes it back
// with the mode and the other values it read.
TEST_F(MeasurementTraffic, ReferenceLevelWritesCompleteTheDefinitionFromTheInstrument) {
    Open("73142D");
    const char* percent = "THR,PERC,+90.0E+00,+50.0E+00,+10.0E+00\n";
    const char* absolute = "THR,ABS,1.5,0.5,-0.25\n";
    // put_Low(20) on "PERC,90,50,10" sends "PERC,90,50,20". Numbers are written without padding.
    io_->Expect(":MEAS:DEF? THR\n", percent).Expect(":MEAS:DEF THR,PERC,90,50,20\n");
    EXPECT_EQ(Ref()->put_Low(20), S_OK);
    io_->Expect(":MEAS:DEF? THR\n", absolute)
        .Expect(":MEAS:DEF THR,ABS,12.3456789012345,0.5,-0.25\n");
    EXPECT_EQ(Ref()->put_High(12.3456789012345), S_OK);
    io_->Expect(":MEAS:DEF? THR\n", absolute).Expect(":MEAS:DEF THR,ABS,1.5,-0.125,-0.25\n");
    EXPECT_EQ(static_cast<IIviScopeReferenceLevel*>(driver_.get())->put_Mid(-0.125), S_OK);
    io_->Expect(":MEAS:DEF? THR\n", percent).Expect(":MEAS:DEF THR,PERC,89.75,50,10.5\n");
    // The definition lists high, mid, low, the reverse of Configure's arguments.
    EXPECT_EQ(Ref()->Configure(10.5, 50, 89.75), S_OK);

    // Each getter queries separately; the levels are not cached.
    for (int read = 0; read < 3; ++read) io_->Expect(":MEAS:DEF? THR\n", absolute);
    EXPECT_EQ(Got(Ref(), &IQuorlen731XXReferenceLevel::get_High), 1.5);
    EXPECT_EQ(Got(driver_.get(), &IIviScopeReferenceLevel::get_Mid), 0.5);
    EXPECT_EQ(Got(Ref(), &IQuorlen731XXReferenceLevel::get_Low), -0.25);
    double high = 0, mid = 0;

    // Replies that are not a definition: the read fails, the write sends nothing.
    for (const char* bad : {"PERC,90,50,10\n", "THR,PERC,90,50\n", "THR,perc,90,50,10\n",
                            "THR,PERC,90,x,10\n", "THR,PERC,nan,50,10\n",
                            "THR,PERC,90,50,10,5\n", "\n"}) {
        SCOPED_TRACE(bad);
        io_->Expect(":MEAS:DEF? THR\n", bad).Expect(":MEAS:DEF? THR\n", bad);
        EXPECT_EQ(Ref()->get_Mid(&mid), E_IVI_UNEXPECTED_RESPONSE);
        EXPECT_EQ(Ref()->put_Mid(40), E_IVI_UNEXPECTED_RESPONSE);
        EXPECT_TRUE(io_->Done());
    }
    // An unknown mode still delivers the level it read.
    io_->Expect(":MEAS:DEF? THR\n", "THR,DIV,7,5,3\n").Expect(":MEAS:DEF? THR\n", "THR,DIV,7,5,3\n");
    EXPECT_EQ(Ref()->get_High(&high), E_IVI_UNEXPECTED_RESPONSE);
    EXPECT_EQ(high, 7.0);
    EXPECT_EQ(Ref()->put_High(8), E_IVI_UNEXPECTED_RESPONSE);
}

// The delay definition holds two signed edge numbers. The sign gives the slope and the magnitude
// gives the occurrence.
TEST_F(MeasurementTraffic, DelayEdgesReadAndWriteAsSignedNumbers) {
    Open("73142D");
    using M = IQuorlen731XXMultiWaveformMeasurement;
    // Each getter queries separately: "1,-2" gives slope 2 negative, "+1,-2" gives occurrence 2 =
    // 2 with a leading plus accepted, and "0,-2" gives slope 1.
    Expect({":MEAS:DEF? DEL|1,-2", ":MEAS:DEF? DEL|+1,-2", ":MEAS:DEF? DEL|0,-2"});
    EXPECT_EQ(Got(Multi(), &M::get_DelaySlope2), Quorlen731XXMeasurementSlopeNegative);
    EXPECT_EQ(Got(Multi(), &M::get_DelayOccurence2), 2);
    // An edge number of 0 is not negative.
    EXPECT_EQ(Got(Multi(), &M::get_DelaySlope1), Quorlen731XXMeasurementSlopePositive);
    LONG occurrence = 0;

    // The current definition read back, the write, and the definition it must send.
    struct Write {
        const char* current;
        std::function<HRESULT()> put;
        const char* sent;
    } writes[] = {
        {"1,-2\n", [&] { return Multi()->put_DelayOccurence1(3); }, ":MEAS:DEF DEL,3,-2\n"},
        // An occurrence below 1 is never negated.
        {"0,5\n", [&] { return Multi()->put_DelaySlope1(Quorlen731XXMeasurementSlopeNegative); },
         ":MEAS:DEF DEL,0,5\n"},
        {"-4,-3\n", [&] { return Multi()->put_DelaySlope2(Quorlen731XXMeasurementSlopePositive); },
         ":MEAS:DEF DEL,-4,3\n"},
        {"-4,3\n",
         [&] { return Multi()->put_DelaySlope1(Quorlen731XXMeasurementSlopePositive); },
         ":MEAS:DEF DEL,4,3\n"},
        {"-4,3\n", [&] { return Multi()->put_DelayOccurence2(6); }, ":MEAS:DEF DEL,-4,6\n"},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.sent);
        // Each write reads the definition, sends ":MEAS:DEL" and ":MEAS:CLE", then the new
        // definition.
        io_->Expect(":MEAS:DEF? DEL\n", w.current).Expect(":MEAS:DEL\n").Expect(":MEAS:CLE\n");
        io_->Expect(w.sent);
        EXPECT_EQ(w.put(), S_OK);
        EXPECT_TRUE(io_->Done());
    }
    // These have one or three values, letters, hex, a value beyond the LONG range, a fraction, a
    // double sign, or empty fields.
    for (const char* bad : {"1\n", "1,2,3\n", "a,b\n", "0x10,1\n", "99999999999,1\n", "1.5,2\n",
                            "+-1,2\n", ",\n"}) {
        SCOPED_TRACE(bad);
        io_->Expect(":MEAS:DEF? DEL\n", bad).Expect(":MEAS:DEF? DEL\n", bad);
        EXPECT_EQ(Multi()->get_DelayOccurence1(&occurrence), E_IVI_UNEXPECTED_RESPONSE);
        EXPECT_EQ(Multi()->put_DelayOccurence1(1), E_IVI_UNEXPECTED_RESPONSE);
        EXPECT_TRUE(io_->Done());
    }
    // ConfigureDelay writes the whole definition without reading it, then the source.
    Expect({":MEAS:DEL", ":MEAS:CLE", ":MEAS:DEF DEL,-2,1", ":MEAS:SOUR?|CHAN1",
            ":MEAS:SOUR CHAN1,CHAN3"});
    com::Bstr ch3("UserChannel3");
    EXPECT_EQ(Multi()->ConfigureDelay(ch3.get(), Quorlen731XXMeasurementSlopeNegative,
                                      Quorlen731XXMeasurementSlopePositive, 2, 1),
              S_OK);
}

// put_Source2 reads the current sources, keeps the first and sends it with the new second source.
TEST_F(MeasurementTraffic, SecondSourceMustBeAnAnalogChannel) {
    Open("73142D");
    struct Case {
        const char* name;
        const char* current;  // reply to ":MEAS:SOUR?", null: not asked
        const char* sent;     // null: refused
        HRESULT hr;
        const char* method;
    } cases[] = {
        {"UserChannel3", "CHAN2\n", ":MEAS:SOUR CHAN2,CHAN3\n", S_OK, ""},
        {"Channel4", "CHAN1,CHAN2\n", ":MEAS:SOUR CHAN1,CHAN4\n", S_OK, ""},
        {"VAL_EXTERNAL", nullptr, nullptr, E_IVI_INVALID_VALUE, "VirtualToSCPI"},
        {"UserDigitalChannel3", nullptr, nullptr, E_IVI_INVALID_VALUE,
         "PutSCPIMeasurementSources"},
        {"UserChannel2\n:RST", nullptr, nullptr, E_IVI_INVALID_VALUE, "put_Source2"},
        {"UserChannel2", "CHAN1;*RST\n", nullptr, E_IVI_UNEXPECTED_RESPONSE, ""},
    };
    // Refused names fail before any query; a reply carrying extra command text fails without a
    // write.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.current) io_->Expect(":MEAS:SOUR?\n", c.current);
        if (c.sent) io_->Expect(c.sent);
        com::Bstr name(c.name);
        EXPECT_EQ(Multi()->put_Source2(name.get()), c.hr);
        if (*c.method) {
            EXPECT_NE(ErrorText().find(c.method), std::string::npos);
        }
        EXPECT_TRUE(io_->Done());
    }
    // With this virtual name added, the replies below still map to the driver's own names. A
    // missing second source gives an empty name, and a space after the comma is accepted.
    driver_->Core().virtual_names["probe"] = "UserChannel4";
    const std::pair<const char*, const char*> reads[] = {
        {"CHAN1,CHAN3\n", "UserChannel3"}, {"CHAN1\n", ""}, {"CHAN1, DIG12\n", "UserDigitalChannel12"}};
    for (const auto& [reply, name] : reads) {
        io_->Expect(":MEAS:SOUR?\n", reply);
        EXPECT_EQ(Got(Multi(), &IQuorlen731XXMultiWaveformMeasurement::get_Source2), name);
    }
}

// ":ACT" clears the counters and ":ACT?" returns edges and levels; negative counts pass through.
TEST_F(MeasurementTraffic, ActivityCountersExistOnlyOnDigitalModels) {
    Open("73142D");
    LONG edges = 0, levels = 0;
    io_->Expect(":ACT\n").Expect(":ACT?\n", "12,-3\n");
    EXPECT_EQ(Multi()->ResetActivity(), S_OK);
    EXPECT_EQ(Multi()->ReadActivity(&edges, &levels), S_OK);
    EXPECT_EQ(edges, 12);
    EXPECT_EQ(levels, -3);
    // Replies with fewer or more than two fields, or a non-number, are refused.
    for (const char* bad : {"12\n", "12,3,4\n", "x,3\n"}) {
        io_->Expect(":ACT?\n", bad);
        EXPECT_EQ(Multi()->ReadActivity(&edges, &levels), E_IVI_UNEXPECTED_RESPONSE) << bad;
    }
    // The reopened model gets no scripted traffic, so both members must refuse before sending
    // anything.
    Open("73142A");
    EXPECT_EQ(Multi()->ResetActivity(), E_QUORLEN731XX_MODEL_NOT_SUPPORTED);
    EXPECT_EQ(Multi()->ReadActivity(&edges, &levels), E_QUORLEN731XX_MODEL_NOT_SUPPORTED);
    EXPECT_NE(ErrorText().find("ReadActivity"), std::string::npos);
}

}  // namespace
}  // namespace qn::test
