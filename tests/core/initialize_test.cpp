/*
 * Drives Initialize on the driver through the DriverTest fixture, whose helpers open a session
 * (Init), read text properties and the last error text, and write a configuration store file at
 * store_. The tests cover simulated sessions and re-initializing after Close, and refused
 * initializations that must leave the session closed. They also check settings taken from a
 * store's driver session or, when no session matches, from its software module, along with flags
 * that are fixed at Initialize and simulated utility calls.
 */
#include "tests/core/driver_fixture.h"

namespace qn::test {
namespace {

TEST_F(DriverTest, SimulationDefaultsToTheDefaultModel) {
    ASSERT_EQ(Init("", "Simulate=true"), S_OK);
    EXPECT_TRUE(Initialized());
    EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentModel), "QDS4032A");
    EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentManufacturer), "Quorlen Technologies");
    EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentFirmwareRevision), "Sim1.3.20.0");
    // A second Initialize on an open session is refused and leaves that session open.
    EXPECT_EQ(Init("", "Simulate=true"), E_IVI_ALREADY_INITIALIZED);
    EXPECT_EQ(ErrorText(), "Quorlen731XX: The driver is already initialized.");
    EXPECT_TRUE(Initialized());
    EXPECT_EQ(driver_->Close(), S_OK);
    // Close is not repeatable: the second call reports that no connection exists.
    EXPECT_EQ(driver_->Close(), E_IVI_NOT_INITIALIZED);
    // A closed session may be initialized again.
    EXPECT_EQ(Init("", "Simulate=true,DriverSetup=Model=QMS3104A"), S_OK);
    EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentModel), "QMS3104A");
}

// Each refused Initialize says why and leaves the session closed.
TEST_F(DriverTest, RefusedInitializeLeavesTheSessionClosed) {
    // A null resource descriptor is refused, and the error text shows the null as the value 0.
    EXPECT_EQ(driver_->Initialize(nullptr, VARIANT_FALSE, VARIANT_FALSE, nullptr),
              E_IVI_INVALID_VALUE);
    EXPECT_EQ(ErrorText(),
              "Quorlen731XX: Invalid value (0) for method Initialize, parameter "
              "bstrResourceDescriptor.");
    struct Case {
        const char* resource;
        const char* options;
        // These are passed to Init as the ID-query and reset arguments.
        bool id_query, reset;
        HRESULT hr;
        const char* text;             // the start of the error text; %s: the store's path
        const char* store = nullptr;  // the configuration store's text, if there is one
    };
    // In this order: options of a refused Initialize stay for the next one.
    const Case cases[] = {
        // Port 1 on loopback: nothing listens, the connection is refused at once.
        {"TCPIP0::127.0.0.1::1::SOCKET", "", false, false, E_IVI_RESOURCE_UNKNOWN,
         "Quorlen731XX: Unknown resource."},
        {"", "Simulate=yes", false, false, E_IVI_BAD_OPTION_VALUE,
         "Quorlen731XX: The yes value in the option string is unknown."},
        {"", "Simulate=true,DriverSetup=Model=qds4032a", true, false, E_IVI_ID_QUERY_FAILED,
         "Quorlen731XX: Instrument ID query failed.\r\nUnrecognized model: qds4032a."},
        {"", "Simulate=true,InterchangeCheck=true", false, true, E_IVI_BAD_OPTION_VALUE,
         "Quorlen731XX: The true value in the option string is unknown.\r\nInterchange check is "
         "not supported by the driver."},
        {"", "Simulate=true", false, false, E_IVI_CANNOT_RECOVER,
         "Quorlen731XX: Failure cannot recover.\r\nSoftware module could not be loaded from the "
         "IVI Configuration Store.",
         "<IviConfigurationStore/>"},
        {"", "Simulate=true", false, false, E_IVI_INVALID_FILE_FORMAT,
         "Quorlen731XX: Invalid file format.\r\n%s: line 1",
         "<IviConfigurationStore><DriverSession name='x'></IviConfigurationStore>"},
    };
    for (const Case& c : cases) {
        // A written store stays on disk for later cases, so both of the last two cases read a
        // store.
        if (c.store) WriteStore(c.store);
        EXPECT_EQ(Init(c.resource, c.options, c.id_query, c.reset), c.hr) << c.options;
        std::string want = c.text;
        if (const auto at = want.find("%s"); at != std::string::npos) want.replace(at, 2, store_);
        EXPECT_EQ(ErrorText().substr(0, want.size()), want);
        EXPECT_FALSE(Initialized());
    }
    // Removing the store lets the last Initialize run without one. An ID query with model 73122A
    // and InterchangeCheck=false must then succeed.
    std::filesystem::remove(store_);
    EXPECT_EQ(Init("", "Simulate=true,InterchangeCheck=false,DriverSetup=Model=73122A", true),
              S_OK);
}

