// Exact SCPI traffic of the general trigger settings (source, coupling,
// modifier, continuous) and of the TV trigger's line numbering, against the
// strict scripted provider.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/scope/property_rows.h"
#include "tests/scope/trigger_fixture.h"

namespace qn::test {
namespace {

class TriggerSettings : public TriggerTest {};

// Opens the 73142D, the model with digital channels, so a digital source name is accepted here;
// the same name is refused on a model without digital channels.
TEST_F(TriggerSettings, SourceIsWrittenToEveryTypeThatTakesIt) {
    Open("73142D");
    // One row per source name: the driver-facing name, then each command the write must produce,
    // in order.
    struct Case {
        const char* name;
        std::vector<const char*> sent;  // empty: refused
    };
    // Channel sources also set the TV source, which the external and digital sources skip. An
    // unknown channel, a bare instrument token such as CHAN1, and LINE are all refused.
    const Case cases[] = {
        {"UserChannel2", {":TRIG:TV:SOUR CHAN2", ":TRIG:SOUR CHAN2;:TRIG:GLIT:SOUR CHAN2"}},
        {"Channel1", {":TRIG:TV:SOUR CHAN1", ":TRIG:SOUR CHAN1;:TRIG:GLIT:SOUR CHAN1"}},
        {"VAL_EXTERNAL", {":TRIG:SOUR EXT;:TRIG:GLIT:SOUR EXT"}},
        {"UserDigitalChannel12", {":TRIG:SOUR DIG12;:TRIG:GLIT:SOUR DIG12"}},
        {"UserChannel5", {}}, {"CHAN1", {}}, {"LINE", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded so a refused write can be shown to leave the stored source as it was.
        const std::string before = Shadow().source;
        // Every expected write is queued before the call; the strict provider fails any write that
        // is not next in its script.
        for (const char* m : c.sent) Expect({m});
        com::Bstr name(c.name);
        // The result must be S_OK exactly when the row lists commands, and the invalid-value error
        // when it lists none.
        EXPECT_EQ(Trig()->put_Source(name.get()), c.sent.empty() ? E_IVI_INVALID_VALUE : S_OK);
        // Done() confirms that the call used up every queued message and sent nothing extra.
        EXPECT_TRUE(io_->Done());
        if (c.sent.empty()) {
            EXPECT_EQ(Shadow().source, before);
        }
    }
    // The last accepted row was the digital channel, and the shadow keeps the instrument token
    // DIG12, not the driver name UserChannel12.
    EXPECT_EQ(Shadow().source, "DIG12");
    // A valid name with a newline and a second command appended is refused as a whole. Nothing is
    // queued, so any write at all would fail the test.
    com::Bstr injected("UserChannel1\n:RST");
    EXPECT_EQ(Trig()->put_Source(injected.get()), E_IVI_INVALID_VALUE);
}

// The query depends on the shadow's current type. Glitch and TV have their own source queries,
// while edge, state and AC line share :TRIG:SOUR?.
TEST_F(TriggerSettings, SourceIsReadFromTheCurrentTypesQuery) {
    struct Case {
        Quorlen731XXTriggerTypeEnum type;
        const char* query;
        const char* reply;
        // A null name marks a reply that must be rejected as an unexpected response.
        const char* name;  // null: unexpected response
    };
    // Replies map back to driver names, and LINE keeps its name. A channel token without a number,
    // MATH, and an empty reply must all be refused.
    const Case cases[] = {
        {Quorlen731XXTriggerEdge, ":TRIG:SOUR?", "CHAN2", "UserChannel2"},
        {Quorlen731XXTriggerGlitch, ":TRIG:GLIT:SOUR?", "DIG12", "UserDigitalChannel12"},
        {Quorlen731XXTriggerTV, ":TRIG:TV:SOUR?", "CHAN1", "UserChannel1"},
        {Quorlen731XXTriggerState, ":TRIG:SOUR?", "EXT", "VAL_EXTERNAL"},
        {Quorlen731XXTriggerACLine, ":TRIG:SOUR?", "LINE", "LINE"},
        {Quorlen731XXTriggerEdge, ":TRIG:SOUR?", "CHAN", nullptr},
        {Quorlen731XXTriggerEdge, ":TRIG:SOUR?", "MATH", nullptr},
        {Quorlen731XXTriggerEdge, ":TRIG:SOUR?", "", nullptr},
    };
    Open("73142D");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The type is set in the shadow directly, so no mode traffic has to be scripted before the
        // source query.
        Shadow().type = c.type;
        // Scripted entries use the form "write|reply": the text before the bar is the expected
        // write, and the text after it is the instrument's answer.
        Expect({(std::string(c.query) + "|" + c.reply).c_str()});
        com::Bstr out;
        HRESULT hr = Trig()->get_Source(out.Out());
        if (c.name) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(com::BstrToUtf8(out.get()), c.name);
        } else {
            EXPECT_EQ(hr, E_IVI_UNEXPECTED_RESPONSE);
            // On a bad reply, the error text must name the query that produced it.
            EXPECT_NE(ErrorText().find(c.query), std::string::npos);
        }
    }
}

// Only an HFR answer to :TRIG:REJ? or a 1 from :TRIG:NREJ? ends the read early. LFR, and an NREJ
// answer of 2, still go on to :TRIG:COUP?, which then decides the value.
TEST_F(TriggerSettings, CouplingIsReadThroughTheRejectFiltersFirst) {
    struct Case {
        std::vector<const char*> traffic;
        HRESULT hr;
        LONG driver;  // driver value
        LONG ivi;     // the class-compliant reading of the same replies
    };
    // Driver and class-compliant numbers differ from 2 upward: LF reject is driver 3 but class 4,
    // and noise reject is driver value Quorlen731XXTriggerCouplingNoiseReject but class 5.
    const Case cases[] = {
        {{":TRIG:REJ?|HFR"}, S_OK, Quorlen731XXTriggerCouplingHFReject, 3},
        {{":TRIG:REJ?|OFF", ":TRIG:NREJ?|1"}, S_OK, Quorlen731XXTriggerCouplingNoiseReject, 5},
        {{":TRIG:REJ?|OFF", ":TRIG:NREJ?|0", ":TRIG:COUP?|AC"}, S_OK, 0, 0},
        {{":TRIG:REJ?|OFF", ":TRIG:NREJ?|0", ":TRIG:COUP?|DC"}, S_OK, 1, 1},
        {{":TRIG:REJ?|LFR", ":TRIG:NREJ?|0", ":TRIG:COUP?|LFR"}, S_OK, 3, 4},
        {{":TRIG:REJ?|OFF", ":TRIG:NREJ?|2", ":TRIG:COUP?|TV"}, S_OK, 5,
         IviScopeTriggerCouplingInstrumentTV},
        {{":TRIG:REJ?|OFF", ":TRIG:NREJ?|0", ":TRIG:COUP?|GND"}, E_IVI_UNEXPECTED_RESPONSE, 0, 0},
    };
    Open("73142A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traffic.back());
        // The driver getter runs the full query sequence once.
        for (const char* m : c.traffic) Expect({m});
        Quorlen731XXTriggerCouplingEnum d{};
        EXPECT_EQ(Trig()->get_Coupling(&d), c.hr);
        // The same replies are scripted again because the class-compliant getter makes its own
        // queries.
        for (const char* m : c.traffic) Expect({m});
        IviScopeTriggerCouplingEnum i{};
        EXPECT_EQ(IviTrig()->get_Coupling(&i), c.hr);
        // GND fails both getters, so their outputs are checked only in the rows that succeed.
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(d, c.driver);
            EXPECT_EQ(i, c.ivi);
        }
    }
}

