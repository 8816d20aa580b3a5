// The emulator's trigger subsystem over the socket: compound trigger messages as the driver
// sends them, refusals by range and by feature, and acquisitions that wait for their trigger.
#include <gtest/gtest.h>

#include "tests/emulator/scpi_client.h"

namespace qn::emu {
namespace {

using namespace test;

TEST(EmulatorTrigger, DriverMessagesSetTheirTypesState) {
    Session s("QMS4034A");
    Play(s.client,
         {{":TRIG:MODE EDGE;EDGE:SOUR LINE;SLOP NEG"},
          {":TRIG:MODE?;SOUR?;EDGE:SLOP?", "EDGE;LINE;NEG"},
          {":TRIG:SOUR DIG15;:TRIG:GLIT:SOUR DIG15"}, {":TRIG:GLIT:QUAL GRE;:TRIG:GLIT:POL NEG"},
          {":TRIG:GLIT:LESS 1e-12;:TRIG:GLIT:GRE 5e-7"},
          {":TRIG:GLIT:SOUR?;QUAL?;POL?;LESS?;GRE?", "DIG15;GRE;NEG;2E-09;5E-07"},
          {":TRIG:MODE DUR;:TRIG:DUR:QUAL OUTR;:TRIG:DUR:RANG 1e-06,3e-06"},
          {"TRIG:DUR:PATT 0,131072"}, {"TRIG:DUR:RANG?;PATT?;QUAL?", "1E-06,3E-06;0,131072;OUTR"},
          {":TRIG:TV:MODE LINEF2;:TRIG:TV:LINE 37;:TRIG:TV:STAN SEC"},
          {":TRIGger:TV:MODE?;LINE?;STAN?", "LINEF2;37;SEC"},
          {":TRIG:SEQ:PATT1 1,3;:TRIG:SEQ:PATT2 1,3"},
          {":TRIG:SEQ:FIND PATT1,ENT,NONE;TRIG PATT2,EXIT,NONE;RES NONE,NONE,NONE;:TRIG:MODE SEQ"},
          {":TRIG:SEQ:PATT2?;TRIG?;:TRIG:MODE?", "1,3;PATT2,EXIT,NONE;SEQ"},
          {":TRIG:PATT 2,3,DIG3,POS;:TRIG:MODE PATT"}, {":TRIG:PATT?;MODE?", "2,3,DIG3,POS;PATT"},
          {":TRIG:COUP DC;REJ HFR;NREJ ON"}, {":TRIG:COUP?;REJ?;NREJ?", "DC;HFR;1"},
          {"SYST:ERR?", kNoError}, {"*RST"},
          {":TRIG:MODE?;SOUR?;SWE?;LEV?", "EDGE;CHAN1;AUTO;0"}});
}

const Refusal kTriggerRefusals[] = {
    {"QDS3014L", ":TRIG:SOUR EXT", kConflict}, {"QDS4032A", ":TRIG:SOUR EXT", nullptr},
    {"QDS4032A", ":TRIG:SOUR CHAN3", kOutOfRange}, {"QDS4032A", ":TRIG:SOUR CHAN2", nullptr},
    {"QDS4032A", ":TRIG:SOUR DIG0", kOutOfRange}, {"QMS4034A", ":TRIG:SOUR DIG16", kOutOfRange},
    {"QDS4032A", ":TRIG:GLIT:SOUR LINE", kIllegal}, {"QDS4032A", ":TRIG:TV:SOUR EXT", kIllegal},
    {"QDS4032A", ":TRIG:SWE AUTL", kConflict}, {"QDS2014A", ":TRIG:SWE AUTL", nullptr},
    {"QDS2014A", ":TRIG:MODE SEQ", kConflict}, {"QDS2014A", ":TRIG:SEQ:PATT1 1,1", kUndefined},
    {"QDS4032A", ":TRIG:SEQ:PATT3 1,1", kSuffix},
    {"QDS4032A", ":TRIG:DUR:RANG 2e-6,1e-6", kConflict},
    {"QDS4032A", ":TRIG:DUR:RANG 1e-9,1e-6", kOutOfRange},
    {"QDS4032A", ":TRIG:TV:LINE 0", kOutOfRange}, {"QDS4032A", ":TRIG:TV:LINE 1126", kOutOfRange},
    {"QDS4032A", ":TRIG:PATT 1,2,CHAN1", kNoParameter},
    {"QDS4032A", ":TRIG:PATT 1,2,EXT,POS", kIllegal}, {"QDS4032A", ":TRIG:HOLD 1e-9", kOutOfRange},
    {"QDS4032A", ":TRIG:LEV 1e6", kOutOfRange},
};
INSTANTIATE_TEST_SUITE_P(Trigger, Refusals, ::testing::ValuesIn(kTriggerRefusals));

// *OPC? returns once the acquisition time has passed; without a trigger event
// the acquisition is still running then. A grounded source never crosses the
// level; the automatic sweep triggers anyway.
TEST(EmulatorTrigger, NormalSweepWaitsForALevelTheSignalReaches) {
    Session s("QDS2014A");
    Play(s.client, {{":TRIG:SWE NORM;:TRIG:LEV 5;:SING"}, {"*OPC?", "1"}, {":OPER:COND?", "8"},
                    {":TRIG:LEV 1"}, {"*OPC?", "1"}, {":OPER:COND?", "0"},
                    {":CHAN1:COUP GND;:TRIG:LEV 0;:SING"}, {"*OPC?", "1"}, {":OPER:COND?", "8"},
                    {":TRIG:SWE AUTO"}, {":OPER:COND?", "0"}});
}

}  // namespace
}  // namespace qn::emu
