// Activation of the driver the way a client program does it: this test links
// only the platform layer and finds the driver through the registry store.
// The module is opened with dlopen just to call its registration entry points.
#include "platform/com/activation.h"

#include <gtest/gtest.h>

#include <string>

#include "IviDriver.h"
#include "IviScope.h"
#include "Quorlen731XXIds.h"
#include "emulator/emulator.h"
#include "tests/com/module_fixture.h"

namespace {

using qn::test::CallModule;

class DriverActivation : public qn::test::RegistryFileTest {
  protected:
    void SetUp() override {
        RegistryFileTest::SetUp();
        ::setenv("IVI_CONFIG_STORE", (dir_ + "/store.xml").c_str(), 1);  // absent
        ASSERT_EQ(CallModule("DllRegisterServer"), S_OK);
    }
    void TearDown() override {
        EXPECT_EQ(CallModule("DllUnregisterServer"), S_OK);
        CoFreeUnusedLibraries();
        ::unsetenv("IVI_CONFIG_STORE");
        RegistryFileTest::TearDown();
    }
};

// The identity a driver reports, as model and maker.
std::string Identity(IIviDriver* driver) {
    ComPtr<IIviDriverIdentity> identity;
    EXPECT_EQ(driver->QueryInterface(iid_of<IIviDriverIdentity>, identity.OutVoid()), S_OK);
    qn::com::Bstr model, maker;
    if (identity) identity->get_InstrumentModel(model.Out());
    if (identity) identity->get_InstrumentManufacturer(maker.Out());
    return model.utf8() + " " + maker.utf8();
}

// The whole client flow: both ProgIDs resolve; the driver created by ProgID
// drives an instrument (the emulator on a loopback socket) and keeps its
// module loaded while it lives; once released, the module may go and the
// driver is created again by CLSID through IUnknown.
TEST_F(DriverActivation, AClientDrivesAnInstrumentThroughTheProgIdAndTheClsid) {
    for (const char16_t* progid : {u"Quorlen731XX.Quorlen731XX.1", u"Quorlen731XX.Quorlen731XX"}) {
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_Quorlen731XX);
    }
    qn::emu::Emulator emu("QMS3104A");
    const std::uint16_t port = emu.Start();
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(u"Quorlen731XX.Quorlen731XX", &clsid), S_OK);
    ComPtr<IIviDriver> driver;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid_of<IIviDriver>,
                               driver.OutVoid()),
              S_OK);
    qn::com::Bstr resource("TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET"), options("");
    ASSERT_EQ(driver->Initialize(resource.get(), VARIANT_TRUE, VARIANT_FALSE, options.get()), S_OK);
    ComPtr<IIviScopeChannels> channels;
    ASSERT_EQ(driver->QueryInterface(iid_of<IIviScopeChannels>, channels.OutVoid()), S_OK);
    LONG count = 0;
    qn::com::Bstr name;
    EXPECT_EQ(channels->get_Count(&count), S_OK);
    EXPECT_EQ(channels->get_Name(1, name.Out()), S_OK);
    EXPECT_EQ(std::to_string(count) + " " + name.utf8(), "4 Channel1");
    EXPECT_EQ(Identity(driver.get()), "QMS3104A QUORLEN TECHNOLOGIES");
    EXPECT_EQ(driver->Close(), S_OK);
    channels.reset();
    CoFreeUnusedLibraries();  // an object is alive: the module stays
    VARIANT_BOOL initialized = VARIANT_TRUE;
    EXPECT_EQ(driver->get_Initialized(&initialized), S_OK);
    EXPECT_EQ(initialized, VARIANT_FALSE);
    driver.reset();
    CoFreeUnusedLibraries();

    ComPtr<IUnknown> unknown;
    ASSERT_EQ(CoCreateInstance(CLSID_Quorlen731XX, nullptr, CLSCTX_ALL, iid_of<IUnknown>,
                               unknown.OutVoid()),
              S_OK);
    ASSERT_EQ(unknown.As(driver), S_OK);
    unknown.reset();
    qn::com::Bstr simulate("Simulate=true");
    ASSERT_EQ(driver->Initialize(resource.get(), VARIANT_FALSE, VARIANT_FALSE, simulate.get()),
              S_OK);
    EXPECT_EQ(Identity(driver.get()), "QDS4032A Quorlen Technologies");
    EXPECT_EQ(driver->Close(), S_OK);
}

TEST_F(DriverActivation, AnUnregisteredDriverIsNotFound) {
    ASSERT_EQ(CallModule("DllUnregisterServer"), S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(CLSIDFromProgID(u"Quorlen731XX.Quorlen731XX", &clsid), CO_E_CLASSSTRING);
    ComPtr<IIviDriver> driver;
    EXPECT_EQ(CoCreateInstance(CLSID_Quorlen731XX, nullptr, CLSCTX_INPROC_SERVER,
                               iid_of<IIviDriver>, driver.OutVoid()),
              REGDB_E_CLASSNOTREG);
}

}  // namespace