// Every coupling goes out as one combined COUP/REJ/NREJ command. For example, class value 3
// (driver 2) is DC with the HF reject on and the noise reject off.
TEST_F(TriggerSettings, CouplingWritesOneCommandPerValue) {
    struct Case {
        LONG ivi, driver;  // the class-compliant and the driver value
        const char* sent;
    };
    const Case cases[] = {
        {0, 0, ":TRIG:COUP AC;REJ OFF;NREJ OFF"},
        {1, 1, ":TRIG:COUP DC;REJ OFF;NREJ OFF"},
        {3, 2, ":TRIG:COUP DC;REJ HFR;NREJ OFF"},
        {4, 3, ":TRIG:COUP LFR;NREJ OFF"},
        {5, 4, ":TRIG:COUP DC;REJ OFF;NREJ ON"},
    };
    Open("73142A");
    for (const Case& c : cases) {
        // The same command is queued twice, once for each interface's write of the same value.
        Expect({c.sent, c.sent});
        EXPECT_EQ(Trig()->put_Coupling(Quorlen731XXTriggerCouplingEnum(c.driver)), S_OK);
        EXPECT_EQ(IviTrig()->put_Coupling(IviScopeTriggerCouplingEnum(c.ivi)), S_OK);
    }
    // TV coupling is refused with the settings-conflict error and a message, and nothing is
    // queued, so nothing may be sent.
    EXPECT_EQ(Trig()->put_Coupling(Quorlen731XXTriggerCouplingTV), E_QUORLEN731XX_SETTINGS_CONFLICT);
    EXPECT_FALSE(ErrorText().empty());
    EXPECT_EQ(Trig()->put_Coupling(Quorlen731XXTriggerCouplingEnum(-1)), E_IVI_INVALID_VALUE);
    // The class-compliant value 2 has no row in the table above and is refused, as are 6, -1 and
    // 1005.
    for (LONG v : {2L, 6L, -1L, 1005L})
        EXPECT_EQ(IviTrig()->put_Coupling(IviScopeTriggerCouplingEnum(v)), E_IVI_INVALID_VALUE) << v;
}

