/*
 * Gives a driver node one place for all its instrument I/O: each method opens an IoTrace, which
 * records the call only while the session's tracer is recording, and forwards to the I/O provider
 * reached through the node's core, mostly handing it the node's error object for reporting. The
 * command methods send or query the node's current command. The Bool and Enum queries parse the
 * reply and still parse it after an instrument-status failure once a reply was read. Formatted and
 * register operations run inside the provider's Run with a timeout and a poll flag, fetch their
 * interface inside that run, and fail with E_FAIL when the session lacks it.
 */
#include "io/io_manager.h"

#include <optional>

#include "Quorlen731XXErrors.h"
#include "core/options.h"

namespace qn {

namespace {

// The trace record of one I/O operation; builds nothing unless recording.
class IoTrace {
public:
    // When the tracer is not recording, the constructor returns at once, so no string is converted
    // and no trace object exists. The command is copied into a BSTR member because the parameter
    // holds the address of value_, which must outlive the trace.
    IoTrace(SessionCore& core, const char* op, std::string_view cmd = {}) {
        if (!core.tracer.IsRecording()) return;
        text_ = com::Bstr(cmd);
        value_ = text_.get();
        param_ = TraceParam::String("strCommand", TraceDirection::In, &value_);
        // The parameter count is 0 for an empty command, so operations without one, such as
        // ReadSTB, are traced with no parameter.
        trace_.emplace(&core.tracer, kIOManagerTraceInterface, op,
                       std::span<const TraceParam>(&param_, cmd.empty() ? 0 : 1));
    }

private:
    com::Bstr text_;
    BSTR value_ = nullptr;
    TraceParam param_{};
    // Declared last so it is destroyed first, while text_ and value_, which its parameter points
    // into, still exist.
    std::optional<CMethodTrace> trace_;
};

// True when a query's reply was read: the query succeeded, or only the
// status check after it failed (the reply is then still delivered).
bool ReplyWasRead(HRESULT hr) { return SUCCEEDED(hr) || hr == E_IVI_INSTRUMENT_STATUS; }

// The returned BSTR is owned by `holder`. Each caller keeps its holder inside the lambda that
// makes the call, so the string lives until the call returns.
BSTR Narrow(std::string_view s, com::Bstr& holder) {
    holder = com::Bstr(s);
    return holder.get();
}

}  // namespace

// Holds a reference, so the node must outlive this manager.
CDriverIOManager::CDriverIOManager(CDriverNode& node) : node_(node) {}

// Read through the node's core on each call rather than stored.
CDriverIOProvider& CDriverIOManager::Provider() const { return *node_.Core().io; }
const std::string& CDriverIOManager::CurrentCommand() const {
    return node_.Commands().CurrentCommand();
}

// Passes the listed type codes through and maps every other value to 2: AsciiType(8) is 8, and
// AsciiType(7) is 2.
LONG CDriverIOManager::AsciiType(LONG t) {
    switch (t) {
        case 2: case 3: case 4: case 5: case 8: case 12: case 17: return t;
        default: return 2;
    }
}
// Follows the same rule with fewer codes accepted: BinaryType(8) is 2, while AsciiType(8) is 8.
LONG CDriverIOManager::BinaryType(LONG t) {
    switch (t) {
        case 2: case 3: case 4: case 5: case 17: return t;
        default: return 2;
    }
}

// The plain wrappers below trace with no parameter and forward. Most hand the provider the node's
// error object, but DeviceClear, ReadSTB and IsTimeout do not.
HRESULT CDriverIOManager::PollInstrumentErrors() {
    IoTrace t(node_.Core(), "PollInstrumentErrors");
    return Provider().PollInstrumentErrors(node_.Errors());
}
HRESULT CDriverIOManager::DeviceClear() {
    IoTrace t(node_.Core(), "DeviceClear");
    return Provider().DeviceClear();
}
HRESULT CDriverIOManager::ReadSTB(SHORT* stb) {
    IoTrace t(node_.Core(), "ReadSTB");
    return Provider().ReadSTB(stb);
}
HRESULT CDriverIOManager::SetIOTimeout(LONG timeout) {
    IoTrace t(node_.Core(), "SetIOTimeout");
    return Provider().SetIOTimeout(node_.Errors(), timeout);
}
HRESULT CDriverIOManager::GetIOTimeout(LONG* timeout) {
    IoTrace t(node_.Core(), "GetIOTimeout");
    return Provider().GetIOTimeout(node_.Errors(), timeout);
}
HRESULT CDriverIOManager::IsTimeout(bool* timed_out) {
    IoTrace t(node_.Core(), "IsTimeout");
    // The provider returns the flag directly, so the null check is made here.
    if (!timed_out) return E_POINTER;
    *timed_out = Provider().IsTimeout();
    return S_OK;
}
HRESULT CDriverIOManager::GetVisaInterfaceType(LONG* type) {
    IoTrace t(node_.Core(), "GetVisaInterfaceType");
    return Provider().GetVisaInterfaceType(node_.Errors(), type);
}
HRESULT CDriverIOManager::SetSendEndEnabled(bool on) {
    IoTrace t(node_.Core(), "SetSendEndEnabled");
    return Provider().SetSendEndEnabled(node_.Errors(), on);
}
HRESULT CDriverIOManager::GetSendEndEnabled(bool* on) {
    IoTrace t(node_.Core(), "GetSendEndEnabled");
    return Provider().GetSendEndEnabled(node_.Errors(), on);
}
HRESULT CDriverIOManager::SetTerminationCharacter(BYTE c) {
    IoTrace t(node_.Core(), "SetTerminationCharacter");
    return Provider().SetTerminationCharacter(node_.Errors(), c);
}
HRESULT CDriverIOManager::GetTerminationCharacter(BYTE* c) {
    IoTrace t(node_.Core(), "GetTerminationCharacter");
    return Provider().GetTerminationCharacter(node_.Errors(), c);
}
HRESULT CDriverIOManager::SetTerminationCharacterEnabled(bool on) {
    IoTrace t(node_.Core(), "SetTerminationCharacterEnabled");
    return Provider().SetTerminationCharacterEnabled(node_.Errors(), on);
}
HRESULT CDriverIOManager::GetTerminationCharacterEnabled(bool* on) {
    IoTrace t(node_.Core(), "GetTerminationCharacterEnabled");
    return Provider().GetTerminationCharacterEnabled(node_.Errors(), on);
}

// Takes the command by value, so it is a copy even when it came from the node's current command;
// `op` names the traced operation.
HRESULT CDriverIOManager::Write(const char* op, std::string cmd, LONG timeout, bool poll) {
    IoTrace t(node_.Core(), op, cmd);
    return Provider().Write(node_.Errors(), cmd, timeout, poll);
}

HRESULT CDriverIOManager::QueryText(const char* op, std::string cmd, std::string* out,
                                    LONG max_chars, LONG timeout) {
    // A null result pointer fails before anything is traced or sent.
    if (!out) return E_POINTER;
    IoTrace t(node_.Core(), op, cmd);
    return Provider().Query(node_.Errors(), cmd, out, max_chars, timeout);
}

template <class T>
HRESULT CDriverIOManager::QueryValue(const char* op, std::string cmd, T* out, LONG timeout) {
    if (!out) return E_POINTER;
    IoTrace t(node_.Core(), op, cmd);
    return Provider().QueryNumber(node_.Errors(), cmd, out, timeout);
}
// QueryValue is defined in this file, so only these five result types can be used from elsewhere;
// any other type would fail to link.
template HRESULT CDriverIOManager::QueryValue(const char*, std::string, bool*, LONG);
template HRESULT CDriverIOManager::QueryValue(const char*, std::string, SHORT*, LONG);
template HRESULT CDriverIOManager::QueryValue(const char*, std::string, LONG*, LONG);
template HRESULT CDriverIOManager::QueryValue(const char*, std::string, float*, LONG);
template HRESULT CDriverIOManager::QueryValue(const char*, std::string, double*, LONG);

HRESULT CDriverIOManager::InstrRead(SAFEARRAY** out, LONG count, LONG timeout) {
    IoTrace t(node_.Core(), "InstrRead");
    return Provider().ReadBytes(node_.Errors(), out, count, timeout, true);
}
// The text form checks its result pointer itself, while the array and buffer forms pass their
// pointers straight to the provider.
HRESULT CDriverIOManager::InstrRead(std::string* out, LONG max_chars, LONG timeout,
                                    bool remove_trailing) {
    if (!out) return E_POINTER;
    IoTrace t(node_.Core(), "InstrRead");
    return Provider().ReadText(node_.Errors(), out, max_chars, timeout, remove_trailing);
}
HRESULT CDriverIOManager::InstrRead(BYTE* buf, LONG count, LONG* actual, LONG timeout) {
    IoTrace t(node_.Core(), "InstrRead");
    return Provider().ReadBuffer(node_.Errors(), buf, count, actual, timeout, true);
}
HRESULT CDriverIOManager::InstrWrite(std::string_view cmd, LONG timeout) {
    // Goes through Write, which traces the command as strCommand and passes poll as true;
    // InstrWriteNoPoll passes false instead.
    return Write("InstrWrite", std::string(cmd), timeout, true);
}
HRESULT CDriverIOManager::InstrWrite(SAFEARRAY* bytes, LONG count, LONG timeout) {
    IoTrace t(node_.Core(), "InstrWrite");
    return Provider().WriteBytes(node_.Errors(), bytes, count, timeout, true);
}
HRESULT CDriverIOManager::InstrWrite(const BYTE* buf, LONG count, LONG* actual, LONG timeout) {
    IoTrace t(node_.Core(), "InstrWrite");
    return Provider().WriteBuffer(node_.Errors(), buf, count, actual, timeout, true);
}
HRESULT CDriverIOManager::InstrWriteNoPoll(std::string_view cmd, LONG timeout) {
    return Write("InstrWriteNoPoll", std::string(cmd), timeout, false);
}
// Differs from the InstrWrite array form only in the final false, just as the string forms differ
// only in the poll flag given to Write.
HRESULT CDriverIOManager::InstrWriteNoPoll(SAFEARRAY* bytes, LONG count, LONG timeout) {
    IoTrace t(node_.Core(), "InstrWriteNoPoll");
    return Provider().WriteBytes(node_.Errors(), bytes, count, timeout, false);
}
HRESULT CDriverIOManager::InstrWriteNoPoll(const BYTE* buf, LONG count, LONG* actual,
                                           LONG timeout) {
    IoTrace t(node_.Core(), "InstrWriteNoPoll");
    return Provider().WriteBuffer(node_.Errors(), buf, count, actual, timeout, false);
}

HRESULT CDriverIOManager::InstrPrintCommand() {
    // Sends the node's current command with the session timeout and poll set; the NoPoll form
    // differs only in that flag.
    return Write("InstrPrintCommand", CurrentCommand(), kTimeoutSession, true);
}
HRESULT CDriverIOManager::InstrPrintCommandNoPoll() {
    return Write("InstrPrintCommandNoPoll", CurrentCommand(), kTimeoutSession, false);
}
HRESULT CDriverIOManager::InstrQueryCommand(std::string* out, LONG max_chars, LONG timeout) {
    return QueryText("InstrQueryCommand", CurrentCommand(), out, max_chars, timeout);
}

HRESULT CDriverIOManager::InstrQueryCommandBool(VARIANT_BOOL* out, LONG timeout) {
    if (!out) return E_POINTER;
    *out = VARIANT_FALSE;
    std::string reply;
    HRESULT hr = QueryText("InstrQueryCommandBool", CurrentCommand(), &reply, 1024, timeout);
    // A failed query returns its code here, unless only the status check failed; in that case the
    // reply is still parsed.
    if (!ReplyWasRead(hr)) return hr;
    std::string_view v = TrimBlanks(reply);
    // Only "1" and "0", after trimming, are accepted: "1" sets true and "0" leaves false. Any
    // other reply is an unexpected-response error when the query succeeded. After a status
    // failure, the status code is returned instead and the result stays false.
    if (v == "1") {
        *out = VARIANT_TRUE;
    } else if (v != "0" && SUCCEEDED(hr)) {
        return node_.Errors().Error(Msg::E_IVI_UNEXPECTED_RESPONSE);
    }
    return hr;
}

HRESULT CDriverIOManager::InstrQueryCommandEnum(const CEnumCommandTable& table, LONG* out,
                                                LONG timeout) {
    if (!out) return E_POINTER;
    std::string reply;
    HRESULT hr = QueryText("InstrQueryCommandEnum", CurrentCommand(), &reply, 1024, timeout);
    if (!ReplyWasRead(hr)) return hr;
    // The mapping is looked up with the session's instrument model as well as the trimmed reply.
    auto value = table.ValueOf(node_.Core().Model(), TrimBlanks(reply));
    // The result is written only for a recognized reply. An unrecognized reply leaves *out as the
    // caller had it, and it is an error only when the query itself succeeded.
    if (value) *out = *value;
    if (!value && SUCCEEDED(hr)) return node_.Errors().Error(Msg::E_IVI_UNEXPECTED_RESPONSE);
    return hr;
}

// All formatted operations share this shape: trace, then run `f` inside the provider's Run with
// the given timeout and poll flag. Write operations pass their flush argument as that poll flag,
// and reads pass true.
template <class Op>
HRESULT CDriverIOManager::Formatted(const char* op, LONG timeout, bool poll, Op&& f) {
    IoTrace t(node_.Core(), op);
    CDriverIOProvider& p = Provider();
    return p.Run(node_.Errors(), timeout, poll, [&]() -> HRESULT {
        // Fetched inside the run, so a session without formatted I/O fails with E_FAIL through Run
        // like any other failure.
        IFormattedIO488* io = p.FormattedInterface();
        if (!io) return E_FAIL;
        HRESULT hr = f(io);
        // A timeout reported by the formatted interface becomes the provider's own timeout code,
        // so callers see one code for both paths.
        return hr == kVisaTimeout ? kProviderTimeout : hr;
    });
}

HRESULT CDriverIOManager::FormattedWriteString(std::string_view data, bool flush, LONG timeout) {
    return Formatted("FormattedWriteString", timeout, flush, [&](IFormattedIO488* io) {
        // The holder lives in the lambda, which keeps the BSTR from Narrow valid through
        // WriteString.
        com::Bstr b;
        return io->WriteString(Narrow(data, b), flush ? VARIANT_TRUE : VARIANT_FALSE);
    });
}
HRESULT CDriverIOManager::FormattedWriteNumber(const VARIANT& data, LONG type, bool flush,
                                               LONG timeout) {
    return Formatted("FormattedWriteNumber", timeout, flush, [&](IFormattedIO488* io) {
        return io->WriteNumber(data, AsciiType(type), flush ? VARIANT_TRUE : VARIANT_FALSE);
    });
}
HRESULT CDriverIOManager::FormattedWriteList(VARIANT* data, LONG type, std::string_view sep,
                                             bool flush, LONG timeout) {
    return Formatted("FormattedWriteList", timeout, flush, [&](IFormattedIO488* io) {
        com::Bstr b;
        return io->WriteList(data, AsciiType(type), Narrow(sep, b),
                             flush ? VARIANT_TRUE : VARIANT_FALSE);
    });
}
HRESULT CDriverIOManager::FormattedWriteIEEEBlock(std::string_view command, const VARIANT& data,
                                                  bool flush, LONG timeout) {
    return Formatted("FormattedWriteIEEEBlock", timeout, flush, [&](IFormattedIO488* io) {
        com::Bstr b;
        return io->WriteIEEEBlock(Narrow(command, b), data, flush ? VARIANT_TRUE : VARIANT_FALSE);
    });
}
HRESULT CDriverIOManager::FormattedReadString(std::string* out, LONG timeout) {
    if (!out) return E_POINTER;
    return Formatted("FormattedReadString", timeout, true, [&](IFormattedIO488* io) {
        com::Bstr b;
        HRESULT hr = io->ReadString(b.Out());
        *out = b.utf8();
        return hr;
    });
}
HRESULT CDriverIOManager::FormattedReadNumber(LONG type, bool flush, VARIANT* out, LONG timeout) {
    if (!out) return E_POINTER;
    return Formatted("FormattedReadNumber", timeout, true, [&](IFormattedIO488* io) {
        return io->ReadNumber(AsciiType(type), flush ? VARIANT_TRUE : VARIANT_FALSE, out);
    });
}
HRESULT CDriverIOManager::FormattedReadList(LONG type, std::string_view sep, VARIANT* out,
                                            LONG timeout) {
    if (!out) return E_POINTER;
    return Formatted("FormattedReadList", timeout, true, [&](IFormattedIO488* io) {
        com::Bstr b;
        return io->ReadList(AsciiType(type), Narrow(sep, b), out);
    });
}
HRESULT CDriverIOManager::FormattedReadIEEEBlock(LONG type, bool seek, bool flush, VARIANT* out,
                                                 LONG timeout) {
    if (!out) return E_POINTER;
    return Formatted("FormattedReadIEEEBlock", timeout, true, [&](IFormattedIO488* io) {
        return io->ReadIEEEBlock(BinaryType(type), seek ? VARIANT_TRUE : VARIANT_FALSE,
                                 flush ? VARIANT_TRUE : VARIANT_FALSE, out);
    });
}
HRESULT CDriverIOManager::FormattedReadIEEEBlockInto(LONG type, void* buf, LONG max_count,
                                                     LONG* actual, bool seek, bool flush,
                                                     LONG timeout, bool poll) {
    // Pointers and count are checked, and *actual is zeroed, before any trace or I/O, so a refused
    // call reports 0 bytes read.
    if (!buf || !actual) return E_POINTER;
    *actual = 0;
    if (max_count < 0) return E_INVALIDARG;
    // Fetched before the run and checked inside it, so a missing direct interface still fails with
    // E_FAIL through Run. All three direct reads are traced as FormattedReadIEEEBlock.
    IFormattedIO488Direct* direct = Provider().FormattedDirect();
    return Formatted("FormattedReadIEEEBlock", timeout, poll, [&](IFormattedIO488*) -> HRESULT {
        if (!direct) return E_FAIL;
        return direct->ReadIEEEBlockInto(BinaryType(type), buf, max_count, actual,
                                         seek ? VARIANT_TRUE : VARIANT_FALSE,
                                         flush ? VARIANT_TRUE : VARIANT_FALSE);
    });
}
HRESULT CDriverIOManager::FormattedReadIEEEBlockToSink(LONG type, IBlockSink* sink,
                                                       LONG* actual, bool seek, bool flush,
                                                       LONG timeout, bool poll) {
    if (!sink || !actual) return E_POINTER;
    *actual = 0;
    // No count is checked here; the sink is handed to the direct interface as it is.
    IFormattedIO488Direct* direct = Provider().FormattedDirect();
    return Formatted("FormattedReadIEEEBlock", timeout, poll, [&](IFormattedIO488*) -> HRESULT {
        if (!direct) return E_FAIL;
        return direct->ReadIEEEBlockToSink(BinaryType(type), sink, actual,
                                           seek ? VARIANT_TRUE : VARIANT_FALSE,
                                           flush ? VARIANT_TRUE : VARIANT_FALSE);
    });
}
HRESULT CDriverIOManager::FormattedReadIEEEBlockToSession(LONG type, const void** view,
                                                          LONG* actual, bool seek, bool flush,
                                                          LONG timeout, bool poll) {
    if (!view) return E_POINTER;
    *view = nullptr;
    // The provider's receive buffer serves as the sink; the null check on `actual` is made in
    // FormattedReadIEEEBlockToSink.
    ReceiveBuffer& receive = ReceiveRoom();
    HRESULT hr = FormattedReadIEEEBlockToSink(type, &receive, actual, seek, flush, timeout, poll);
    // The view is set only on success, and it points into the provider's buffer rather than into a
    // copy.
    if (SUCCEEDED(hr)) *view = receive.data();
    return hr;
}
ReceiveBuffer& CDriverIOManager::ReceiveRoom() const { return Provider().Receive(); }
HRESULT CDriverIOManager::FormattedFlushWrite(bool send_end, LONG timeout) {
    return Formatted("FormattedFlushWrite", timeout, true, [&](IFormattedIO488* io) {
        return io->FlushWrite(send_end ? VARIANT_TRUE : VARIANT_FALSE);
    });
}
HRESULT CDriverIOManager::FormattedFlushRead(LONG timeout) {
    return Formatted("FormattedFlushRead", timeout, true,
                     [&](IFormattedIO488* io) { return io->FlushRead(); });
}
// Not run through Run: no timeout or poll applies and no error object is given, only E_FAIL when
// the formatted interface is missing.
HRESULT CDriverIOManager::FormattedSetBufferSize(LONG mask, LONG size) {
    IoTrace t(node_.Core(), "FormattedSetBufferSize");
    IFormattedIO488* io = Provider().FormattedInterface();
    return io ? io->SetBufferSize(mask, size) : E_FAIL;
}

// Register operations always use the session timeout with the poll flag set.
template <class Op>
HRESULT CDriverIOManager::Register(const char* op, Op&& f) {
    IoTrace t(node_.Core(), op);
    CDriverIOProvider& p = Provider();
    return p.Run(node_.Errors(), kTimeoutSession, true, [&]() -> HRESULT {
        IRegister* r = p.RegisterInterface();
        if (!r) {
            // Records thread error information before failing, so the caller's result conversion
            // can report this text rather than a bare E_FAIL.
            com::SetThreadError(GUID_NULL, "VISA", "the session has no register access");
            return E_FAIL;
        }
        return f(r);
    });
}

// Space `s` and offset `o` are passed to the register interface unchanged; the value is read into
// or written from `v`.
HRESULT CDriverIOManager::RegisterIn8(SHORT s, LONG o, BYTE* v) {
    return Register("RegisterIn8", [&](IRegister* r) { return r->In8(s, o, v); });
}
HRESULT CDriverIOManager::RegisterIn16(SHORT s, LONG o, SHORT* v) {
    return Register("RegisterIn16", [&](IRegister* r) { return r->In16(s, o, v); });
}
HRESULT CDriverIOManager::RegisterIn32(SHORT s, LONG o, LONG* v) {
    return Register("RegisterIn32", [&](IRegister* r) { return r->In32(s, o, v); });
}
HRESULT CDriverIOManager::RegisterOut8(SHORT s, LONG o, BYTE v) {
    return Register("RegisterOut8", [&](IRegister* r) { return r->Out8(s, o, v); });
}
HRESULT CDriverIOManager::RegisterOut16(SHORT s, LONG o, SHORT v) {
    return Register("RegisterOut16", [&](IRegister* r) { return r->Out16(s, o, v); });
}
HRESULT CDriverIOManager::RegisterOut32(SHORT s, LONG o, LONG v) {
    return Register("RegisterOut32", [&](IRegister* r) { return r->Out32(s, o, v); });
}

// The move forms transfer `n` elements between the register space at `s` and `o` and the array
// `b`.
HRESULT CDriverIOManager::RegisterMoveIn8(SHORT s, LONG o, LONG n, SAFEARRAY** b) {
    return Register("RegisterMoveIn8", [&](IRegister* r) { return r->MoveIn8(s, o, n, b); });
}
HRESULT CDriverIOManager::RegisterMoveIn16(SHORT s, LONG o, LONG n, SAFEARRAY** b) {
    return Register("RegisterMoveIn16", [&](IRegister* r) { return r->MoveIn16(s, o, n, b); });
}
HRESULT CDriverIOManager::RegisterMoveIn32(SHORT s, LONG o, LONG n, SAFEARRAY** b) {
    return Register("RegisterMoveIn32", [&](IRegister* r) { return r->MoveIn32(s, o, n, b); });
}
HRESULT CDriverIOManager::RegisterMoveOut8(SHORT s, LONG o, LONG n, SAFEARRAY** b) {
    return Register("RegisterMoveOut8", [&](IRegister* r) { return r->MoveOut8(s, o, n, b); });
}
HRESULT CDriverIOManager::RegisterMoveOut16(SHORT s, LONG o, LONG n, SAFEARRAY** b) {
    return Register("RegisterMoveOut16", [&](IRegister* r) { return r->MoveOut16(s, o, n, b); });
}
HRESULT CDriverIOManager::RegisterMoveOut32(SHORT s, LONG o, LONG n, SAFEARRAY** b) {
    return Register("RegisterMoveOut32", [&](IRegister* r) { return r->MoveOut32(s, o, n, b); });
}

}  // namespace qn
