// The ten typed attribute functions and the attribute shortcuts. The checks
// come first and in a fixed order (known ID, type, writable), then the
// property is reached through the session's driver object or one of its
// channel items and called through its full frame.
#include <string>

#include "IviDriver.h"
#include "IviScope.h"
#include "Qn731XX.h"
#include "Quorlen731XX.h"
#include "capi/attribute_table.h"
#include "capi/c_session.h"
#include "capi/items.h"
#include "core/root_factory.h"

using namespace qn;
using namespace qn::capi;

namespace {

// Chooses which of the last two checks applies and which wrong-type message is reported.
enum class Access { kGet, kSet };

// Runs the checks in a fixed order and stops at the first failure: known ID, matching C type, then
// writable for a set or readable for a get. Each failure is recorded against `vi` through Fail.
ViStatus CheckAttribute(ViSession vi, ViAttr id, CType type, Access access,
                        const Attribute** found) {
    // The table entry is stored in *found before any check, so the caller holds a non-null pointer
    // even when a check fails.
    const Attribute* out = *found = &FindAttribute(id);
    // An ID counts as recognized only when its entry has both a row and a property. Either one
    // missing gives kAttributeNotRecognized.
    if (!out->row || !out->property)
        return Fail(vi, kAttributeNotRecognized, "Attribute not recognized.");
    // A type mismatch takes precedence over access. For example, a set on a read-only Int32
    // attribute through the Real64 setter reports the wrong type, not read-only.
    if (type != out->property->type)
        return Fail(vi, kAttributeWrongType, access == Access::kGet
                                                 ? "Incorrect GetAttribute for attribute of this type."
                                                 : "Incorrect SetAttribute for attribute of this type.");
    // Read-only has its own status code on a set, but write-only on a get falls back to the
    // generic kFailure.
    if (access == Access::kSet && !out->property->put)
        return Fail(vi, kAttributeReadOnly, "Attribute is read only.");
    if (access == Access::kGet && !out->property->get)
        return Fail(vi, kFailure, "Attribute is write only.");
    return VI_SUCCESS;
}

// The interface pointer that carries the attribute's property: the driver's
// own interface, or the channel item the selector names; *hold keeps an item
// the session does not cache.
// The steps of every attribute call are inlined into it: each is a few
// instructions, and calls between them were a fifth of the C call's own cost.
[[gnu::always_inline]] inline ViStatus TargetOf(ViSession vi, SessionData& session,
                                                const Attribute& attr, ViConstString selector,
                                                ComPtr<IUnknown>* hold, IUnknown** itf) {
    // The row's scope decides where the property lives. Each channel scope goes through the
    // collection interface that matches it, with the selector naming the item.
    switch (attr.row->scope) {
        case Scope::kSession:
            // A session-scope attribute ignores the selector. The session hands out the interface
            // named by the property's iid from the attribute's interface slot.
            return Convert(vi, session.Interface(*attr.property->iid, attr.interface_slot, itf));
        case Scope::kChannel:
            // When the session does not cache an item, CachedItemOf may leave a reference in
            // *hold. The caller must keep *hold alive for as long as *itf is used.
            return CachedItemOf<IIviScopeChannels>(vi, session, selector, hold, itf);
        case Scope::kUserChannel:
            return CachedItemOf<IQuorlen731XXChannels>(vi, session, selector, hold, itf);
        case Scope::kDigitalChannel:
            return CachedItemOf<IQuorlen731XXDigitalChannels>(vi, session, selector, hold, itf);
    }
    // Reached only for a scope value outside the four cases above.
    return kFailure;
}

// The driver's own identity can be read without a session: a temporary,
// uninitialized driver object answers it.
bool ReadableWithoutSession(ViAttr id) {
    // Only these five IDs qualify, and only for reads. SessionFor never consults this list for a
    // set.
    switch (id) {
        case IVI_ATTR_SPECIFIC_DRIVER_VENDOR:
        case IVI_ATTR_SPECIFIC_DRIVER_DESCRIPTION:
        case IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION:
        case IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION:
        case IVI_ATTR_SPECIFIC_DRIVER_REVISION: return true;
        default: return false;
    }
}

[[gnu::always_inline]] inline ViStatus SessionFor(ViSession vi, ViAttr id, Access access,
                                                  SessionRef* session) {
    // All three conditions must hold. A zero session on a set, or on any other ID, goes to
    // SessionOf like any other handle.
    if (vi == 0 && access == Access::kGet && ReadableWithoutSession(id)) {
        ComPtr<IUnknown> driver;
        // A fresh driver object is created for this one call and is never initialized.
        if (FAILED(CreateQuorlen731XX(nullptr, iid_of<IUnknown>, driver.OutVoid())))
            return Fail(0, kFailure, "The driver object could not be created.");
        // The SessionRef takes the temporary SessionData, so the temporary session is released
        // when the caller's SessionRef goes out of scope.
        session->reset(new SessionData(driver.get(), false));
        return VI_SUCCESS;
    }
    // Every other case resolves the handle through the session registry, and its status is
    // returned unchanged.
    return SessionOf(vi, session);
}

// `result` is the caller's result variable, checked before anything is sent.
ViStatus GetAttribute(ViSession vi, ViConstString selector, ViAttr id, CType type, AttrValue* value,
                      const void* result) {
    const Attribute* attr = nullptr;
    // The attribute is validated before the result pointer, so an unknown ID or wrong type is
    // reported even when the caller passed null.
    ViStatus status = CheckAttribute(vi, id, type, Access::kGet, &attr);
    if (status != VI_SUCCESS) return status;
    // The null check comes before the session is resolved, so a null result leads to no driver
    // call and no instrument traffic.
    if (!result) return NullResult(vi, "value");
    SessionRef session;
    status = SessionFor(vi, id, Access::kGet, &session);
    if (status != VI_SUCCESS) return status;
    // `hold` is declared here, not in TargetOf, so an uncached channel item outlives the property
    // call below.
    ComPtr<IUnknown> hold;
    IUnknown* itf = nullptr;
    // The session is dereferenced only after SessionFor succeeded, which is what makes
    // session.get() valid here.
    status = TargetOf(vi, *session.get(), *attr, selector, &hold, &itf);
    if (status != VI_SUCCESS) return status;
    // The property's own HRESULT is converted into a VISA status, and that status is also recorded
    // against `vi`.
    return Convert(vi, attr->property->get(itf, value));
}

ViStatus SetAttribute(ViSession vi, ViConstString selector, ViAttr id, CType type,
                      const AttrValue& value) {
    const Attribute* attr = nullptr;
    // A set has no result pointer to check. After the attribute checks, it goes straight to the
    // session.
    ViStatus status = CheckAttribute(vi, id, type, Access::kSet, &attr);
    if (status != VI_SUCCESS) return status;
    SessionRef session;
    status = SessionFor(vi, id, Access::kSet, &session);
    if (status != VI_SUCCESS) return status;
    ComPtr<IUnknown> hold;
    IUnknown* itf = nullptr;
    status = TargetOf(vi, *session.get(), *attr, selector, &hold, &itf);
    if (status != VI_SUCCESS) return status;
    // The value is handed to the property's put as is. Any range check belongs to the property,
    // not to this layer.
    return Convert(vi, attr->property->put(itf, value));
}

// A getter of a number-like type: the value is copied after success.
template <class T, class Pick>
ViStatus GetNumber(ViSession vi, ViConstString selector, ViAttr id, CType type, T* value, Pick pick) {
    // Guard wraps the whole call, including lookup, session and property access.
    return Guard(vi, [&]() -> ViStatus {
        AttrValue v;
        // The caller's own pointer doubles as the result to check, so a null `value` fails before
        // anything is sent.
        ViStatus status = GetAttribute(vi, selector, id, type, &v, value);
        // Only a negative status skips the copy. A success or a positive warning still writes the
        // picked field into *value.
        if (status < 0) return status;
        *value = pick(v);
        return status;
    });
}

}  // namespace

