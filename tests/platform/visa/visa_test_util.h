// Helpers shared by the session and formatted-I/O tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/com/errorinfo.h"
#include "platform/visa/visa.h"

namespace qn::visa::test {

// Opens a session on resource through a resource manager.
inline HRESULT OpenSession(const std::string& resource, ComPtr<IVisaSession>* out,
                           LONG mode = kNoLock, LONG open_timeout = 2000) {
    ComPtr<IResourceManager> rm;
    EXPECT_EQ(CreateResourceManager(rm.Out()), S_OK);
    return rm->Open(qn::com::Bstr(resource).get(), mode, open_timeout, nullptr, out->Out());
}

// Opens a session on resource, with the line-feed termination character
// enabled as the driver configures socket sessions.
inline ComPtr<IMessage> OpenMessage(const std::string& resource, LONG timeout_ms = 2000) {
    ComPtr<IVisaSession> session;
    EXPECT_EQ(OpenSession(resource, &session), S_OK) << resource;
    ComPtr<IMessage> msg;
    if (session) session.As(msg);
    if (msg) {
        msg->put_TerminationCharacterEnabled(VARIANT_TRUE);
        msg->put_Timeout(timeout_ms);
    }
    return msg;
}

inline HRESULT Write(IMessage* msg, const std::string& text) {
    LONG written = 0;
    return msg->WriteString(qn::com::Bstr(text).get(), &written);
}

inline HRESULT ReadText(IMessage* msg, std::string* out, LONG count = 1024) {
    qn::com::Bstr reply;
    HRESULT hr = msg->ReadString(count, reply.Out());
    *out = reply.utf8();
    return hr;
}

inline std::string ThreadErrorText() {
    qn::com::ErrorRecord rec;
    return qn::com::TakeThreadError(&rec) ? rec.description : std::string();
}

// A whole reply, expected to be read.
inline std::string ReadReply(IMessage* msg) {
    std::string reply;
    EXPECT_EQ(ReadText(msg, &reply), S_OK) << ThreadErrorText();
    return reply;
}

// The reply to text plus a line feed; both steps expected to succeed.
inline std::string Query(IMessage* msg, const std::string& text) {
    std::string reply;
    EXPECT_EQ(Write(msg, text + "\n"), S_OK) << ThreadErrorText();
    EXPECT_EQ(ReadText(msg, &reply), S_OK) << ThreadErrorText();
    return reply;
}

inline std::string Vxi11Resource(std::uint16_t port) {
    return "TCPIP0::127.0.0.1:" + std::to_string(port) + "::inst0::INSTR";
}
inline std::string HislipResource(std::uint16_t port) {
    return "TCPIP0::127.0.0.1::hislip0," + std::to_string(port) + "::INSTR";
}

// A session on the emulator whose messages END ends: a message without a
// line feed is taken whole, a reply read in pieces (the count ends the first
// read, END the last), message available (status bit 4) only while a reply
// waits (not before, nor once read, nor after a clear), and the termination
// character ending a read when enabled, the next write dropping the rest.
inline void ExpectQueriesStatusByteAndClear(IMessage* msg) {
    std::string reply, head, rest;
    ASSERT_EQ(Write(msg, "*IDN?"), S_OK) << ThreadErrorText();
    ASSERT_EQ(ReadText(msg, &reply), S_OK) << ThreadErrorText();
    EXPECT_EQ(reply.rfind("QUORLEN TECHNOLOGIES,QDS2014A,", 0), 0u) << reply;
    ASSERT_EQ(Write(msg, "*IDN?\n"), S_OK);
    ASSERT_EQ(ReadText(msg, &head, 5), S_OK);
    ASSERT_EQ(ReadText(msg, &rest), S_OK);
    EXPECT_EQ(head + rest, reply);
    const auto mav = [&] {
        SHORT stb = 0;
        EXPECT_EQ(msg->ReadSTB(&stb), S_OK) << ThreadErrorText();
        return stb & 0x10;
    };
    EXPECT_EQ(mav(), 0);
    ASSERT_EQ(Write(msg, "*TST?\n"), S_OK);
    EXPECT_EQ(mav(), 0x10);
    ASSERT_EQ(msg->Clear(), S_OK) << ThreadErrorText();
    EXPECT_EQ(mav(), 0);
    EXPECT_EQ(Query(msg, "*TST?"), "0\n");
    EXPECT_EQ(mav(), 0);
    msg->put_TerminationCharacterEnabled(VARIANT_TRUE);
    msg->put_TerminationCharacter(',');
    ASSERT_EQ(Write(msg, "*IDN?\n"), S_OK);
    ASSERT_EQ(ReadText(msg, &head), S_OK);
    EXPECT_EQ(head, "QUORLEN TECHNOLOGIES,");
    EXPECT_EQ(Query(msg, "*OPC?"), "1\n");
}

}  // namespace qn::visa::test
