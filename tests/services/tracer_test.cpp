/*
 * Runs the session tracer end to end. Each test works in a fresh temporary directory, drives a
 * CTraceOwner through Start, makes traced calls whose CMethodTrace objects bracket a call from
 * construction to destruction, and reads the written XML back with pugixml. The shared fake clock
 * g_now sets start and end times, execution seconds and when interval saves fall due. The tests
 * cover file naming, the stylesheet header, scalar and array parameters, the size limit, sessions
 * that share one file, state transitions, and files that are not trace files.
 */
#include "services/tracer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace fs = std::filesystem;

namespace qn {
namespace {

// Every tracer reads this clock through SetClock. SetUp resets it so each test starts at the same
// second, and tests advance it to simulate elapsed time.
std::int64_t g_now = 1700000000;
std::int64_t FakeClock() {
    return g_now;
}

// Every test runs in its own temporary directory.
class TracerTest : public ::testing::Test {
  protected:
    // mkdtemp fills in the XXXXXX in place, so tmpl ends up naming the created directory. Moving
    // into that directory makes relative trace names land there. Clearing the root variable makes
    // the stylesheet path fall back to its default.
    void SetUp() override {
        old_ = fs::current_path();
        char tmpl[] = "/tmp/qn_trace_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        unsetenv("IVI_STANDARD_ROOT_DIR");
        g_now = 1700000000;
    }
    void TearDown() override {
        // Returns to the previous directory before removing the temporary one and its trace files.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // A tracer with the fake clock, enabled, started with `name`.
    void Start(CTraceOwner& t, const char* name, LONG interval = 1) {
        // Clock, name and interval are set before enabling. Starting must succeed and leave the
        // tracer recording. The interval counts minutes: 0 saves after every call, 1 after sixty
        // seconds.
        t.SetClock(&FakeClock);
        t.SetTraceName(name);
        t.SetSaveInterval(interval);
        ASSERT_EQ(t.SetEnabled(true), S_OK);
        ASSERT_EQ(t.StartSessionTracing(), S_OK);
        ASSERT_EQ(t.GetState(), CTracer::kRecording);
    }
    static pugi::xml_document Load(const std::string& path) {
        pugi::xml_document d;
        pugi::xml_parse_result r = d.load_file(
            path.c_str(), pugi::parse_default | pugi::parse_pi | pugi::parse_declaration);
        EXPECT_TRUE(r) << path << ": " << r.description();
        return d;
    }
    // The first Method element of a tracer's file, once saved at close.
    static pugi::xml_node FirstMethod(CTraceOwner& t, pugi::xml_document* d) {
        // SaveOnClose writes any pending records and ends the session before the file is read.
        t.SaveOnClose();
        *d = Load(t.GetFilePath());
        return d->child("TraceRecords").child("Method");
    }
    static std::size_t CountMethods(const std::string& path) {
        pugi::xml_document d = Load(path);
        std::size_t n = 0;
        for (auto m : d.child("TraceRecords").children("Method")) n += !m.empty();
        return n;
    }
    fs::path old_, dir_;
};

// One traced call the way the method frame makes it: In, Out and InOut
// parameters, the out values set by the body.
void TracedCall(CTraceOwner& t, double in, LONG outValue, const char* inout) {
    // params and io are declared before trace, so they outlive it. At construction the trace
    // records In and InOut values; when it is destroyed at the end of this scope, it reads Out and
    // InOut again through the same pointers. That is how the body's later assignments show up.
    LONG out = 0;
    com::Bstr io(inout);
    BSTR ioRaw = io.get();
    const TraceParam params[] = {
        TraceParam::Double("val", TraceDirection::In, &in),
        TraceParam::Long("count", TraceDirection::Out, &out),
        TraceParam::String("text", TraceDirection::InOut, &ioRaw),
    };
    CMethodTrace trace(&t, "IQuorlen731XXChannel", "Measure", params);
    out = outValue;
    // A null BSTR formats as empty, which gives the "text InOut " entry with a trailing space.
    ioRaw = nullptr;  // the body replaced the in/out string
}

TEST_F(TracerTest, TwoCallsGiveTwoMethodElementsWithParameters) {
    CTraceOwner t;
    Start(t, "session");
    // A name without an extension gets ".xml" and lands in the current directory.
    EXPECT_EQ(t.GetFilePath(), (dir_ / "session.xml").string());
    TracedCall(t, 2.5, 7, "a<b & \"c\" 'd'");
    TracedCall(t, -1, 8, "x");
    ASSERT_EQ(t.SaveOnClose(), S_OK);

    pugi::xml_document d = Load(t.GetFilePath());
    auto methods = d.child("TraceRecords").children("Method");
    ASSERT_EQ(std::distance(methods.begin(), methods.end()), 2);
    pugi::xml_node m = *methods.begin();
    EXPECT_EQ(std::string(m.attribute("Interface").value()) + "." + m.attribute("Name").value(),
              "IQuorlen731XXChannel.Measure");
    EXPECT_EQ(m.attribute("Thread").as_int(), gettid());
    EXPECT_EQ(std::string(m.attribute("StartTime").value()).size(), 8u);
    // With the clock frozen, start and end times match and the execution time is written as "00".
    EXPECT_STREQ(m.attribute("StartTime").value(), m.attribute("EndTime").value());
    EXPECT_STREQ(m.attribute("ExecutionTime").value(), "00");
    // In and InOut at the start, Out and InOut with their final values at the end.
    std::vector<std::string> params;
    for (pugi::xml_node p : m.children("Parameter")) {
        params.push_back(std::string(p.attribute("Name").value()) + " " +
                         p.attribute("Direction").value() + " " + p.attribute("Value").value());
    }
    // Quotes, '<' and '&' in the in/out string survive a round trip through attribute escaping.
    EXPECT_EQ(params, (std::vector<std::string>{"val In 2.5", "text InOut a<b & \"c\" 'd'",
                                                "count Out 7", "text InOut "}));
}

TEST_F(TracerTest, FileStartsWithDeclarationAndStyleSheet) {
    // An empty transform defaults to trace.xslt, and a name without an extension gets ".xslt". In
    // the third case a second directory under Components is created, and the href switches to it.
    fs::create_directories(dir_ / "ivi" / "Components" / "Orrinsoft");
    struct Case {
        const char* transform;
        bool companyDir;
        std::string href;
    } cases[] = {
        {"", false, (dir_ / "ivi/Components/Orrinsoft/trace.xslt").string()},
        {"mine", false, (dir_ / "ivi/Components/Orrinsoft/mine.xslt").string()},
        {"mine.xslt", true, (dir_ / "ivi/Components/Quorlen Technologies/mine.xslt").string()},
    };
    setenv("IVI_STANDARD_ROOT_DIR", (dir_ / "ivi").c_str(), 1);
    int n = 0;
    for (const Case& c : cases) {
        if (c.companyDir)
            fs::create_directories(dir_ / "ivi" / "Components" / "Quorlen Technologies");
        CTraceOwner t;
        t.SetTraceTransform(c.transform);
        Start(t, ("pi" + std::to_string(n++)).c_str());
        std::ifstream f(t.GetFilePath());
        std::string decl, pi;
        std::getline(f, decl);
        std::getline(f, pi);
        EXPECT_EQ(decl, "<?xml version=\"1.0\"?>");
        // The href is "file:" followed by two backslashes and the full stylesheet path.
        EXPECT_EQ(pi, "<?xml-stylesheet type=\"text/xsl\" href=\"file:\\\\" + c.href + "\"?>");
        pugi::xml_document d = Load(t.GetFilePath());
        EXPECT_EQ(std::string(d.document_element().name()), "TraceRecords");
    }
    unsetenv("IVI_STANDARD_ROOT_DIR");
    CTraceOwner t;
    // Without the root variable, StyleSheetPath returns the path relative to the root.
    EXPECT_EQ(t.StyleSheetPath(), "Components/Orrinsoft/trace.xslt");
}

TEST_F(TracerTest, TraceNamesAndDefaultName) {
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"plain", (dir_ / "plain.xml").string()},
        {"kept.xml", (dir_ / "kept.xml").string()},
        {"other.txt", (dir_ / "other.txt.xml").string()},
        {"sub/../rel", (dir_ / "rel.xml").string()},
        {"", (dir_ / "PLACEHOLDER").string()},
    };
    char exe[4096];
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(len, 0);
    std::string exeName = fs::path(std::string(exe, std::size_t(len))).filename().string();
    // An empty name defaults to the executable name plus the fake clock's time. TZ is set to UTC
    // so that time formats the same way on any machine. "sub/../rel" resolves to rel.xml in the
    // current directory, and other extensions are kept with ".xml" appended.
    cases[4].path = (dir_ / (exeName + "_2023-11-14_22-13-20.xml")).string();
    setenv("TZ", "UTC", 1);
    tzset();
    fs::create_directories(dir_ / "sub");
    for (const Case& c : cases) {
        CTraceOwner t;
        Start(t, c.name);
        EXPECT_EQ(t.GetFilePath(), c.path);
        EXPECT_TRUE(fs::exists(c.path)) << c.path;
    }
}

TEST_F(TracerTest, ArrayParameters) {
    com::SafeArray wave = com::SafeArray::Vector(VT_R8, 20);
    for (LONG i = 0; i < 20; ++i) {
        double x = i;
        SafeArrayPutElement(wave.get(), &i, &x);
    }
    SAFEARRAYBOUND b[2] = {{2, 0}, {4, 0}};
    com::SafeArray grid(SafeArrayCreate(VT_I2, 2, b));
    SAFEARRAY* w = wave.get();
    SAFEARRAY* g = grid.get();
    struct Case {
        bool traceArray;
        LONG limit;
        // Array parameters take the address of the SAFEARRAY pointer, as an out parameter would.
        SAFEARRAY** psa;
        const char* dimSizes;
        int elements;
    } cases[] = {{true, 10, &w, "20", 10},
                 {false, 10, &w, "20", 0},
                 {true, 10, &g, "2,4", 0}};
    int n = 0;
    for (const Case& c : cases) {
        CTraceOwner t;
        t.SetTraceArrays(c.traceArray);
        t.SetArrayLimit(c.limit);
        Start(t, ("arr" + std::to_string(n++)).c_str());
        {
            const TraceParam p[] = {TraceParam::Array("data", TraceDirection::Out, c.psa)};
            CMethodTrace trace(&t, "IQuorlen731XXWaveform", "FetchWaveform", p);
        }
        pugi::xml_document d;
        pugi::xml_node p = FirstMethod(t, &d).child("Parameter");
        // Even when elements are not listed, the dimension count and sizes are still recorded.
        EXPECT_EQ(p.attribute("NumDims").as_int(), c.psa == &g ? 2 : 1);
        EXPECT_STREQ(p.attribute("DimSizes").value(), c.dimSizes);
        auto el = p.children("Element");
        EXPECT_EQ(std::distance(el.begin(), el.end()), c.elements) << n;
        if (c.elements) {
            // Element i holds i, so with a limit of 10 the last listed element is "9".
            EXPECT_STREQ(p.last_child().attribute("Value").value(),
                         std::to_string(c.elements - 1).c_str());
        }
    }
}

TEST_F(TracerTest, BoolByReferenceAndWholeExecutionSeconds) {
    CTraceOwner t;
    Start(t, "bool");
    VARIANT_BOOL flag = VARIANT_TRUE;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL | VT_BYREF;
    v.pboolVal = &flag;
    {
        const TraceParam p[] = {TraceParam::Variant("pbVal", TraceDirection::In, &v)};
        CMethodTrace trace(&t, "IQuorlen731XXSystem", "WaitForOperationComplete", p);
        // Advancing the clock 75 seconds inside the trace scope gives an execution time of 75
        // whole seconds. The by-reference bool is read through its pointer as "true".
        g_now += 75;
    }
    pugi::xml_document d;
    pugi::xml_node m = FirstMethod(t, &d);
    EXPECT_STREQ(m.child("Parameter").attribute("Value").value(), "true");
    EXPECT_STREQ(m.attribute("ExecutionTime").value(), "75");
}

// Interval 0 writes after every call. Interval 1 waits until sixty seconds have passed: at +59
// nothing is written, and at +60 all five pending records (three plus two) appear.
TEST_F(TracerTest, SaveIntervalDecidesWhenTheFileIsWritten) {
    CTraceOwner every, minute;
    Start(every, "every", 0);
    Start(minute, "minute", 1);
    for (int i = 1; i <= 3; ++i) {
        TracedCall(every, i, i, "");
        TracedCall(minute, i, i, "");
        EXPECT_EQ(CountMethods(every.GetFilePath()), std::size_t(i));
        EXPECT_EQ(CountMethods(minute.GetFilePath()), 0u);
    }
    g_now += 59;
    TracedCall(minute, 0, 0, "");
    EXPECT_EQ(CountMethods(minute.GetFilePath()), 0u);
    g_now += 1;
    TracedCall(minute, 0, 0, "");
    EXPECT_EQ(CountMethods(minute.GetFilePath()), 5u);
}

// After the first call, the limit is set to the current file size. A save at exactly that size
// keeps recording. The second call's save passes the limit and switches to kFull, so the third
// call is not recorded and the file holds two records.
TEST_F(TracerTest, SizeLimitStopsRecording) {
    CTraceOwner t;
    Start(t, "full", 0);
    TracedCall(t, 1, 1, "");
    // A file exactly at the limit is not full; one more record passes it.
    t.SetSizeLimit(LONG(fs::file_size(t.GetFilePath())));
    ASSERT_EQ(t.Save(), S_OK);
    EXPECT_EQ(t.GetState(), CTracer::kRecording);
    TracedCall(t, 2, 2, "");
    EXPECT_EQ(t.GetState(), CTracer::kFull);
    TracedCall(t, 3, 3, "");
    t.SaveOnClose();
    EXPECT_EQ(CountMethods(t.GetFilePath()), 2u);
}

TEST_F(TracerTest, SizeLimitBoundsTheTraceBetweenIntervalSaves) {
    CTraceOwner t;
    Start(t, "bounded", 60);  // an hour between interval saves
    t.SetSizeLimit(4000);
    int calls = 0;
    while (t.GetState() == CTracer::kRecording && calls < 10000) TracedCall(t, ++calls, 0, "");
    // The limit was reached within the hour: the file was saved early and the
    // trace is full, instead of growing in memory until the next save.
    EXPECT_EQ(t.GetState(), CTracer::kFull);
    EXPECT_LT(calls, 100);
    EXPECT_GT(fs::file_size(t.GetFilePath()), 4000u);
}

// Default names come from the executable and the clock second, and g_now does not change here, so
// all three sessions resolve to one path. Their records append to the first session's single
// record.
TEST_F(TracerTest, SessionsInTheSameSecondShareOneFile) {
    std::string path;
    {
        CTraceOwner first;
        Start(first, "");
        TracedCall(first, 1, 1, "");
        first.SaveOnClose();
        path = first.GetFilePath();
    }
    CTraceOwner second, third;
    Start(second, "");
    Start(third, "");
    EXPECT_EQ(second.GetFilePath(), path);
    EXPECT_EQ(third.GetFilePath(), path);
    TracedCall(second, 2, 2, "");
    TracedCall(third, 3, 3, "");
    // Either session's save writes the records of both.
    ASSERT_EQ(third.Save(), S_OK);
    EXPECT_EQ(CountMethods(path), 3u);
    TracedCall(second, 4, 4, "");
    ASSERT_EQ(second.SaveOnClose(), S_OK);
    EXPECT_EQ(CountMethods(path), 4u);
}

TEST_F(TracerTest, StateTransitions) {
    CTraceOwner t;
    // The documented defaults of a new tracer.
    EXPECT_EQ(std::make_tuple(t.GetState(), t.GetEnabled(), t.GetSizeLimit(), t.GetTraceArrays(),
                              t.GetArrayLimit(), t.GetSaveInterval()),
              std::make_tuple(CTracer::kNotStarted, false, 1000000, false, 10, 1));
    t.SetClock(&FakeClock);
    EXPECT_EQ(t.StartSessionTracing(), S_FALSE);  // not enabled
    Start(t, "states");
    // Starting while already recording is refused with E_UNEXPECTED, just as starting while
    // disabled returns S_FALSE.
    EXPECT_EQ(t.StartSessionTracing(), E_UNEXPECTED);
    TracedCall(t, 1, 1, "");
    // Close, then a new Initialize with the same name appends to the file.
    ASSERT_EQ(t.SaveOnClose(), S_OK);
    EXPECT_EQ(t.GetState(), CTracer::kNotStarted);
    t.SetTraceName("states");
    ASSERT_EQ(t.StartSessionTracing(), S_OK);
    TracedCall(t, 2, 2, "");
    // Disabling in the middle of a call releases the document safely and
    // drops what was not saved.
    {
        CMethodTrace trace(&t, "IQuorlen731XXSystem", "put_TraceEnabled");
        t.SetEnabled(false);
    }
    EXPECT_FALSE(t.GetEnabled());
    EXPECT_EQ(t.GetState(), CTracer::kNotStarted);
    TracedCall(t, 3, 3, "");  // not recording: nothing happens
    // Only the first session's record reaches the file: call 2 is dropped when tracing is disabled
    // mid-call, and call 3 is never recorded.
    EXPECT_EQ(CountMethods((dir_ / "states.xml").string()), 1u);
}

// A file that is not XML, or whose root is not TraceRecords, makes the start fail. The tracer
// stays not started, and the traced call leaves the file's content unchanged.
TEST_F(TracerTest, ForeignFileIsNotOverwritten) {
    for (const char* content : {"not xml at all", "<Other/>"}) {
        std::ofstream("foreign.xml") << content;
        CTraceOwner t;
        t.SetTraceName("foreign.xml");
        t.SetEnabled(true);
        EXPECT_TRUE(FAILED(t.StartSessionTracing()));
        EXPECT_EQ(t.GetState(), CTracer::kNotStarted);
        TracedCall(t, 1, 1, "");
        std::stringstream s;
        s << std::ifstream("foreign.xml").rdbuf();
        EXPECT_EQ(s.str(), content);
    }
}

}  // namespace
}  // namespace qn