TEST_F(TriggerSettings, ModifierAutoLevelNeedsTheFeature) {
    Open("73142A");  // no auto-level sweep
    // On a model without the auto-level sweep, AutoLevel is refused as an invalid value, not as an
    // unsupported model, and the error text names put_Modifier.
    EXPECT_EQ(Trig()->put_Modifier(Quorlen731XXTriggerModifierAutoLevel), E_IVI_INVALID_VALUE);
    EXPECT_NE(ErrorText().find("put_Modifier"), std::string::npos);
    // Raw values 0 and 4 fall outside the accepted modifiers.
    for (LONG v : {0L, 4L})
        EXPECT_EQ(Trig()->put_Modifier(Quorlen731XXTriggerModifierEnum(v)), E_IVI_INVALID_VALUE);
    // None maps to the NORM sweep and the class-compliant Auto maps to AUTO; each is queued in
    // call order.
    Expect({":TRIG:SWE NORM", ":TRIG:SWE AUTO"});
    EXPECT_EQ(Trig()->put_Modifier(Quorlen731XXTriggerModifierNone), S_OK);
    EXPECT_EQ(IviTrig()->put_Modifier(IviScopeTriggerModifierAuto), S_OK);

    // Reopening with a model that has the auto-level sweep lets the same AutoLevel write go out as
    // AUTL.
    Open("73122A");  // auto-level sweep
    Expect({":TRIG:SWE AUTL"});
    EXPECT_EQ(Trig()->put_Modifier(Quorlen731XXTriggerModifierAutoLevel), S_OK);
    struct Reply {
        const char* text;
        LONG value;  // 0: unexpected
    } replies[] = {{"NORM", 1}, {"AUTO", 2}, {"AUTL", 3}, {"TRIG", 0}, {"auto", 0}};
    for (const Reply& r : replies) {
        Expect({(std::string(":TRIG:SWE?|") + r.text).c_str()});
        Quorlen731XXTriggerModifierEnum m{};
        EXPECT_EQ(Trig()->get_Modifier(&m), r.value ? S_OK : E_IVI_UNEXPECTED_RESPONSE) << r.text;
        if (r.value) {
            EXPECT_EQ(m, r.value);
        }
    }
}

// The run state is one bit of the operation status word. 8 and 40 (32 + 8) read as running, while
// 7 and 65527 (every low bit except the 8 bit) read as stopped.
TEST_F(TriggerSettings, ContinuousIsTheRunBit) {
    Open("73142A");
    struct Case {
        bool early;
        const char* reply;
        VARIANT_BOOL running;
    } cases[] = {
        {true, "8", VARIANT_TRUE},     {true, "7", VARIANT_FALSE},
        {true, "65527", VARIANT_FALSE}, {false, "8", VARIANT_TRUE},
        {false, "40", VARIANT_TRUE},    {false, "0", VARIANT_FALSE},
    };
    for (const Case& c : cases) {
        // The early family reads :OPER?, the others read :OPER:COND?, and the bit test is the same
        // for both.
        Features().early_family = c.early;
        Expect({(std::string(c.early ? ":OPER?|" : ":OPER:COND?|") + c.reply).c_str()});
        // Preset to 5 so the test shows that the getter overwrites it with exactly VARIANT_TRUE or
        // VARIANT_FALSE.
        VARIANT_BOOL v = 5;
        EXPECT_EQ(Trig()->get_Continuous(&v), S_OK);
        EXPECT_EQ(v, c.running) << c.reply;
    }
    // Any nonzero value counts as true: both VARIANT_TRUE and 1 send :RUN.
    Expect({":RUN", ":RUN", ":STOP", ":RUN"});
    EXPECT_EQ(Trig()->put_Continuous(VARIANT_TRUE), S_OK);
    EXPECT_EQ(Trig()->put_Continuous(1), S_OK);  // a C caller's true
    EXPECT_EQ(Trig()->put_Continuous(VARIANT_FALSE), S_OK);
    EXPECT_EQ(IviTrig()->put_Continuous(VARIANT_TRUE), S_OK);
}

