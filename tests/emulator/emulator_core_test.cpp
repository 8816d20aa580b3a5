// IEEE 488.2 core, status model, message log and fault injection, over a real loopback socket.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "emulator/emulator.h"
#include "tests/emulator/scpi_client.h"

namespace qn::emu {
namespace {

using namespace test;

class EmulatorCore : public ::testing::Test {
  protected:
    Session s_{"QDS4032A"};
    Emulator& emu_ = s_.emu;
    ScpiClient& c() { return s_.client; }
};


TEST_F(EmulatorCore, IdentityHeadersInEveryCaseAndRelativePaths) {
    const std::string idn = c().Query("*IDN?");
    EXPECT_TRUE(idn.starts_with("QUORLEN TECHNOLOGIES,QDS4032A,QN")) << idn;
    EXPECT_EQ(std::count(idn.begin(), idn.end(), ','), 3);
    Play(c(), {{"*TST?", "0"},
               {":SYSTEM:ERROR?", kNoError},
               {"syst:err:next?", kNoError},
               {":SyStEm:ErR?;ERR?", R"(+0,"No error";+0,"No error")"},  // ERR relative to :SYST
               {"*ESE 36;*ESE?", "36"},
               {"*ese 0 ; *ESE?;:SYST:ERR?", R"(0;+0,"No error")"},
               // A command error discards the rest of the message.
               {"*ESE 8;BOGUS;*ESE 16"},
               {"*ESE?", "8"}});
}

TEST_F(EmulatorCore, EachErrorClassSetsItsEventBitAndQueuesItsNumber) {
    struct Case {
        const char* message;
        const char* esr;
        const char* error;
    };
    const Case cases[] = {
        {"BOGUS:HEADER", "32", kUndefined},
        {"SYST:ERR:BOGUS?", "32", kUndefined},
        {"*RST?", "32", kUndefined},
        {"*ESE", "32", kNoParameter},
        {"*ESE 1,2", "32", kNotAllowed},
        {"*ESE ON", "32", kDataType},
        {"*ESE 256", "16", R"(-222,"Data out of range")"},
        {"*RCL 7", "16", R"(-221,"Settings conflict")"},
    };
    for (const Case& tc : cases)
        Play(c(),
             {{tc.message}, {"*ESR?", tc.esr}, {"SYST:ERR?", tc.error}, {"SYST:ERR?", kNoError}});
    c().SendRaw("*IDN?\n*ESR?\n");   // one segment: the second arrives before the first is read
    EXPECT_EQ(c().ReadLine(), "4");  // query error
    EXPECT_EQ(c().Query("SYST:ERR?"), R"(-410,"Query INTERRUPTED")");
}

TEST_F(EmulatorCore, StatusByteSummarisesQueueEventsAndRequests) {
    EXPECT_EQ(c().Query("*IDN?;*STB?").substr(c().Query("*IDN?").size()), ";16");  // MAV
    Play(c(), {{"*STB?", "0"},
               {"*ESE 32;BOGUS"},
               {"*STB?", "36"},  // ESB + error queue
               {"*SRE 32"},
               {"*STB?", "100"},  // + RQS/MSS
               {"*CLS"},
               {"*STB?", "0"},
               {"*SRE?;*ESE?", "32;32"}});  // *CLS keeps the enables
    // The error queue keeps the oldest entries and ends with an overflow.
    for (int i = 0; i < 15; ++i) c().Send("BOGUS");
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c().Query("SYST:ERR?"), kUndefined);
    Play(c(), {{"SYST:ERR?", R"(-350,"Queue overflow")"},
               {"SYST:ERR?", kNoError},
               {"*ESR?", "40"}});  // command error + device-dependent error
}

TEST(EmulatorSetup, OperationCompleteAndPowerOnBits) {
    Emulator fresh("QDS2014A");
    ScpiClient client(fresh.Start());
    Play(client, {{"*ESR?", "128"},  // power-on, read and cleared
                  {"*ESR?", "0"},
                  {"*OPC;*ESR?", "1"},
                  {"*RST;*OPC?", "1"}});
}

// The log holds the exact text of each message, the newest up to its limit,
// and counts the others.
TEST_F(EmulatorCore, MessageLogHoldsExactTextAndIsBounded) {
    emu_.ClearReceivedMessages();
    c().SendRaw(":A #13x\ny;*IDN?\n");
    c().Query("*esr?");
    EXPECT_EQ(emu_.ReceivedMessages(), (std::vector<std::string>{":A #13x\ny;*IDN?", "*esr?"}));
    emu_.ClearReceivedMessages();
    emu_.SetLogLimit(3);
    const std::uint64_t before = emu_.DroppedLogEntries();
    for (const char* m : {"*ESE 1", "*ESE 2", "*ESE 3", "*ESE 4"}) c().Send(m);
    EXPECT_EQ(c().Query("*ESE?"), "4");
    EXPECT_EQ(emu_.ReceivedMessages(), (std::vector<std::string>{"*ESE 3", "*ESE 4", "*ESE?"}));
    EXPECT_EQ(emu_.DroppedLogEntries() - before, 2u);
}

// Suppressed replies are never sent later, a garbled one keeps one
// terminator, a delayed one still arrives, forced event bits appear in every
// read until cleared.
TEST_F(EmulatorCore, InjectedFaultsAffectOnlyTheirReplies) {
    emu_.SuppressReplies(2);
    Play(c(), {{"*ESE 1;*ESE?"}, {"*ESE 2;*ESE?"}, {"*ESE 3;*ESE?", "3"}});
    emu_.SuppressReplies(Emulator::kAllReplies);
    emu_.ClearReceivedMessages();
    c().Send("*IDN?");
    c().Send("*TST?");
    for (int i = 0; i < 10000 && emu_.ReceivedMessages().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(emu_.ReceivedMessages().size(), 2u);
    emu_.SuppressReplies(0);
    EXPECT_EQ(c().Query("*ESE?"), "3");

    emu_.GarbleReplies(1);
    const std::string garbled = c().Query("*IDN?");
    ASSERT_FALSE(garbled.empty());
    for (char ch : garbled) EXPECT_NE(static_cast<unsigned char>(ch) & 0x80, 0);
    EXPECT_EQ(c().Query("*TST?"), "0");
    emu_.SetReplyDelay(std::chrono::milliseconds(50));
    EXPECT_EQ(c().Query("*TST?"), "0");
    emu_.SetForcedEventStatusBits(0x04);
    Play(c(), {{"*ESR?", "4"}, {"*ESR?", "4"}});
    emu_.ClearFaults();
    EXPECT_EQ(c().Query("*ESR?"), "0");
}

TEST_F(EmulatorCore, DroppedConnectionThenNextClientIsServed) {
    emu_.DropConnectionOnNextQuery();
    c().Send("*ESE 5");  // commands do not trigger the drop
    c().Send("*IDN?");
    EXPECT_TRUE(c().PeerClosed());
    ScpiClient next(emu_.port());
    EXPECT_EQ(next.Query("*ESE?"), "5");  // state survives the connection
}

// Clients connected at the same time are all served, a burst of them too,
// and they share the one instrument.
TEST_F(EmulatorCore, ClientsAreServedAtTheSameTime) {
    std::vector<std::unique_ptr<ScpiClient>> burst;
    for (int i = 0; i < 40; ++i) burst.push_back(std::make_unique<ScpiClient>(emu_.port()));
    EXPECT_EQ(c().Query("*ESE 36;*ESE?"), "36");
    for (auto& other : burst) EXPECT_EQ(other->Query("*ESE?"), "36");
}

TEST(EmulatorSetup, IdleClientsAreClosed) {
    Emulator emu("QDS2014A");
    emu.SetIdleTimeout(std::chrono::milliseconds(100));
    const std::uint16_t port = emu.Start();
    ScpiClient idle(port);
    EXPECT_EQ(idle.Query("*TST?"), "0");
    EXPECT_TRUE(idle.PeerClosed());  // waits well past the idle time
    ScpiClient fresh(port);
    EXPECT_EQ(fresh.Query("*TST?"), "0");
}

TEST_F(EmulatorCore, StopReturnsWhileAClientIsConnectedAndIsIdempotent) {
    c().Send("*ESE 1");
    emu_.Stop();
    emu_.Stop();
    EXPECT_TRUE(c().PeerClosed());
}

TEST(EmulatorSetup, UnknownModelIsRefused) {
    EXPECT_THROW(Emulator("qds4032a"), std::invalid_argument);
    EXPECT_THROW(Emulator("QDS9999Z"), std::invalid_argument);
}

}  // namespace
}  // namespace qn::emu
