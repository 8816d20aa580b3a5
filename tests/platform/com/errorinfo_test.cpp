// Per-thread error information.
#include "platform/com/errorinfo.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>

namespace {

// A fixed GUID used as the error source in every test below.
constexpr GUID kSource = MakeGuid("12345678-9abc-def0-1234-56789abcdef0");

TEST(ErrorInfo, SetAndTakeRoundTripsAndTakingClearsTheSlot) {
    ASSERT_EQ(qn::com::SetThreadError(kSource, "Src", "Grüße: failed", "help.txt", 42), S_OK);
    qn::com::ErrorRecord rec;
    ASSERT_TRUE(qn::com::TakeThreadError(&rec));
    EXPECT_EQ(rec.guid, kSource);
    EXPECT_EQ(std::tie(rec.source, rec.description, rec.help_file, rec.help_context),
              std::make_tuple("Src", "Grüße: failed", "help.txt", 42u));
    // Taking the record emptied the slot, so a second take finds nothing.
    EXPECT_FALSE(qn::com::TakeThreadError(&rec));

    // info starts as a non-null dummy, so the test can see GetErrorInfo write null when the slot
    // is empty.
    IErrorInfo* info = reinterpret_cast<IErrorInfo*>(1);
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);
    // The reserved first argument must be 0.
    EXPECT_EQ(GetErrorInfo(1, &info), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}

TEST(ErrorInfo, SlotIsPerThread) {
    ASSERT_EQ(qn::com::SetThreadError(kSource, "main", "on the main thread"), S_OK);
    bool other_saw_error = true;
    std::thread other([&] {
        // The new thread starts with an empty slot, and the error it leaves there never reaches
        // the main thread's slot.
        other_saw_error = qn::com::TakeThreadError(nullptr);
        qn::com::SetThreadError(kSource, "other", "set and left on the other thread");
    });
    other.join();
    EXPECT_FALSE(other_saw_error);
    qn::com::ErrorRecord rec;
    ASSERT_TRUE(qn::com::TakeThreadError(&rec));
    EXPECT_EQ(rec.source, "main");
}

TEST(ErrorInfo, SetNullClearsAndObjectsAreCountedReferences) {
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.Out()), S_OK);
    create->SetDescription(u"direct");
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(create.As(info), S_OK);
    ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);
    EXPECT_EQ(SetErrorInfo(7, info.get()), E_INVALIDARG);
    // Setting null clears the slot, as the failed take after it shows.
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
    EXPECT_FALSE(qn::com::TakeThreadError(nullptr));

    ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);
    ComPtr<IErrorInfo> taken;
    ASSERT_EQ(GetErrorInfo(0, taken.Out()), S_OK);
    // GetErrorInfo hands back the same object that was set, not a copy.
    EXPECT_EQ(taken.get(), info.get());
    qn::com::Bstr text;
    ASSERT_EQ(taken->GetDescription(text.Out()), S_OK);
    EXPECT_EQ(text.utf8(), "direct");
    // A null output pointer is rejected.
    EXPECT_EQ(taken->GetSource(nullptr), E_INVALIDARG);
    EXPECT_EQ(CreateErrorInfo(nullptr), E_INVALIDARG);
}

}  // namespace