TEST_F(TriggerSettings, ConfigureSelectsTheTypeThenTheHoldoff) {
    Open("73142A");
    // The mode goes out before the holdoff. The holdoff is written with 15 significant digits, so
    // 1.2345678901234567e-07 becomes 1.23456789012346e-07.
    Expect({":TRIG:MODE TV", ":TRIG:HOLD 1.23456789012346e-07"});
    EXPECT_EQ(IviTrig()->Configure(IviScopeTriggerTV, 1.2345678901234567e-07), S_OK);
    // Immediate is refused on this model and, with nothing queued, sends nothing.
    EXPECT_EQ(Trig()->Configure(Quorlen731XXTriggerImmediate, 1.0),
              E_QUORLEN731XX_MODEL_NOT_SUPPORTED);
    // Edge Configure writes its source through the same path as put_Source, then the level with 15
    // significant digits.
    Expect({":TRIG:TV:SOUR CHAN2", ":TRIG:SOUR CHAN2;:TRIG:GLIT:SOUR CHAN2",
            ":TRIG:LEV -0.123456789012346"});
    com::Bstr ch2("UserChannel2");
    // driver_ implements the class-compliant edge interface directly, so the raw pointer reaches
    // it without a query.
    IIviScopeTriggerEdge* edge = driver_.get();
    EXPECT_EQ(edge->Configure(ch2.get(), -0.12345678901234567, IviScopeTriggerSlopeNegative), S_OK);
    // TV is current: the edge slope waits for Edge.
    Expect({":TRIG:SLOP NEG", ":TRIG:MODE EDGE"});
    // Selecting Edge sends the held negative slope first, then the mode.
    EXPECT_EQ(Trig()->put_Type(Quorlen731XXTriggerEdge), S_OK);
}

