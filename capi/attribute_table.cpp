// The attribute rows: ID constant, interface, property and scope. The lookup
// table joining each row to its property is built once.
#include "capi/attribute_table.h"

#include <array>
#include <algorithm>
#include <atomic>
#include <vector>

#include "Qn731XX.h"

namespace qn::capi {

namespace {

// Builds one row from four tokens: the ID's value, its spelling as written, a key joined by
// literal concatenation, and the scope. The # operator does not expand its operand, so the name is
// the constant's name and not its number. For example, QN_ATTR(IVI_ATTR_CACHE,
// IIviDriverOperation, Cache, kSession) gives the name "IVI_ATTR_CACHE" and the key
// "IIviDriverOperation.Cache".
#define QN_ATTR(Id, Itf, Prop, Where) AttributeRow{Id, #Id, #Itf "." #Prop, Scope::Where}

// std::to_array takes the length from the list, so adding a row needs no count edit; the
// static_assert on the lookup table caps the list at 512 rows. Each ID must be nonzero and appear
// once: 0 marks a free lookup slot, and a repeated ID would land on the earlier row's slot and
// replace it. Row order fixes the interface numbering, since interfaces are numbered in the order
// they are first met in this list.
constexpr auto kRows = std::to_array<AttributeRow>({
    QN_ATTR(IVI_ATTR_RANGE_CHECK, IIviDriverOperation, RangeCheck, kSession),
    QN_ATTR(IVI_ATTR_QUERY_INSTRUMENT_STATUS, IIviDriverOperation, QueryInstrumentStatus, kSession),
    QN_ATTR(IVI_ATTR_CACHE, IIviDriverOperation, Cache, kSession),
    QN_ATTR(IVI_ATTR_SIMULATE, IIviDriverOperation, Simulate, kSession),
    QN_ATTR(IVI_ATTR_RECORD_COERCIONS, IIviDriverOperation, RecordCoercions, kSession),
    QN_ATTR(IVI_ATTR_DRIVER_SETUP, IIviDriverOperation, DriverSetup, kSession),
    QN_ATTR(IVI_ATTR_INTERCHANGE_CHECK, IIviDriverOperation, InterchangeCheck, kSession),
    QN_ATTR(IVI_ATTR_CHANNEL_COUNT, IIviScopeChannels, Count, kSession),
    QN_ATTR(IVI_ATTR_IO_RESOURCE_DESCRIPTOR, IIviDriverOperation, IoResourceDescriptor, kSession),
    QN_ATTR(IVI_ATTR_LOGICAL_NAME, IIviDriverOperation, LogicalName, kSession),
    QN_ATTR(IVI_ATTR_SUPPORTED_INSTRUMENT_MODELS, IIviDriverIdentity, SupportedInstrumentModels, kSession),
    QN_ATTR(IVI_ATTR_GROUP_CAPABILITIES, IIviDriverIdentity, GroupCapabilities, kSession),
    QN_ATTR(IVI_ATTR_INSTRUMENT_FIRMWARE_REVISION, IIviDriverIdentity, InstrumentFirmwareRevision, kSession),
    QN_ATTR(IVI_ATTR_INSTRUMENT_MANUFACTURER, IIviDriverIdentity, InstrumentManufacturer, kSession),
    QN_ATTR(IVI_ATTR_INSTRUMENT_MODEL, IIviDriverIdentity, InstrumentModel, kSession),
    QN_ATTR(IVI_ATTR_SPECIFIC_DRIVER_VENDOR, IIviComponentIdentity, Vendor, kSession),
    QN_ATTR(IVI_ATTR_SPECIFIC_DRIVER_DESCRIPTION, IIviComponentIdentity, Description, kSession),
    QN_ATTR(IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION, IIviDriverIdentity, SpecificationMajorVersion, kSession),
    QN_ATTR(IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION, IIviDriverIdentity, SpecificationMinorVersion, kSession),
    QN_ATTR(IVI_ATTR_SPECIFIC_DRIVER_REVISION, IIviComponentIdentity, Revision, kSession),

    QN_ATTR(IVISCOPE_ATTR_VERTICAL_RANGE, IIviScopeChannel, Range, kChannel),
    QN_ATTR(IVISCOPE_ATTR_VERTICAL_OFFSET, IIviScopeChannel, Offset, kChannel),
    QN_ATTR(IVISCOPE_ATTR_VERTICAL_COUPLING, IIviScopeChannel, Coupling, kChannel),
    QN_ATTR(IVISCOPE_ATTR_PROBE_ATTENUATION, IIviScopeChannel, ProbeAttenuation, kChannel),
    QN_ATTR(IVISCOPE_ATTR_CHANNEL_ENABLED, IIviScopeChannel, Enabled, kChannel),
    QN_ATTR(IVISCOPE_ATTR_MAX_INPUT_FREQUENCY, IIviScopeChannel, InputFrequencyMax, kChannel),
    QN_ATTR(IVISCOPE_ATTR_HORZ_TIME_PER_RECORD, IIviScopeAcquisition, TimePerRecord, kSession),
    QN_ATTR(IVISCOPE_ATTR_HORZ_RECORD_LENGTH, IIviScopeAcquisition, RecordLength, kSession),
    QN_ATTR(IVISCOPE_ATTR_HORZ_MIN_NUM_PTS, IIviScopeAcquisition, NumberOfPointsMin, kSession),
    QN_ATTR(IVISCOPE_ATTR_HORZ_SAMPLE_RATE, IIviScopeAcquisition, SampleRate, kSession),
    QN_ATTR(IVISCOPE_ATTR_TRIGGER_TYPE, IIviScopeTrigger, Type, kSession),
    QN_ATTR(IVISCOPE_ATTR_TRIGGER_SOURCE, IIviScopeTrigger, Source, kSession),
    QN_ATTR(IVISCOPE_ATTR_TRIGGER_COUPLING, IIviScopeTrigger, Coupling, kSession),
    QN_ATTR(IVISCOPE_ATTR_TRIGGER_HOLDOFF, IIviScopeTrigger, Holdoff, kSession),
    QN_ATTR(IVISCOPE_ATTR_TRIGGER_LEVEL, IIviScopeTrigger, Level, kSession),
    QN_ATTR(IVISCOPE_ATTR_TRIGGER_SLOPE, IIviScopeTriggerEdge, Slope, kSession),
    QN_ATTR(IVISCOPE_ATTR_INTERPOLATION, IIviScopeAcquisition, Interpolation, kSession),
    QN_ATTR(IVISCOPE_ATTR_ACQUISITION_TYPE, IIviScopeAcquisition, Type, kSession),
    QN_ATTR(IVISCOPE_ATTR_TRIGGER_MODIFIER, IIviScopeTrigger, Modifier, kSession),
    QN_ATTR(IVISCOPE_ATTR_INPUT_IMPEDANCE, IIviScopeChannel, InputImpedance, kChannel),
    QN_ATTR(IVISCOPE_ATTR_NUM_AVERAGES, IIviScopeAcquisition, NumberOfAverages, kSession),
    QN_ATTR(IVISCOPE_ATTR_NUM_ENVELOPES, IIviScopeAcquisition, NumberOfEnvelopes, kSession),
    QN_ATTR(IVISCOPE_ATTR_SAMPLE_MODE, IIviScopeAcquisition, SampleMode, kSession),
    QN_ATTR(IVISCOPE_ATTR_INITIATE_CONTINUOUS, IIviScopeTrigger, Continuous, kSession),
    QN_ATTR(IVISCOPE_ATTR_PROBE_SENSE_VALUE, IIviScopeChannel, ProbeSense, kChannel),
    QN_ATTR(IVISCOPE_ATTR_ACQUISITION_START_TIME, IIviScopeAcquisition, StartTime, kSession),
    QN_ATTR(IVISCOPE_ATTR_TV_TRIGGER_SIGNAL_FORMAT, IIviScopeTriggerTv, SignalFormat, kSession),
    QN_ATTR(IVISCOPE_ATTR_TV_TRIGGER_POLARITY, IIviScopeTriggerTv, polarity, kSession),
    QN_ATTR(IVISCOPE_ATTR_TV_TRIGGER_EVENT, IIviScopeTriggerTv, Event, kSession),
    QN_ATTR(IVISCOPE_ATTR_TV_TRIGGER_LINE_NUMBER, IIviScopeTriggerTv, LineNumber, kSession),
    QN_ATTR(IVISCOPE_ATTR_RUNT_HIGH_THRESHOLD, IIviScopeTriggerRunt, ThresholdHigh, kSession),
    QN_ATTR(IVISCOPE_ATTR_RUNT_LOW_THRESHOLD, IIviScopeTriggerRunt, ThresholdLow, kSession),
    QN_ATTR(IVISCOPE_ATTR_RUNT_POLARITY, IIviScopeTriggerRunt, polarity, kSession),
    QN_ATTR(IVISCOPE_ATTR_GLITCH_WIDTH, IIviScopeTriggerGlitch, Width, kSession),
    QN_ATTR(IVISCOPE_ATTR_GLITCH_POLARITY, IIviScopeTriggerGlitch, polarity, kSession),
    QN_ATTR(IVISCOPE_ATTR_GLITCH_CONDITION, IIviScopeTriggerGlitch, condition, kSession),
    QN_ATTR(IVISCOPE_ATTR_WIDTH_LOW_THRESHOLD, IIviScopeTriggerWidth, ThresholdLow, kSession),
    QN_ATTR(IVISCOPE_ATTR_WIDTH_HIGH_THRESHOLD, IIviScopeTriggerWidth, ThresholdHigh, kSession),
    QN_ATTR(IVISCOPE_ATTR_WIDTH_POLARITY, IIviScopeTriggerWidth, polarity, kSession),
    QN_ATTR(IVISCOPE_ATTR_WIDTH_CONDITION, IIviScopeTriggerWidth, condition, kSession),
    QN_ATTR(IVISCOPE_ATTR_MEAS_HIGH_REF, IIviScopeReferenceLevel, High, kSession),
    QN_ATTR(IVISCOPE_ATTR_MEAS_LOW_REF, IIviScopeReferenceLevel, Low, kSession),
    QN_ATTR(IVISCOPE_ATTR_MEAS_MID_REF, IIviScopeReferenceLevel, Mid, kSession),
    QN_ATTR(IVISCOPE_ATTR_AC_LINE_TRIGGER_SLOPE, IIviScopeTriggerAcLine, Slope, kSession),

    QN_ATTR(QN731XX_ATTR_CHANNEL_LABEL, IQuorlen731XXChannel, Label, kUserChannel),
    QN_ATTR(QN731XX_ATTR_CHANNEL_INVERT, IQuorlen731XXChannel, Invert, kUserChannel),
    QN_ATTR(QN731XX_ATTR_CHANNEL_PROBE_SKEW, IQuorlen731XXChannel, ProbeSkew, kUserChannel),
    QN_ATTR(QN731XX_ATTR_CHANNEL_PROTECTION, IQuorlen731XXChannel, Protection, kUserChannel),
    QN_ATTR(QN731XX_ATTR_CHANNEL_UNITS, IQuorlen731XXChannel, Units, kUserChannel),
    QN_ATTR(QN731XX_ATTR_CONFIGURABLEMEASUREMENT_TIME_AT_EDGE_OCCURRENCE, IQuorlen731XXConfigurableMeasurement, TimeAtEdgeOccurrence, kSession),
    QN_ATTR(QN731XX_ATTR_CONFIGURABLEMEASUREMENT_TIME_AT_EDGE_SLOPE, IQuorlen731XXConfigurableMeasurement, TimeAtEdgeSlope, kSession),
    QN_ATTR(QN731XX_ATTR_CONFIGURABLEMEASUREMENT_TIME_AT_VALUE_OCCURRENCE, IQuorlen731XXConfigurableMeasurement, TimeAtValueOccurrence, kSession),
    QN_ATTR(QN731XX_ATTR_CONFIGURABLEMEASUREMENT_TIME_AT_VALUE_SLOPE, IQuorlen731XXConfigurableMeasurement, TimeAtValueSlope, kSession),
    QN_ATTR(QN731XX_ATTR_CONFIGURABLEMEASUREMENT_TIME_AT_VALUE_VALUE, IQuorlen731XXConfigurableMeasurement, TimeAtValueValue, kSession),
    QN_ATTR(QN731XX_ATTR_CONFIGURABLEMEASUREMENT_VALUE_AT_TIME_TIME, IQuorlen731XXConfigurableMeasurement, ValueAtTimeTime, kSession),
    QN_ATTR(QN731XX_ATTR_CURSORS_ENABLED, IQuorlen731XXCursors, Enabled, kSession),
    QN_ATTR(QN731XX_ATTR_CURSORS_X1_POSITION, IQuorlen731XXCursors, X1Position, kSession),
    QN_ATTR(QN731XX_ATTR_CURSORS_X1Y1_SOURCE, IQuorlen731XXCursors, X1Y1Source, kSession),
    QN_ATTR(QN731XX_ATTR_CURSORS_X2_POSITION, IQuorlen731XXCursors, X2Position, kSession),
    QN_ATTR(QN731XX_ATTR_CURSORS_X2Y2_SOURCE, IQuorlen731XXCursors, X2Y2Source, kSession),
    QN_ATTR(QN731XX_ATTR_CURSORS_Y1_POSITION, IQuorlen731XXCursors, Y1Position, kSession),
    QN_ATTR(QN731XX_ATTR_CURSORS_Y2_POSITION, IQuorlen731XXCursors, Y2Position, kSession),
    QN_ATTR(QN731XX_ATTR_DIGITALCHANNEL_ENABLED, IQuorlen731XXDigitalChannel, Enabled, kDigitalChannel),
    QN_ATTR(QN731XX_ATTR_DIGITALCHANNEL_LABEL, IQuorlen731XXDigitalChannel, Label, kDigitalChannel),
    QN_ATTR(QN731XX_ATTR_DIGITALCHANNEL_THRESHOLD, IQuorlen731XXDigitalChannel, Threshold, kDigitalChannel),
    QN_ATTR(QN731XX_ATTR_DISPLAY_LABEL_ENABLED, IQuorlen731XXDisplay, LabelEnabled, kSession),
    QN_ATTR(QN731XX_ATTR_DISPLAY_PERSISTENCE, IQuorlen731XXDisplay, Persistence, kSession),
    QN_ATTR(QN731XX_ATTR_EXTERNAL_PROBE_ATTENUATION, IQuorlen731XXExternal, ProbeAttenuation, kSession),
    QN_ATTR(QN731XX_ATTR_EXTERNAL_PROBE_SENSE, IQuorlen731XXExternal, ProbeSense, kSession),
    QN_ATTR(QN731XX_ATTR_EXTERNAL_UNITS, IQuorlen731XXExternal, Units, kSession),
    QN_ATTR(QN731XX_ATTR_MULTIWAVEFORMMEASUREMENT_DELAY_OCCURENCE1, IQuorlen731XXMultiWaveformMeasurement, DelayOccurence1, kSession),
    QN_ATTR(QN731XX_ATTR_MULTIWAVEFORMMEASUREMENT_DELAY_OCCURENCE2, IQuorlen731XXMultiWaveformMeasurement, DelayOccurence2, kSession),
    QN_ATTR(QN731XX_ATTR_MULTIWAVEFORMMEASUREMENT_DELAY_SLOPE1, IQuorlen731XXMultiWaveformMeasurement, DelaySlope1, kSession),
    QN_ATTR(QN731XX_ATTR_MULTIWAVEFORMMEASUREMENT_DELAY_SLOPE2, IQuorlen731XXMultiWaveformMeasurement, DelaySlope2, kSession),
    QN_ATTR(QN731XX_ATTR_MULTIWAVEFORMMEASUREMENT_SOURCE2, IQuorlen731XXMultiWaveformMeasurement, Source2, kSession),
    QN_ATTR(QN731XX_ATTR_STATUS_SERIAL_POLL, IQuorlen731XXStatus, SerialPoll, kSession),
    QN_ATTR(QN731XX_ATTR_SYSTEM_DATE, IQuorlen731XXSystem, Date, kSession),
    QN_ATTR(QN731XX_ATTR_SYSTEM_SERIAL_NUMBER, IQuorlen731XXSystem, SerialNumber, kSession),
    QN_ATTR(QN731XX_ATTR_SYSTEM_TIME, IQuorlen731XXSystem, Time, kSession),
    QN_ATTR(QN731XX_ATTR_SYSTEM_TIMEOUT_MILLISECONDS, IQuorlen731XXSystem, TimeoutMilliseconds, kSession),
    QN_ATTR(QN731XX_ATTR_SYSTEM_TRACE_ENABLED, IQuorlen731XXSystem, TraceEnabled, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_RUNT_POLARITY, IQuorlen731XXTriggerRunt, polarity, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_RUNT_THRESHOLD_HIGH, IQuorlen731XXTriggerRunt, ThresholdHigh, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_RUNT_THRESHOLD_LOW, IQuorlen731XXTriggerRunt, ThresholdLow, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_TV_EVENT, IQuorlen731XXTriggerTv, Event, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_STATE_ANALOG_MASK, IQuorlen731XXTriggerState, AnalogMask, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_STATE_ANALOG_PATTERN, IQuorlen731XXTriggerState, AnalogPattern, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_STATE_CLOCK_SLOPE, IQuorlen731XXTriggerState, ClockSlope, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_STATE_CLOCK_SOURCE, IQuorlen731XXTriggerState, ClockSource, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_STATE_DIGITAL_MASK, IQuorlen731XXTriggerState, DigitalMask, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_STATE_DIGITAL_PATTERN, IQuorlen731XXTriggerState, DigitalPattern, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_PATTERN_ANALOG_MASK, IQuorlen731XXTriggerPattern, AnalogMask, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_PATTERN_ANALOG_PATTERN, IQuorlen731XXTriggerPattern, AnalogPattern, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_PATTERN_CONDITION, IQuorlen731XXTriggerPattern, condition, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_PATTERN_DIGITAL_MASK, IQuorlen731XXTriggerPattern, DigitalMask, kSession),
    QN_ATTR(QN731XX_ATTR_TRIGGER_PATTERN_DIGITAL_PATTERN, IQuorlen731XXTriggerPattern, DigitalPattern, kSession),
    QN_ATTR(QN731XX_ATTR_MEASUREMENT_COUNT, IQuorlen731XXMeasurements, Count, kSession),
    QN_ATTR(QN731XX_ATTR_DIGITALCHANNEL_COUNT, IQuorlen731XXDigitalChannels, Count, kSession),
});

}  // namespace

// The span views the static array, so it stays valid for the life of the program and lists the
// rows in table order.
std::span<const AttributeRow> AttributeRows() { return kRows; }

namespace {

// An open-addressed table keyed by ID: every attribute call looks its ID up,
// so the lookup is one multiply and, as a rule, one probe.
struct Lookup {
    // This gives 2^10 = 1024 slots; Home keeps the top kBits bits of a 32-bit product, so this one
    // constant sets both the table size and the hash width.
    static constexpr unsigned kBits = 10;
    static constexpr std::size_t kSlots = std::size_t{1} << kBits;
    // Half full keeps probe chains short. It also guarantees a free slot, which SlotOf needs in
    // order to stop on an ID that is absent.
    static_assert(std::size(kRows) * 2 <= kSlots, "the table stays at most half full");
    ViAttr ids[kSlots] = {};  // 0: a free slot (no attribute has ID 0)
    // Free slots hold default, all-null entries; an entry has meaning only where ids holds a
    // nonzero ID.
    Attribute attributes[kSlots];
    // This is the number of distinct interfaces among the rows whose property was found, set once
    // all rows are placed.
    std::size_t interfaces = 0;

