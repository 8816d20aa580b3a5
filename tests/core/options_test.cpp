/*
 * Covers the option-string grammar and its effect on a driver session. ParseOptionPairs turns text
 * into ordered name/value pairs, SplitDriverSetup cuts off the DriverSetup tail, and
 * ParseBooleanWord and ParseDecimalPrefix convert single values. ProcessOptionString applies all
 * of these to a DriverSession's flags, model, trace settings and option maps. Errors come back as
 * HRESULTs, and their description is read from the thread's error record via com::TakeThreadError.
 */
#include <gtest/gtest.h>

#include "Quorlen731XXErrors.h"
#include "core/option_processing.h"
#include "platform/com/errorinfo.h"
#include "core/options.h"

namespace qn {
namespace {

// Renders each parsed pair as "[name|value]", so a whole parse compares as one string; no pairs
// give an empty string.
std::string Pairs(std::string_view text) {
    std::string out;
    for (const OptionPair& p : ParseOptionPairs(text)) out += "[" + p.name + "|" + p.value + "]";
    return out;
}

TEST(OptionGrammar, PairsAreFoundTrimmedAndDeduplicated) {
    struct Case {
        const char* text;
        const char* pairs;
    };
    // Blanks around names and values are trimmed, bare words are skipped, and pairs with an empty
    // name or value are dropped. A repeated name, matched case-sensitively, replaces the value in
    // its first position. A name of blanks alone is kept as an empty name, unlike one that is
    // empty before trimming.
    const Case cases[] = {
        {"Simulate=1,RangeCheck=false", "[Simulate|1][RangeCheck|false]"},
        {"  simulate =  TRUE  ", "[simulate|TRUE]"},
        {"", ""},
        {",,,", ""},
        {"word,Simulate=1", "[Simulate|1]"},                  // a bare word is skipped
        {"=1,Simulate=0", "[Simulate|0]"},                    // empty name: no pair
        {"Cache=,Simulate=0", "[Simulate|0]"},                // empty value: no pair
        {"a=b=c", "[a|b]"},                                   // value stops at "="
        {"Cache=1,cache=0", "[Cache|1][cache|0]"},            // names differ in case
        {"Cache=1,Simulate=1,Cache=0", "[Cache|0][Simulate|1]"},  // replaced in place
        {" = x", "[|x]"},                                     // blank name reaches processing
    };
    for (const Case& c : cases) EXPECT_EQ(Pairs(c.text), c.pairs) << c.text;
}

TEST(OptionGrammar, DriverSetupIsTheRestOfTheString) {
    // The ordinary part keeps its trailing blank untouched. The setup part is everything after
    // "DriverSetup=", including pairs such as Trace that follow it.
    auto s = SplitDriverSetup("Simulate=true, DriverSetup=Model=QDS4032A, Trace=false");
    EXPECT_TRUE(s.has_driver_setup);
    EXPECT_EQ(s.ordinary, "Simulate=true, ");
    EXPECT_EQ(s.driver_setup, "Model=QDS4032A, Trace=false");

    s = SplitDriverSetup("driversetup=Model=X");  // found by upper-casing
    EXPECT_TRUE(s.has_driver_setup);
    EXPECT_EQ(s.driver_setup, "Model=X");

    // The key is only recognised when "=" follows it directly.
    s = SplitDriverSetup("DriverSetup =Model=X");  // a blank before "=" hides it
    EXPECT_FALSE(s.has_driver_setup);
}

TEST(OptionGrammar, BooleanWordsAndDecimals) {
    for (const char* t : {"true", "TRUE", "vi_true", "1"}) EXPECT_EQ(ParseBooleanWord(t), true) << t;
    for (const char* f : {"false", "Vi_False", "0"}) EXPECT_EQ(ParseBooleanWord(f), false) << f;
    // Words outside the accepted set, including "01" and a word with a trailing blank, give a
    // result that tests false and is distinct from a parsed false.
    for (const char* b : {"yes", "", "01", "true "}) EXPECT_FALSE(ParseBooleanWord(b)) << b;

    // Leading blanks are skipped, an optional sign is read, and digits are read up to the first
    // non-digit. No digits gives 0, and out-of-range values clamp to the 32-bit LONG limits.
    for (auto [text, value] : {std::pair<const char*, long>{"  42abc", 42}, {"-7", -7}, {"+12", 12},
                               {"abc", 0}, {"99999999999999999999", 2147483647},
                               {"-99999999999999999999", -2147483648L}})
        EXPECT_EQ(ParseDecimalPrefix(text), value) << text;
}

class OptionProcessing : public ::testing::Test {
protected:
    DriverSession s;
    CErrorManagerBase err;
};

// A new session holds the documented flag defaults; each option name, in
// any letter case, sets its own flag and no other.
TEST_F(OptionProcessing, EachFlagStartsAtItsDefaultAndHasItsOwnName) {
    struct Flag {
        const char* option;
        bool SessionFlags::*flag;
        bool documented_default;
    };
    const Flag flags[] = {
        {"Cache", &SessionFlags::cache, true},
        {"interchangecheck", &SessionFlags::interchange_check, false},
        {"QUERYINSTRSTATUS", &SessionFlags::query_instrument_status, false},
        {"RangeCheck", &SessionFlags::range_check, true},
        {"recordCoercions", &SessionFlags::record_coercions, false},
        {"Simulate", &SessionFlags::simulate, false},
    };
    // For each flag, a fresh session must hold every documented default. Writing just that flag's
    // opposite value, under its own spelling, must change that flag alone.
    for (const Flag& changed : flags) {
        SCOPED_TRACE(changed.option);
        DriverSession fresh;
        for (const Flag& f : flags) EXPECT_EQ(fresh.flags.*f.flag, f.documented_default) << f.option;
        const std::string text =
            std::string(changed.option) + (changed.documented_default ? "=0" : "=1");
        ASSERT_EQ(ProcessOptionString(fresh, err, text), S_OK);
        for (const Flag& f : flags)
            EXPECT_EQ(fresh.flags.*f.flag, f.documented_default != (&f == &changed)) << f.option;
    }
    const TraceSettings t = DriverSession{}.trace;
    EXPECT_EQ(std::tie(t.enabled, t.size_max, t.arrays, t.array_size_max, t.save_interval),
              std::make_tuple(false, 1000000, false, 10, 1));
}

TEST_F(OptionProcessing, FlagsModelAndTraceSettings) {
    // Foo goes to init_options, while everything after DriverSetup, including the trace settings
    // and Extra, is handled as driver-setup options.
    ASSERT_EQ(ProcessOptionString(
                  s, err,
                  "Simulate=1,RangeCheck=false,Foo=1,DriverSetup=Model=QDS4032A, Trace=true, "
                  "TraceName=run, TraceSizeMax=5000, TraceArray=1, TraceArraySizeMax=3, "
                  "TraceSaveInterval=0, TraceTransform=t, Extra=x"),
              S_OK);
    EXPECT_EQ(std::make_tuple(s.flags.simulate, s.flags.range_check, s.model),
              std::make_tuple(true, false, "QDS4032A"));
    const TraceSettings& t = s.trace;
    EXPECT_EQ(std::tie(t.enabled, t.name, t.size_max, t.arrays, t.array_size_max, t.save_interval,
                       t.transform),
              std::make_tuple(true, "run", 5000, true, 3, 0, "t"));
    // Pairs after DriverSetup belong to it.
    DriverSession fresh;
    // Simulate after DriverSetup is only stored as a driver-setup option under its lowercased
    // name, so the session flag keeps its default.
    ASSERT_EQ(ProcessOptionString(fresh, err, "DriverSetup=Model=QDS4032A, Simulate=true"), S_OK);
    EXPECT_FALSE(fresh.flags.simulate);
    EXPECT_EQ(fresh.driver_setup_options.at("simulate"), "true");
    EXPECT_EQ(s.init_options.at("foo"), "1");
    EXPECT_EQ(s.driver_setup_options.at("extra"), "x");
    EXPECT_EQ(s.driver_setup, "Model=QDS4032A, Trace=true, TraceName=run, TraceSizeMax=5000, "
                              "TraceArray=1, TraceArraySizeMax=3, TraceSaveInterval=0, "
                              "TraceTransform=t, Extra=x");
}

TEST_F(OptionProcessing, BadValuesFailWithTheirText) {
    // The description quotes the rejected value text.
    EXPECT_EQ(ProcessOptionString(s, err, "Simulate=yes"), E_IVI_BAD_OPTION_VALUE);
    com::ErrorRecord rec;
    ASSERT_TRUE(com::TakeThreadError(&rec));
    EXPECT_EQ(rec.description, "Quorlen731XX: The yes value in the option string is unknown.");
    // Pairs are processed in the order they first appear: a bad value stops
    // everything after it.
    DriverSession fresh;
    // Cache=0 is applied before the bad value stops processing, so RangeCheck never runs and keeps
    // its default of true.
    EXPECT_EQ(ProcessOptionString(fresh, err, "Cache=0,Simulate=bad,RangeCheck=0"),
              E_IVI_BAD_OPTION_VALUE);
    EXPECT_FALSE(fresh.flags.cache);
    EXPECT_TRUE(fresh.flags.range_check);

    EXPECT_EQ(ProcessOptionString(s, err, "DriverSetup=Trace=maybe"), E_IVI_BAD_OPTION_VALUE);
    // TraceArray takes a boolean word, and "2" is not one.
    EXPECT_EQ(ProcessOptionString(s, err, "DriverSetup=TraceArray=2"), E_IVI_BAD_OPTION_VALUE);

    // A blank-only name reaches processing and fails as an invalid value of ProcessInitOption's
    // strNameIn parameter.
    EXPECT_EQ(ProcessOptionString(s, err, " =1"), E_IVI_INVALID_VALUE);
    ASSERT_TRUE(com::TakeThreadError(&rec));
    EXPECT_EQ(rec.description,
              "Quorlen731XX: Invalid value (0) for method ProcessInitOption, parameter strNameIn.");
}

}  // namespace
}  // namespace qn