// Only NTSC renumbers lines inside field 2: 264 becomes 1, 300 becomes 37 and 525 becomes 262. PAL
// and PAL-M rows keep the frame number even under LINEF2. Progressive and 1080 formats send MODE
// LINE and the line as two commands.
TEST_F(TriggerSettings, TvLinesAreSelectedThroughTheirField) {
    struct Case {
        const char* standard;  // reply to the standard query
        LONG line;
        std::vector<const char*> sent;  // empty: refused
    };
    // Each format's last line and the one after it (NTSC and PAL-M 525, PAL
    // and SECAM 625, generic 1024, 480p 525, 720p 750, 1080 lines 1125).
    const Case cases[] = {
        {"NTSC", 300, {":TRIG:TV:MODE LINEF2;:TRIG:TV:LINE 37"}},
        {"NTS", 263, {":TRIG:TV:MODE LINEF1;:TRIG:TV:LINE 263"}},
        {"NTSC", 264, {":TRIG:TV:MODE LINEF2;:TRIG:TV:LINE 1"}},
        {"NTSC", 525, {":TRIG:TV:MODE LINEF2;:TRIG:TV:LINE 262"}}, {"NTSC", 526, {}},
        {"PAL", 625, {":TRIG:TV:MODE LINEF2;:TRIG:TV:LINE 625"}},  {"PAL", 626, {}},
        {"SEC", 313, {":TRIG:TV:MODE LINEF1;:TRIG:TV:LINE 313"}},  {"SEC", 626, {}},
        {"PALM", 264, {":TRIG:TV:MODE LINEF2;:TRIG:TV:LINE 264"}}, {"PALM", 526, {}},
        {"GEN", 1024, {":TRIG:TV:MODE LINEF1;:TRIG:TV:LINE 1024"}}, {"GEN", 1025, {}},
        {"P480L60HZ", 525, {":TRIG:TV:MODE LINE", ":TRIG:TV:LINE 525"}}, {"P480L60HZ", 526, {}},
        {"P720L60HZ", 750, {":TRIG:TV:MODE LINE", ":TRIG:TV:LINE 750"}}, {"P720L60HZ", 751, {}},
        {"P1080L24HZ", 1125, {":TRIG:TV:MODE LINE", ":TRIG:TV:LINE 1125"}},
        {"P1080L24HZ", 1126, {}},
        {"I1080L50HZ", 1125, {":TRIG:TV:MODE LINE", ":TRIG:TV:LINE 1125"}},
        {"I1080L50HZ", 1126, {}},
    };
    Open("73142A");
    Shadow().tv_event = Quorlen731XXTVEventLineNumber;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.standard) + " " + std::to_string(c.line));
        // Kept so a refused line can be shown to leave the stored line untouched.
        const LONG before = Shadow().tv_line;
        // Every write first asks the instrument for its standard, and the limit comes from that
        // answer, not from the shadow. The reply NTS counts as NTSC.
        Expect({(std::string("TRIG:TV:STAN?|") + c.standard).c_str()});
        for (const char* m : c.sent) Expect({m});
        EXPECT_EQ(Tv()->put_LineNumber(c.line), c.sent.empty() ? E_IVI_INVALID_VALUE : S_OK);
        // The shadow stores the line as the caller gave it, for example 300 and not the in-field
        // 37.
        EXPECT_EQ(Shadow().tv_line, c.sent.empty() ? before : c.line);
        EXPECT_TRUE(io_->Done());
    }
    EXPECT_EQ(Tv()->put_LineNumber(0), E_IVI_INVALID_VALUE);  // before any query
    // Another event takes the line number as it is.
    Shadow().tv_event = Quorlen731XXTVEventField1;
    // Under the Field1 event there is no mode command, and 300 goes out without being renumbered.
    Expect({"TRIG:TV:STAN?|NTSC", ":TRIG:TV:LINE 300"});
    EXPECT_EQ(Tv()->put_LineNumber(300), S_OK);
}

// For NTSC, the mode query adds field 1's 263 lines back under LINEF2, so 37 reads as 300. Under
// LINEF1 it stays 37, and PAL skips the mode query altogether.
TEST_F(TriggerSettings, TvLineNumberReadsBackAcrossFields) {
    Open("73142A");
    struct Case {
        std::vector<const char*> traffic;
        LONG line;
    } cases[] = {
        {{"TRIG:TV:STAN?|NTSC", ":TRIG:TV:LINE?|37", ":TRIGger:TV:MODE?|LINEF2"}, 300},
        {{"TRIG:TV:STAN?|NTSC", ":TRIG:TV:LINE?|37", ":TRIGger:TV:MODE?|LINEF1"}, 37},
        {{"TRIG:TV:STAN?|PAL", ":TRIG:TV:LINE?|400"}, 400},
    };
    for (const Case& c : cases) {
        for (const char* m : c.traffic) Expect({m});
        EXPECT_EQ(Got(Tv(), &IQuorlen731XXTriggerTv::get_LineNumber), c.line);
    }
}

TEST_F(TriggerSettings, TvEventAndFormatResendTheLineSelection) {
    Open("73142A");
    // The start line is 1, so the line-number event works on a new session.
    Expect({"TRIG:TV:STAN?|PAL", ":TRIG:TV:MODE LINEF1;:TRIG:TV:LINE 1"});
    EXPECT_EQ(Tv()->put_Event(Quorlen731XXTVEventLineNumber), S_OK);
    Expect({"TRIG:TV:STAN?|PAL", ":TRIG:TV:MODE LINEF2;:TRIG:TV:LINE 600"});
    EXPECT_EQ(Tv()->put_LineNumber(600), S_OK);
    // NTSC has no line 600: the standard is sent, the line is refused.
    Expect({"TRIG:TV:STAN NTSC", "TRIG:TV:STAN?|NTSC"});
    EXPECT_EQ(Tv()->put_SignalFormat(Quorlen731XXTVSignalFormatNTSC), E_IVI_INVALID_VALUE);
    Expect({"TRIG:TV:STAN SEC", "TRIG:TV:STAN?|SEC", ":TRIG:TV:MODE LINEF2;:TRIG:TV:LINE 600"});
    EXPECT_EQ(Tv()->put_SignalFormat(Quorlen731XXTVSignalFormatSECAM), S_OK);
    // Any-line needs no standard query and sends only the mode.
    Expect({":TRIG:TV:MODE ALLL"});
    EXPECT_EQ(Tv()->put_Event(Quorlen731XXTVEventAnyLine), S_OK);
    // Events 0 and 9, format 10 and polarity 3 are outside their ranges and are refused without
    // traffic.
    for (LONG v : {0L, 9L})
        EXPECT_EQ(Tv()->put_Event(Quorlen731XXTVTriggerEventEnum(v)), E_IVI_INVALID_VALUE);
    EXPECT_EQ(Tv()->put_SignalFormat(Quorlen731XXTVSignalFormatEnum(10)), E_IVI_INVALID_VALUE);
    EXPECT_EQ(Tv()->put_polarity(Quorlen731XXTVTriggerPolarityEnum(3)), E_IVI_INVALID_VALUE);
    // None of the refused writes changed the stored event.
    EXPECT_EQ(Shadow().tv_event, Quorlen731XXTVEventAnyLine);
}

