// Serial sessions on a pseudo-terminal that the test drives from its other
// side: line settings reach the terminal or are refused without a change,
// and opens that fail name their cause.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "platform/visa/serial.h"
#include "platform/visa/serial_line.h"
#include "tests/platform/visa/instrument_ends.h"

namespace qn::visa::test {
namespace {

// Returns the ISerial side of an open message session, or an empty pointer when msg is null. A
// failed QueryInterface is recorded as a test failure without ending the test, so callers check
// the result with ASSERT_TRUE.
ComPtr<ISerial> SerialOf(IMessage* msg) {
    ComPtr<ISerial> serial;
    if (msg) {
        EXPECT_EQ(msg->QueryInterface(iid_of<ISerial>, serial.OutVoid()), S_OK);
    }
    return serial;
}

// Each malformed or unusable resource must fail with resource-not-found, and the thread's error
// text must hold the matching cause: a port numbered 0, a device node that does not exist, and
// /dev/null, which is refused as not a serial port.
TEST(SerialSessionTest, OpenFailuresNameTheCause) {
    struct Case {
        const char* resource;
        const char* cause;
    } const cases[] = {
        {"ASRL0::INSTR", "numbered from 1"},
        {"ASRL/dev/qn-no-such-tty::INSTR", "cannot open /dev/qn-no-such-tty"},
        {"ASRL/dev/null::INSTR", "not a serial port"},
    };
    for (const Case& c : cases) {
        ComPtr<IVisaSession> session;
        // The 500 ms open timeout keeps each failing open short.
        EXPECT_EQ(OpenSession(c.resource, &session, kNoLock, 500), E_VISA_RESOURCE_NOT_FOUND)
            << c.resource;
        EXPECT_NE(ThreadErrorText().find(c.cause), std::string::npos) << c.resource;
    }
}

// Feeds each SerialSettings to SerialTermios. An accepted case must produce exactly the listed
// flag bits. A refused case must return its status and an error text, and leave the termios
// untouched.
TEST(SerialLineTest, SettingsBecomeTermiosOrAreRefused) {
    struct Case {
        SerialSettings s;
        HRESULT hr;
        tcflag_t cflag;  // c_cflag & kMask when accepted
        tcflag_t iflag;  // c_iflag & (IXON | IXOFF) when accepted
    } const cases[] = {
        {{9600, 8, kParityNone, kStopOne, kFlowNone}, S_OK, CS8, 0},
        {{9600, 7, kParityEven, kStopOne, kFlowNone}, S_OK, CS7 | PARENB, 0},
        {{9600, 5, kParityOdd, kStopTwo, kFlowNone}, S_OK, CS5 | PARENB | PARODD | CSTOPB, 0},
        {{9600, 8, kParityMark, kStopOne, kFlowRtsCts}, S_OK,
         CS8 | PARENB | PARODD | CMSPAR | CRTSCTS, 0},
        {{9600, 6, kParitySpace, kStopOne, kFlowXonXoff}, S_OK, CS6 | PARENB | CMSPAR,
         IXON | IXOFF},
        {{9600, 4, kParityNone, kStopOne, kFlowNone}, E_VISA_ATTRIBUTE_STATE, 0, 0},
        {{9600, 9, kParityNone, kStopOne, kFlowNone}, E_VISA_ATTRIBUTE_STATE, 0, 0},
        {{9600, 8, 5, kStopOne, kFlowNone}, E_VISA_ATTRIBUTE_STATE, 0, 0},
        {{9600, 8, -1, kStopOne, kFlowNone}, E_VISA_ATTRIBUTE_STATE, 0, 0},
        {{9600, 8, kParityNone, 15, kFlowNone}, E_VISA_NOT_SUPPORTED, 0, 0},
        {{9600, 8, kParityNone, 1, kFlowNone}, E_VISA_ATTRIBUTE_STATE, 0, 0},
        {{9600, 8, kParityNone, kStopOne, 4}, E_VISA_NOT_SUPPORTED, 0, 0},
        {{9600, 8, kParityNone, kStopOne, 3}, E_VISA_ATTRIBUTE_STATE, 0, 0},
        {{115201, 8, kParityNone, kStopOne, kFlowNone}, E_VISA_ATTRIBUTE_STATE, 0, 0},
        {{0, 8, kParityNone, kStopOne, kFlowNone}, E_VISA_ATTRIBUTE_STATE, 0, 0},
    };
    constexpr tcflag_t kMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    for (const Case& c : cases) {
        termios t{};
        t.c_cflag = kMask;  // every bit the settings decide starts set
        // Both software flow bits start set, so an accepted case without XON/XOFF must clear them.
        t.c_iflag = IXON | IXOFF;
        std::string error;
        SCOPED_TRACE(testing::Message()
                     << c.s.baud_rate << " " << c.s.data_bits << " " << c.s.parity << " "
                     << c.s.stop_bits << " " << c.s.flow_control);
        // ASSERT ends the whole test on the first wrong status, so later cases are not checked
        // against a result that is already wrong.
        ASSERT_EQ(SerialTermios(c.s, &t, &error), c.hr);
        if (FAILED(c.hr)) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(t.c_cflag, kMask);  // untouched
            continue;
        }
        // Every masked bit starts set, so any bit the settings do not ask for must be cleared. For
        // example, 7 data bits with even parity must leave exactly CS7 | PARENB, with CSTOPB,
        // PARODD, CMSPAR and CRTSCTS all cleared.
        EXPECT_EQ(t.c_cflag & kMask, c.cflag);
        // Accepted settings also turn on CLOCAL and CREAD, which started clear.
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.iflag);
        // Echo and canonical line processing must be off.
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
    }
}

TEST(SerialSessionTest, SettingsReachTheLineAndRefusalsChangeNothing) {
    PtyEnd pty;
    auto msg = pty.Open(2000);
    auto serial = SerialOf(msg.get());
    ASSERT_TRUE(serial);
    termios initial = pty.Settings();
    // The line starts at 9600 baud, so the change checked below is visible.
    EXPECT_EQ(::cfgetospeed(&initial), speed_t(B9600));
    ASSERT_EQ(serial->put_BaudRate(115200), S_OK);
    ASSERT_EQ(serial->put_StopBits(kStopTwo), S_OK);
    // Runs twice. The second pass re-reads the line and the session after the refused puts at the
    // end of the first pass, which shows those puts changed neither.
    for (int refused = 0; refused < 2; ++refused) {
        termios t = pty.Settings();
        EXPECT_EQ(::cfgetospeed(&t), speed_t(B115200));
        EXPECT_EQ(t.c_cflag & CSTOPB, tcflag_t(CSTOPB));
        LONG baud = 0;
        SHORT stop = 0;
        ASSERT_EQ(serial->get_BaudRate(&baud), S_OK);
        ASSERT_EQ(serial->get_StopBits(&stop), S_OK);
        EXPECT_EQ(std::make_pair(baud, stop), std::make_pair(LONG{115200}, SHORT{kStopTwo}));
        // Refused values leave the line and the session as they were.
        EXPECT_EQ(serial->put_BaudRate(115201), E_VISA_ATTRIBUTE_STATE);
        // The refused value itself appears in the error text.
        EXPECT_NE(ThreadErrorText().find("115201"), std::string::npos);
        // Fifteen stop bits is not-supported rather than attribute-state, as in the SerialTermios
        // table above.
        EXPECT_EQ(serial->put_StopBits(15), E_VISA_NOT_SUPPORTED);
    }
}

}  // namespace
}  // namespace qn::visa::test
