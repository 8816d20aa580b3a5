/*
 * Table-driven tests for two IEEE 488 reply parsers: the block-data header (`#` with a digit count
 * and a length, or `#0` for indefinite length) and the instrument number forms (decimal, exponent,
 * `#H`/`#Q`/`#B` radix, infinity and NaN). Each table row gives the input, the limit or end flag,
 * the expected status and the expected fields. The fields are compared only when the status is
 * kOk. Text that could still grow must give kNeedMore in the middle of a reply and kNoNumber at
 * its end.
 */
#include "platform/visa/ieee488.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qn::visa {
namespace {

// In rows whose result is not kOk, indefinite, length and header_size are left zero and never
// compared.
struct HeaderCase {
    std::string_view bytes;
    // This is the largest declared length accepted: with max 1000, "#41000" passes and "#41001"
    // gives kTooLarge.
    std::uint64_t max;
    BlockParse result;
    bool indefinite;
    std::uint64_t length;
    // header_size counts the '#', the count digit and the length digits, so "#210" gives 1+1+2 =
    // 4, "#9000000010" gives 11, and "#0" gives 2.
    std::size_t header_size;
};

// 1u << 30 is 1073741824, far above every length declared in the rows that use it.
constexpr std::uint64_t kBig = 1u << 30;

// "#312" declares three length digits but has two, so more bytes may come; in "#5123\n" a newline
// arrives where a length digit belongs, so the header is malformed rather than incomplete.
constexpr HeaderCase kHeaders[] = {
    {"#15abcde", kBig, BlockParse::kOk, false, 5, 3},
    {"#210\n\n\n", kBig, BlockParse::kOk, false, 10, 4},
    {"#9000000010", kBig, BlockParse::kOk, false, 10, 11},
    {"#10", kBig, BlockParse::kOk, false, 0, 3},
    {"#0abc\n", kBig, BlockParse::kOk, true, 0, 2},
    {"#41000", 1000, BlockParse::kOk, false, 1000, 6},  // exactly the bound
    {"#41001", 1000, BlockParse::kTooLarge, false, 0, 0},
    {"#9999999999", 1000, BlockParse::kTooLarge, false, 0, 0},
    {"", kBig, BlockParse::kNeedMore, false, 0, 0},
    {"#", kBig, BlockParse::kNeedMore, false, 0, 0},
    {"#3", kBig, BlockParse::kNeedMore, false, 0, 0},
    {"#312", kBig, BlockParse::kNeedMore, false, 0, 0},
    {"#A12", kBig, BlockParse::kMalformed, false, 0, 0},
    {"#-5", kBig, BlockParse::kMalformed, false, 0, 0},
    {"#3 12", kBig, BlockParse::kMalformed, false, 0, 0},
    {"#31x2", kBig, BlockParse::kMalformed, false, 0, 0},
    {"#5123\n", kBig, BlockParse::kMalformed, false, 0, 0},  // truncated by the terminator
    {"12345", kBig, BlockParse::kNotBlock, false, 0, 0},
    {" #15abcde", kBig, BlockParse::kNotBlock, false, 0, 0},
};

TEST(BlockHeaderTest, EveryFormTruncatedAndLying) {
    for (const HeaderCase& c : kHeaders) {
        BlockHeader h;
        // Streaming c.bytes names the failing row.
        EXPECT_EQ(ParseBlockHeader(c.bytes, c.max, &h), c.result) << c.bytes;
        if (c.result != BlockParse::kOk) continue;
        EXPECT_EQ(h.indefinite, c.indefinite) << c.bytes;
        EXPECT_EQ(h.length, c.length) << c.bytes;
        EXPECT_EQ(h.header_size, c.header_size) << c.bytes;
    }
}

// at_end tells the parser that no more text will arrive; consumed is how many characters the
// number took.
struct NumberCase {
    std::string_view text;
    bool at_end;
    NumberParse result;
    double value;
    std::size_t consumed;
};

const double kInf = INFINITY;

// "1E" and "1E+x" take only the "1", since an exponent needs digits. Sixteen hex F digits are the
// largest unsigned 64-bit value; a seventeenth digit gives kNoNumber. "1e999" and "1e-999" become
// infinity and 0.
const NumberCase kNumbers[] = {
    {"42", true, NumberParse::kOk, 42, 2},
    {"+42\n", false, NumberParse::kOk, 42, 3},
    {"-2.5,", false, NumberParse::kOk, -2.5, 4},
    {"1.5E+03;", false, NumberParse::kOk, 1500, 7},
    {"1.5e-3 ", false, NumberParse::kOk, 0.0015, 6},
    {"9.91E37\n", false, NumberParse::kOk, 9.91e37, 7},
    {".5", true, NumberParse::kOk, 0.5, 2},
    {"5.", true, NumberParse::kOk, 5, 2},
    {"1E", true, NumberParse::kOk, 1, 1},  // the E belongs to what follows
    {"1E+x", false, NumberParse::kOk, 1, 1},
    {"2.7V", false, NumberParse::kOk, 2.7, 3},
    {"#H1F,", false, NumberParse::kOk, 31, 4},
    {"#hff", true, NumberParse::kOk, 255, 4},
    {"#Q17\n", false, NumberParse::kOk, 15, 4},
    {"#B101\n", false, NumberParse::kOk, 5, 5},
    {"#HFFFFFFFFFFFFFFFF", true, NumberParse::kOk, 18446744073709551615.0, 18},
    {"#H10000000000000000", true, NumberParse::kNoNumber, 0, 0},
    {"INF\n", false, NumberParse::kOk, kInf, 3},
    {"-inf", true, NumberParse::kOk, -kInf, 4},
    {"+Infinity,", false, NumberParse::kOk, kInf, 9},
    {"1e999", true, NumberParse::kOk, kInf, 5},
    {"-1e999", true, NumberParse::kOk, -kInf, 6},
    {"1e-999", true, NumberParse::kOk, 0, 6},
};

TEST(NumberParseTest, InstrumentNumberForms) {
    for (const NumberCase& c : kNumbers) {
        // -123 and 999 are seeded so that a parser which leaves the outputs untouched fails the
        // comparisons.
        double v = -123;
        std::size_t used = 999;
        NumberParse r = ParseNumber(c.text, c.at_end, &v, &used);
        EXPECT_EQ(r, c.result) << "'" << c.text << "'";
        // The fields are checked only when both statuses are kOk; a status mismatch has already
        // been reported.
        if (r != NumberParse::kOk || c.result != NumberParse::kOk) continue;
        EXPECT_EQ(used, c.consumed) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    // Text that could still grow (the caller must wait for more), and text
    // that is no number, in the middle of a reply and at its end.
    const std::pair<bool, std::vector<std::string_view>> kNotYetOrNot[] = {
        {false, {"42", "1.5E", "1.5E+", "-", "", "#", "#H1", "IN", "INF"}},
        {true, {"", "-", ".", "+.e5", "ON", " 1", "#X12", "#H", "#HG", "IN"}},
    };
    // "42" mid-reply gives kNeedMore because more digits may follow; at the end, "IN" or "#H" can
    // no longer become a number.
    for (const auto& [at_end, texts] : kNotYetOrNot) {
        for (std::string_view text : texts) {
            double v = 0;
            std::size_t used = 0;
            EXPECT_EQ(ParseNumber(text, at_end, &v, &used),
                      at_end ? NumberParse::kNoNumber : NumberParse::kNeedMore)
                << "'" << text << "'";
        }
    }
}

TEST(NumberParseTest, NanAndLongMantissa) {
    double v = 0;
    std::size_t used = 0;
    ASSERT_EQ(ParseNumber("nan,", false, &v, &used), NumberParse::kOk);
    EXPECT_TRUE(std::isnan(v));
    std::string digits(400, '9');
    // 400 nines are consumed in full and overflow to infinity instead of being cut short.
    ASSERT_EQ(ParseNumber(digits, true, &v, &used), NumberParse::kOk);
    EXPECT_EQ(used, digits.size());
    EXPECT_TRUE(std::isinf(v));
}

}  // namespace
}  // namespace qn::visa