TEST_F(TriggerSettings, TvRepliesAreNormalisedBeforeTheLookup) {
    Open("73142A");
    using V = IQuorlen731XXTriggerTv;
    // Each getter is wrapped as a function writing a double, so one table can mix events, formats
    // and polarities. The rows refer to these locals, which outlive the loop.
    const auto event = ReadOnly("Event", Tv(), &V::get_Event, 0).get;
    const auto format = ReadOnly("SignalFormat", Tv(), &V::get_SignalFormat, 0).get;
    const auto polarity = ReadOnly("polarity", Tv(), &V::get_polarity, 0).get;
    struct Case {
        const char* traffic;
        const std::function<HRESULT(double*)>& get;
        double value;  // 0: unexpected response
    } cases[] = {
        {"TRIG:TV:MODE?|LFI2", event, 5},    {"TRIG:TV:MODE?|LINEF1", event, 5},
        {"TRIG:TV:MODE?|FIE2", event, 2},    {"TRIG:TV:MODE?|AFI", event, 3},
        {"TRIG:TV:MODE?|FIE1", event, 1},    {"TRIG:TV:MODE?|LFI1", event, 5},
        {"TRIG:TV:MODE?|ALIN", event, 4},    {"TRIG:TV:MODE?|LALT", event, 6},
        {"TRIG:TV:MODE?|LVER", event, 7},    {"TRIG:TV:MODE?|VERT", event, 8},
        {"TRIG:TV:MODE?|LINEF3", event, 0},  {"TRIG:TV:STAN?|NTS", format, 1},
        {"TRIG:TV:STAN?|I1080L50HZ", format, 9}, {"TRIG:TV:STAN?|SECAM", format, 0},
        {":TRIG:TV:POL?|NEG", polarity, 2},  {":TRIG:TV:POL?|EITH", polarity, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traffic);
        Expect({c.traffic});
        double v = 0;
        EXPECT_EQ(c.get(&v), c.value ? S_OK : E_IVI_UNEXPECTED_RESPONSE);
        if (c.value) {
            EXPECT_EQ(v, c.value);
        }
    }
}