    // Multiplicative hashing: the product wraps at 32 bits, because ViAttr is a 32-bit unsigned
    // type. The shift by 32 - 10 = 22 keeps its top ten bits, a slot from 0 to 1023. For ID 1 the
    // product is 2654435761, and 2654435761 >> 22 is 632.
    static std::size_t Home(ViAttr id) { return (id * 2654435761u) >> (32 - kBits); }
    // Linear probing from the home slot, wrapping from 1023 to 0 through the mask, returns the
    // slot that holds `id` or else the first free slot on its chain. Building uses that free slot
    // to insert; lookups read it as "absent".
    std::size_t SlotOf(ViAttr id) const {
        std::size_t i = Home(id);
        while (ids[i] != 0 && ids[i] != id) i = (i + 1) & (kSlots - 1);
        return i;
    }
};

// Declared ahead so that Table can call it, and kept out of line so the one-time build does not
// swell the small Table function that every lookup runs.
[[gnu::noinline]] const Lookup& MakeTable();

// Null until MakeTable publishes the built table; after that it never changes.
std::atomic<const Lookup*> g_table{nullptr};

// Every attribute call looks its ID up here: the table is made on first use,
// out of the line of the lookups.
const Lookup& Table() {
    // Acquire pairs with the release store in MakeTable, so a thread that sees the pointer also
    // sees every slot written before it.
    const Lookup* t = g_table.load(std::memory_order_acquire);
    // Threads that find null all go to MakeTable. Its function-local static is initialized by one
    // of them while the others wait, so the table is built once and each thread stores the same
    // address.
    return t ? *t : MakeTable();
}

const Lookup& MakeTable() {
    static const Lookup lookup = [] {
        Lookup l;
        // seen[k] is the IID of interface slot k; the vector grows by one entry for each interface
        // met for the first time.
        std::vector<const IID*> seen;
        for (const AttributeRow& row : kRows) {
            // interface_slot starts at 0 and stays 0 for a row whose property was not found, so it
            // has meaning only where property is non-null.
            Attribute a{&row, FindProperty(row.key), 0};
            if (a.property) {
                // IIDs are compared by value, not by address, so properties whose iid pointers
                // differ but hold the same IID share one slot. The scan is linear per row, and it
                // runs only during the one build.
                auto it = std::find_if(seen.begin(), seen.end(),
                                       [&](const IID* iid) { return *iid == *a.property->iid; });
                // The result is the index of the match, or seen.size() when there is none, which
                // becomes the new interface's number once it is appended. Example: with seen
                // holding two IIDs, a row on the first gets 0, and a row on a new interface gets 2
                // while seen grows to three.
                a.interface_slot = static_cast<std::size_t>(it - seen.begin());
                if (it == seen.end()) seen.push_back(a.property->iid);
            }
            // Every row is placed, found or not, so FindAttribute still returns the row of an ID
            // whose property the driver lacks.
            const std::size_t slot = l.SlotOf(row.id);
            l.ids[slot] = row.id;
            l.attributes[slot] = a;
        }
        // This count bounds every interface_slot given out above.
        l.interfaces = seen.size();
        return l;
    }();
    // Published only after the static is complete; every caller stores the same address, so a
    // repeated store changes nothing.
    g_table.store(&lookup, std::memory_order_release);
    return lookup;
}

}  // namespace

const Attribute& FindAttribute(ViAttr id) {
    // An all-null attribute with static lifetime, returned by reference for any ID that is not in
    // the table.
    static constexpr Attribute kUnknown{};
    // ID 0 is the free-slot marker, so probing for it would stop on a free slot and report it as
    // found. It is refused here, before the table is even built.
    if (id == 0) return kUnknown;
    const Lookup& l = Table();
    const std::size_t slot = l.SlotOf(id);
    // An absent ID stops on a free slot whose stored ID is 0, which differs from the nonzero `id`.
    return l.ids[slot] == id ? l.attributes[slot] : kUnknown;
}

// Builds the table on first use, as FindAttribute does, so the count is available before any
// lookup.
std::size_t AttributeInterfaceCount() { return Table().interfaces; }

}  // namespace qn::capi