extern "C" {

ViStatus Qn731XX_GetAttributeViInt32(ViSession vi, ViConstString repCapIdentifier, ViAttr attributeId,
                                     ViInt32* value) {
    // Each typed getter differs only in its CType and in the AttrValue field the lambda picks out.
    return GetNumber(vi, repCapIdentifier, attributeId, CType::kInt32, value,
                     [](const AttrValue& v) { return v.i32; });
}

ViStatus Qn731XX_GetAttributeViReal64(ViSession vi, ViConstString repCapIdentifier,
                                      ViAttr attributeId, ViReal64* value) {
    return GetNumber(vi, repCapIdentifier, attributeId, CType::kReal64, value,
                     [](const AttrValue& v) { return v.r64; });
}

ViStatus Qn731XX_GetAttributeViBoolean(ViSession vi, ViConstString repCapIdentifier,
                                       ViAttr attributeId, ViBoolean* value) {
    return GetNumber(vi, repCapIdentifier, attributeId, CType::kBoolean, value,
                     [](const AttrValue& v) { return v.boolean; });
}

ViStatus Qn731XX_GetAttributeViSession(ViSession vi, ViConstString repCapIdentifier,
                                       ViAttr attributeId, ViSession* value) {
    // The picker ignores the AttrValue, so on success *value is always 0 whatever the property
    // produced.
    return GetNumber(vi, repCapIdentifier, attributeId, CType::kSession, value,
                     [](const AttrValue&) { return ViSession{0}; });
}

ViStatus Qn731XX_GetAttributeViString(ViSession vi, ViConstString repCapIdentifier,
                                      ViAttr attributeId, ViInt32 bufferSize, ViChar value[]) {
    return Guard(vi, [&]() -> ViStatus {
        // A negative size is passed straight to CopyString with an empty string, before the
        // attribute is even looked up.
        if (bufferSize < 0) return CopyString(vi, std::string_view{}, bufferSize, value);
        AttrValue v;
        ViStatus status =
            GetAttribute(vi, repCapIdentifier, attributeId, CType::kString, &v, &bufferSize);
        if (status < 0) return status;
        // The string is copied only after a non-negative get. First combines the get's status with
        // that of the copy.
        return First(status, CopyString(vi, v.str.get(), bufferSize, value));
    });
}

ViStatus Qn731XX_SetAttributeViInt32(ViSession vi, ViConstString repCapIdentifier, ViAttr attributeId,
                                     ViInt32 value) {
    // Each setter stores its argument in the AttrValue field that matches its CType, and
    // SetAttribute does the rest.
    return Guard(vi, [&]() -> ViStatus {
        AttrValue v;
        v.i32 = value;
        return SetAttribute(vi, repCapIdentifier, attributeId, CType::kInt32, v);
    });
}

ViStatus Qn731XX_SetAttributeViReal64(ViSession vi, ViConstString repCapIdentifier,
                                      ViAttr attributeId, ViReal64 value) {
    return Guard(vi, [&]() -> ViStatus {
        AttrValue v;
        v.r64 = value;
        return SetAttribute(vi, repCapIdentifier, attributeId, CType::kReal64, v);
    });
}

ViStatus Qn731XX_SetAttributeViBoolean(ViSession vi, ViConstString repCapIdentifier,
                                       ViAttr attributeId, ViBoolean value) {
    return Guard(vi, [&]() -> ViStatus {
        AttrValue v;
        v.boolean = value;
        return SetAttribute(vi, repCapIdentifier, attributeId, CType::kBoolean, v);
    });
}

ViStatus Qn731XX_SetAttributeViString(ViSession vi, ViConstString repCapIdentifier,
                                      ViAttr attributeId, ViConstString value) {
    return Guard(vi, [&]() -> ViStatus {
        AttrValue v;
        // The C string is converted to a Bstr owned by the AttrValue for the duration of the set.
        v.str = com::Bstr(value);
        return SetAttribute(vi, repCapIdentifier, attributeId, CType::kString, v);
    });
}

ViStatus Qn731XX_SetAttributeViSession(ViSession vi, ViConstString repCapIdentifier,
                                       ViAttr attributeId, ViSession) {
    return Guard(vi, [&]() -> ViStatus {
        // The session argument is discarded. Only the checks and the property's put run, with a
        // default AttrValue.
        return SetAttribute(vi, repCapIdentifier, attributeId, CType::kSession, AttrValue{});
    });
}

// Shortcuts: one attribute each, on the session or on the given channel.

ViStatus Qn731XX_ActualRecordLength(ViSession vi, ViInt32* actualRecordLength) {
    // The empty selector suits session-scope attributes, for which TargetOf never reads the
    // selector.
    return Qn731XX_GetAttributeViInt32(vi, "", IVISCOPE_ATTR_HORZ_RECORD_LENGTH, actualRecordLength);
}
ViStatus Qn731XX_SampleRate(ViSession vi, ViReal64* sampleRate) {
    return Qn731XX_GetAttributeViReal64(vi, "", IVISCOPE_ATTR_HORZ_SAMPLE_RATE, sampleRate);
}
ViStatus Qn731XX_SampleMode(ViSession vi, ViInt32* sampleMode) {
    return Qn731XX_GetAttributeViInt32(vi, "", IVISCOPE_ATTR_SAMPLE_MODE, sampleMode);
}
ViStatus Qn731XX_AutoProbeSenseValue(ViSession vi, ViConstString channel,
                                     ViReal64* autoProbeSenseValue) {
    // The caller's channel name becomes the selector, so this shortcut reaches a channel item
    // rather than the session.
    return Qn731XX_GetAttributeViReal64(vi, channel, IVISCOPE_ATTR_PROBE_SENSE_VALUE,
                                        autoProbeSenseValue);
}
// These configure shortcuts are plain sets and share every check of Qn731XX_SetAttributeViInt32,
// including its read-only and type errors.
ViStatus Qn731XX_ConfigureAcquisitionType(ViSession vi, ViInt32 acquisitionType) {
    return Qn731XX_SetAttributeViInt32(vi, "", IVISCOPE_ATTR_ACQUISITION_TYPE, acquisitionType);
}
ViStatus Qn731XX_ConfigureInterpolation(ViSession vi, ViInt32 interpolation) {
    return Qn731XX_SetAttributeViInt32(vi, "", IVISCOPE_ATTR_INTERPOLATION, interpolation);
}
ViStatus Qn731XX_ConfigureInitiateContinuous(ViSession vi, ViBoolean continuousAcquisition) {
    return Qn731XX_SetAttributeViBoolean(vi, "", IVISCOPE_ATTR_INITIATE_CONTINUOUS,
                                         continuousAcquisition);
}
ViStatus Qn731XX_ConfigureTriggerCoupling(ViSession vi, ViInt32 coupling) {
    return Qn731XX_SetAttributeViInt32(vi, "", IVISCOPE_ATTR_TRIGGER_COUPLING, coupling);
}
ViStatus Qn731XX_ConfigureTriggerModifier(ViSession vi, ViInt32 triggerModifier) {
    return Qn731XX_SetAttributeViInt32(vi, "", IVISCOPE_ATTR_TRIGGER_MODIFIER, triggerModifier);
}
ViStatus Qn731XX_ConfigureTVTriggerLineNumber(ViSession vi, ViInt32 lineNumber) {
    return Qn731XX_SetAttributeViInt32(vi, "", IVISCOPE_ATTR_TV_TRIGGER_LINE_NUMBER, lineNumber);
}
ViStatus Qn731XX_ConfigureAcLineTriggerSlope(ViSession vi, ViInt32 acLineSlope) {
    return Qn731XX_SetAttributeViInt32(vi, "", IVISCOPE_ATTR_AC_LINE_TRIGGER_SLOPE, acLineSlope);
}
ViStatus Qn731XX_ConfigureNumAverages(ViSession vi, ViInt32 numberOfAverages) {
    return Qn731XX_SetAttributeViInt32(vi, "", IVISCOPE_ATTR_NUM_AVERAGES, numberOfAverages);
}
ViStatus Qn731XX_ConfigureNumEnvelopes(ViSession vi, ViInt32 numberOfEnvelopes) {
    return Qn731XX_SetAttributeViInt32(vi, "", IVISCOPE_ATTR_NUM_ENVELOPES, numberOfEnvelopes);
}

}  // extern "C"