TEST_F(DriverTest, StoreSessionSuppliesFlagsSetupAndSettings) {
    WriteStore(R"(<?xml version="1.0"?>
<IviConfigurationStore>
  <HardwareAsset name="Bench" resourceDescriptor="TCPIP0::127.0.0.1::INSTR"/>
  <DriverSession name="S1" hardwareAsset="Bench" simulate="true" rangeCheck="false">
    <DriverSetup>Model=QMS3104A, Trace=false</DriverSetup>
    <VirtualName name="Ch" mapTo="Channel"><Range start="1" end="2" physicalStart="1"/></VirtualName>
    <DataComponent name="Configurable Initial Settings" type="Structure">
      <DataComponent name=" Points " type="Integer" value="1000"/>
      <DataComponent name="Gain" type="Real" value="2.5"/>
      <DataComponent name="Nested" type="Structure"/>
    </DataComponent>
  </DriverSession>
  <LogicalName name="MyScope" session="S1"/>
</IviConfigurationStore>)");
    ASSERT_EQ(Init("MyScope", "Cache=false"), S_OK) << ErrorText();
    const DriverSession& s = driver_->Core().session;
    EXPECT_EQ(std::tie(s.logical_name, s.io_resource_descriptor, s.model),
              std::make_tuple("MyScope", "TCPIP0::127.0.0.1::INSTR", "QMS3104A"));
    // Cache off: the option string is applied last.
    EXPECT_EQ(std::make_tuple(s.flags.simulate, s.flags.range_check, s.flags.cache),
              std::make_tuple(true, false, false));
    // Setting names are trimmed and lowercased (" Points " becomes "points"). Integer values are
    // read as long and Real values as double, and a nested Structure yields no setting.
    EXPECT_EQ(std::get<long>(s.initial_settings.at("points")), 1000);
    EXPECT_EQ(std::get<double>(s.initial_settings.at("gain")), 2.5);
    EXPECT_EQ(s.initial_settings.count("nested"), 0u);
    // The virtual name Ch with range 1 to 2 from physical 1 expands per index, so "ch2" maps to
    // "Channel2".
    EXPECT_EQ(driver_->Core().virtual_names.at("ch2"), "Channel2");
}

// A store without the session takes the software module's settings.
TEST_F(DriverTest, StoreWithoutSessionTakesTheSoftwareModule) {
    // No session matches the empty resource, so the initial settings of the software module
    // "Qn731XX" supply the model QDS2014A.
    WriteStore(R"(<IviConfigurationStore><SoftwareModule name="Qn731XX">
      <DataComponent name="Configurable Initial Settings" type="Structure">
        <DataComponent name="Model" type="String" value="QDS2014A"/>
      </DataComponent></SoftwareModule></IviConfigurationStore>)");
    ASSERT_EQ(Init("", "Simulate=true"), S_OK);
    EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentModel), "QDS2014A");
    ASSERT_EQ(driver_->Close(), S_OK);
    // A model given through DriverSetup in the option string wins over the module's setting.
    ASSERT_EQ(Init("", "Simulate=true,DriverSetup=Model=QDS2012A"), S_OK);
    EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentModel), "QDS2012A");
}

TEST_F(DriverTest, SnapshotGuardsTheSimulationState) {
    ASSERT_EQ(Init("", "Simulate=true"), S_OK);
    // Simulate is fixed for an open session; the refused put leaves it true.
    EXPECT_EQ(driver_->put_Simulate(VARIANT_FALSE), E_IVI_CANNOT_CHANGE_SIMULATION_STATE);
    VARIANT_BOOL b = 0;
    driver_->get_Simulate(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(driver_->put_InterchangeCheck(VARIANT_FALSE), S_OK);
    // Only false is accepted for InterchangeCheck. The refused true leaves the stored value false.
    EXPECT_EQ(driver_->put_InterchangeCheck(VARIANT_TRUE), E_IVI_VALUE_NOT_SUPPORTED);
    EXPECT_EQ(ErrorText(),
              "Quorlen731XX: Does not support this class-compliant feature:  (enumeration) value "
              "VARIANT_TRUE passed as the value for parameter bInterchangeCheck in method "
              "put_InterchangeCheck.");
    driver_->get_InterchangeCheck(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    // ResetWithDefaults restores the flags taken at Initialize.
    driver_->put_RangeCheck(VARIANT_FALSE);
    // RangeCheck was turned off above; ResetWithDefaults brings back true, the value taken at
    // Initialize.
    EXPECT_EQ(driver_->ResetWithDefaults(), S_OK);
    driver_->get_RangeCheck(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
}

TEST_F(DriverTest, SimulatedUtilityOperations) {
    ASSERT_EQ(Init("", "Simulate=true"), S_OK);
    LONG code = -1;
    com::Bstr msg;
    // A simulated error query reports code 0 with "No error.", and the self-test reports "Selftest
    // passed".
    EXPECT_EQ(driver_->ErrorQuery(&code, msg.Out()), S_OK);
    EXPECT_EQ(std::make_pair(code, msg.utf8()), std::make_pair(LONG{0}, std::string("No error.")));
    EXPECT_EQ(driver_->SelfTest(&code, msg.Out()), S_OK);
    EXPECT_EQ(msg.utf8(), "Selftest passed");
    EXPECT_EQ(driver_->Reset(), S_OK);
    EXPECT_EQ(driver_->Disable(), S_OK);
    EXPECT_EQ(driver_->LockObject(), E_IVI_METHOD_NOT_SUPPORTED);
    EXPECT_EQ(ErrorText(),
              "Quorlen731XX: Does not support this class-compliant feature: method LockObject");
    EXPECT_EQ(driver_->put_RecordCoercions(VARIANT_TRUE), S_OK);
    // With no coercions recorded, the next coercion record is an empty string and the call still
    // succeeds.
    EXPECT_EQ(driver_->GetNextCoercionRecord(msg.Out()), S_OK);
    EXPECT_EQ(msg.utf8(), "");
}

}  // namespace
}  // namespace qn::test
