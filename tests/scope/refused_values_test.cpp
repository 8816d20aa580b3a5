// Values outside their set and texts that would break a command are refused
// by the method frame before anything is stored or sent: with an instrument
// nothing reaches the wire, in simulation a read returns what it returned
// before.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/scope/scope_fixture.h"

namespace qn::test {
namespace {

using Call = std::function<HRESULT(Quorlen731XX&)>;
// Reads the member's value back as text (simulation only); null for methods.
using Read = std::function<std::string(Quorlen731XX&)>;

template <class Itf, class T>
Read ReadOf(HRESULT (Itf::*get)(T*)) {
    return [get](Quorlen731XX& d) {
        const auto v = Got(static_cast<Itf*>(&d), get);
        if constexpr (std::is_same_v<T, BSTR>)
            return v;
        else
            return std::to_string(static_cast<long>(v));
    };
}

struct Case {
    const char* what;
    const char* entry;  // named in the error text
    Call call;
    Read read;
};

// A write of `value`, outside the set of the member's enumeration, and the
// member's read.
template <class Itf, class T>
Case Outside(const char* what, const char* entry, HRESULT (Itf::*put)(T), LONG value,
             HRESULT (Itf::*get)(T*)) {
    return {what, entry,
            [put, value](Quorlen731XX& d) {
                return (static_cast<Itf*>(&d)->*put)(static_cast<T>(value));
            },
            ReadOf(get)};
}

using Tv = IQuorlen731XXTriggerTv;
using Acquisition = IQuorlen731XXAcquisition;
using Measurement = IQuorlen731XXConfigurableMeasurement;
const Case kCases[] = {
    Outside("enumeration above its set", "put_SignalFormat", &Tv::put_SignalFormat, 10,
            &Tv::get_SignalFormat),
    Outside("enumeration below its set", "put_Interpolation", &Acquisition::put_Interpolation, 0,
            &Acquisition::get_Interpolation),
    Outside("class value only the driver enumeration has", "put_Slope",
            &IIviScopeTriggerEdge::put_Slope, Quorlen731XXTriggerSlopeEither,
            &IIviScopeTriggerEdge::get_Slope),
    // Two members sharing one check, each refused on another side of the set.
    Outside("slope below its set", "put_TimeAtEdgeSlope", &Measurement::put_TimeAtEdgeSlope, -1,
            &Measurement::get_TimeAtEdgeSlope),
    Outside("slope above its set", "put_TimeAtValueSlope", &Measurement::put_TimeAtValueSlope, 2,
            &Measurement::get_TimeAtValueSlope),
    {"enumeration parameter of a method", "Configure",
     [](Quorlen731XX& d) {
         com::Bstr source("UserChannel1");
         return static_cast<IQuorlen731XXTriggerTv*>(&d)->Configure(
             source.get(), static_cast<Quorlen731XXTVSignalFormatEnum>(-1),
             Quorlen731XXTVEventField1, Quorlen731XXTVTriggerPositive);
     },
     ReadOf(&IQuorlen731XXTrigger::get_Type)},
    {"line feed in a property text", "put_Source",
     [](Quorlen731XX& d) {
         com::Bstr source("UserChannel1\n*RST");
         return static_cast<IQuorlen731XXTrigger*>(&d)->put_Source(source.get());
     },
     ReadOf(&IQuorlen731XXTrigger::get_Source)},
    {"NUL in a property text", "put_Date",
     [](Quorlen731XX& d) {
         com::Bstr date(std::u16string_view(u"+2020,+1\0*RST", 13));
         return static_cast<IQuorlen731XXSystem*>(&d)->put_Date(date.get());
     },
     ReadOf(&IQuorlen731XXSystem::get_Date)},
    {"line feed in a command parameter", "SaveState",
     [](Quorlen731XX& d) {
         com::Bstr id("1\n*RST");
         return static_cast<IQuorlen731XXSystem*>(&d)->SaveState(id.get());
     },
     nullptr},
    {"line feed in a channel's text", "put_Label",
     [](Quorlen731XX& d) {
         com::Bstr label("A\nB");
         return UserChannel(d, 1)->put_Label(label.get());
     },
     [](Quorlen731XX& d) {
         com::Bstr s;
         EXPECT_EQ(UserChannel(d, 1)->get_Label(s.Out()), S_OK);
         return s.utf8();
     }},
};

using RefusedValues = ScriptedScopeTest;

TEST_F(RefusedValues, NothingIsSentToTheInstrument) {
    Open("73141D");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::size_t written = io_->Written().size();
        EXPECT_EQ(c.call(*driver_.get()), E_IVI_INVALID_VALUE);
        EXPECT_NE(ErrorText().find(c.entry), std::string::npos);
        EXPECT_EQ(io_->Written().size(), written);
    }
}

TEST_F(RefusedValues, NothingIsStoredInSimulation) {
    driver_ = SimulatedDriver("QMS4104B");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string before = c.read ? c.read(*driver_.get()) : "";
        EXPECT_EQ(c.call(*driver_.get()), E_IVI_INVALID_VALUE);
        EXPECT_NE(ErrorText().find(c.entry), std::string::npos);
        if (c.read) {
            EXPECT_EQ(c.read(*driver_.get()), before);
        }
    }
}

}  // namespace
}  // namespace qn::test