// Both thresholds come from one TRIG:DUR:RANG? reply holding "low,high". Quoted values and E
// notation are accepted, and 17 digits come back exactly.
TEST_F(TriggerSettings, WidthThresholdsReadBackAsWritten) {
    Open("73142A");
    struct Case {
        const char* reply;
        bool ok;
        double low, high;
    } cases[] = {
        {"\"1e-06\",\"2.5e-06\"", true, 1e-06, 2.5e-06},
        {"-1.2345678901234567e-09,3E-3", true, -1.2345678901234567e-09, 3e-3},
        {"1e-06", false, 0, 0},
        {"\"\",\"\"", false, 0, 0},
        {"abc,def", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        double low = 0, high = 0;
        // Each getter makes its own range query, so the same reply is scripted once for each.
        Expect({(std::string("TRIG:DUR:RANG?|") + c.reply).c_str()});
        HRESULT hr_low = Width()->get_ThresholdLow(&low);
        Expect({(std::string("TRIG:DUR:RANG?|") + c.reply).c_str()});
        HRESULT hr_high = Width()->get_ThresholdHigh(&high);
        if (c.ok) {
            EXPECT_EQ(hr_low, S_OK);
            EXPECT_EQ(hr_high, S_OK);
            EXPECT_EQ(low, c.low);
            EXPECT_EQ(high, c.high);
        } else {
            // A single value, empty quoted fields or non-numeric text must fail. Only the high
            // getter's result is checked here.
            EXPECT_EQ(hr_high, E_IVI_UNEXPECTED_RESPONSE);
        }
    }
}

TEST_F(TriggerSettings, GlitchReadsStoreTheInstrumentsSettings) {
    Open("73142A");
    // The three queries are queued in the order of the three reads below.
    Expect({":TRIG:GLIT:QUAL?|GRE", ":TRIG:EDGE:SLOP?|NEG", ":TRIG:GLIT:POL?|EITH"});
    // Reading the condition stores GRE in the shadow as GreaterThan, so the instrument's setting
    // becomes the stored one.
    Got(Glitch(), &IQuorlen731XXTriggerGlitch::get_condition);
    EXPECT_EQ(Shadow().glitch_condition, Quorlen731XXGlitchGreaterThan);
    Got(Edge(), &IQuorlen731XXTriggerEdge::get_Slope);
    EXPECT_EQ(Shadow().edge_slope, Quorlen731XXTriggerSlopeNegative);
    Quorlen731XXGlitchPolarityEnum polarity{};
    // EITH is not a valid glitch polarity, so the read fails and the error text quotes the reply.
    EXPECT_EQ(Glitch()->get_polarity(&polarity), E_IVI_UNEXPECTED_RESPONSE);
    EXPECT_NE(ErrorText().find("EITH"), std::string::npos);
    // Writing the condition just read is no change.
    EXPECT_EQ(Glitch()->put_condition(Quorlen731XXGlitchGreaterThan), S_OK);
}

// Every edge slope goes out as its own token and is read back from it.
TEST_F(TriggerSettings, EdgeSlopesTravelAsTheirTokens) {
    // The type is switched to Edge first because slopes are sent only while Edge is current.
    Open("73142A");
    Expect({":TRIG:SLOP POS", ":TRIG:MODE EDGE"});
    ASSERT_EQ(Trig()->put_Type(Quorlen731XXTriggerEdge), S_OK);
    const std::pair<Quorlen731XXTriggerSlopeEnum, std::string> slopes[] = {
        {Quorlen731XXTriggerSlopeNegative, "NEG"},
        {Quorlen731XXTriggerSlopePositive, "POS"},
        {Quorlen731XXTriggerSlopeEither, "EITH"},
        {Quorlen731XXTriggerSlopeAlternate, "ALT"}};
    for (const auto& [slope, token] : slopes) {
        SCOPED_TRACE(token);
        // Each slope is written and then read back from the same token.
        Expect({(":TRIG:SLOP " + token).c_str(), (":TRIG:EDGE:SLOP?|" + token).c_str()});
        EXPECT_EQ(Edge()->put_Slope(slope), S_OK);
        EXPECT_EQ(Got(Edge(), &IQuorlen731XXTriggerEdge::get_Slope), slope);
    }
}

TEST_F(TriggerSettings, SimulatedSessionsKeepTheirValuesWithoutIo) {
    Open("73142A");
    // In simulation nothing beyond the session's opening traffic is written, and reads are
    // answered from the shadow.
    ASSERT_EQ(driver_->put_Simulate(VARIANT_TRUE), S_OK);
    com::Bstr ch2("UserChannel2");
    EXPECT_EQ(Trig()->put_Type(Quorlen731XXTriggerGlitch), S_OK);
    EXPECT_EQ(Glitch()->Configure(ch2.get(), 0.5, 1e-6, Quorlen731XXGlitchNegative,
                                  Quorlen731XXGlitchGreaterThan),
              S_OK);
    EXPECT_EQ(State()->Configure(ch2.get(), 0.5, Quorlen731XXTriggerSlopeNegative, 1, 1, 0, 0),
              S_OK);
    // Type and width come back from the stored values without any query.
    EXPECT_EQ(Got(Trig(), &IQuorlen731XXTrigger::get_Type), Quorlen731XXTriggerGlitch);
    EXPECT_EQ(Got(Glitch(), &IQuorlen731XXTriggerGlitch::get_Width), 1e-6);
    // The two writes are the identity queries from Open, so none of the calls above sent anything.
    EXPECT_EQ(io_->Written().size(), 2u);
}

}  // namespace
}  // namespace qn::test
