// The read side and the object plumbing of FormattedIO; the write side is
// in formatted_write.cpp.
#include "platform/visa/formatted_io.h"

#include <algorithm>
#include <cstring>

#include "platform/visa/errors.h"
#include "platform/visa/formatted_convert.h"
#include "platform/visa/operation_scope.h"

namespace qn::visa {
namespace {

// Interface id passed to every Report call here, so each error this object raises is recorded
// against IFormattedIO488.
constexpr GUID kFormattedIid = iid_of<IFormattedIO488>;
// The constructor uses this for both the read buffer's size and the write threshold wsize_.
constexpr std::size_t kDefaultBufferSize = 4096;
// The smallest size SetBufferSize accepts for either buffer.
constexpr std::size_t kMinBufferSize = 16;

// A line feed is not blank: SkipSeparators stops on it and treats it as the end of the message's
// fields.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
// Ends a BSTR or Any token in ReadField: a blank, either separator, or a line feed.
bool IsFieldEnd(char c) {
    return IsBlank(c) || c == ',' || c == ';' || c == '\n';
}

}  // namespace

// rbuf_ starts with 4096 bytes and is empty (rpos_ == rend_ == 0); wsize_ is the amount of
// buffered write data at which SetBufferSize sends at once.
FormattedIO::FormattedIO() : rbuf_(kDefaultBufferSize), wsize_(kDefaultBufferSize) {}

// Each public read and SetBufferSize checks this after taking m_, so that io_ and direct_ cannot
// change under the operation.
HRESULT FormattedIO::Bound() const {
    return io_ ? S_OK
               : Report(E_VISA_INVALID_OBJECT, kFormattedIid,
                        "no session bound to the IO property");
}

// Called once per operation, so every read inside it shares one deadline. The status of
// get_Timeout is not checked; ms is preset to the default in case it is not written.
Deadline FormattedIO::OpDeadline() const {
    LONG ms = kDefaultTimeoutMs;
    io_->get_Timeout(&ms);
    return Deadline::FromTimeout(ms);
}

// The unconsumed bytes rpos_..rend_. The view points into rbuf_, so a Fill (which moves the bytes
// to the front) or a resize makes it stale: callers take it again after each Fill.
std::string_view FormattedIO::Pending() const {
    return {reinterpret_cast<const char*>(rbuf_.data()) + rpos_, rend_ - rpos_};
}

// n must not exceed the pending count. Once everything is consumed both indices go back to 0, so
// the next Fill can read at the start without moving anything.
void FormattedIO::Consume(std::size_t n) {
    rpos_ += n;
    if (rpos_ == rend_) rpos_ = rend_ = 0;
}

// Reads what the session has available into the free tail of rbuf_. A termination character or END
// ends the message; a count stop (buffer full) or any other reason leaves open_message_ set, so
// the next read continues the same reply. The end state is updated only when bytes arrived or the
// read succeeded.
HRESULT FormattedIO::Fill(const Deadline& deadline, DWORD extra) {
    if (deadline.Expired())
        return Report(E_VISA_TIMEOUT, kFormattedIid, "timeout reading the reply");
    // Moves the pending bytes to the front. Example: size 4096, rpos_ 1000, rend_ 4096 moves 3096
    // bytes and leaves 1000 free bytes for the read.
    if (rpos_ > 0) {
        std::memmove(rbuf_.data(), rbuf_.data() + rpos_, rend_ - rpos_);
        rend_ -= rpos_;
        rpos_ = 0;
    }
    // Still full after compacting means one item fills the whole buffer and can never complete;
    // SetBufferSize can enlarge it.
    if (rend_ == rbuf_.size())
        return Report(E_VISA_INVALID_FORMAT, kFormattedIid,
                      "reply item longer than the read buffer");
    // end is preset to a count stop, so a read that does not report a reason keeps the message
    // open.
    LONG got = 0, end = kReadEndCount;
    HRESULT hr = direct_->ReadInto(rbuf_.data() + rend_, LONG(rbuf_.size() - rend_),
                                   kReadAvailable | extra, &got, &end);
    rend_ += std::size_t(got);
    if (got > 0 || SUCCEEDED(hr)) {
        open_message_ = !(end == kReadEndTermChar || end == kReadEndEnd);
        last_end_ = end;
    }
    return hr;
}

// After a failed read nothing buffered of that reply can be trusted (a late
// rest of it would be taken for the next reply): forget it.
HRESULT FormattedIO::Settle(HRESULT hr) {
    // Each public read wraps its result in Settle; a success passes through unchanged.
    if (FAILED(hr)) {
        rpos_ = rend_ = 0;
        open_message_ = false;
    }
    return hr;
}

// Waits for a new message when nothing of one is pending.
HRESULT FormattedIO::StartMessage(const Deadline& deadline) {
    // Bytes still pending, or a message that has not ended, mean the read continues the current
    // reply. Only an empty buffer after a finished message waits for a new one.
    if (rpos_ < rend_ || open_message_) return S_OK;
    return Fill(deadline);
}

// Collects everything up to the end of the message; the final line feed is kept. The first read
// comes from StartMessage without `extra`; `extra` only applies to later Fills.
HRESULT FormattedIO::ReadRest(const Deadline& deadline, std::string* out, DWORD extra) {
    out->clear();
    HRESULT hr = StartMessage(deadline);
    for (;;) {
        if (FAILED(hr)) return hr;
        out->append(Pending());
        Consume(rend_ - rpos_);
        if (!open_message_) return S_OK;
        // Checked after each append, so `out` can go past max_block_ by up to one buffer before
        // the reply is refused.
        if (LONGLONG(out->size()) > max_block_)
            return Resync(E_VISA_INVALID_FORMAT, "reply longer than the largest block accepted");
        hr = Fill(deadline, extra);
    }
}

// Skips blanks and separators; *at_end when the message has no more fields.
HRESULT FormattedIO::SkipSeparators(const Deadline& deadline, bool* at_end) {
    // The separator loop uses blank, ',' and ';' only; a line feed stops it unconsumed, so at_end
    // stays true on repeated calls.
    HRESULT hr = StartMessage(deadline);
    for (;;) {
        if (FAILED(hr)) return hr;
        std::string_view p = Pending();
        std::size_t i = 0;
        while (i < p.size() && (IsBlank(p[i]) || p[i] == ',' || p[i] == ';')) ++i;
        Consume(i);
        // A byte that is not a separator is in view: either the next field or the line feed that
        // ends the fields.
        if (i < p.size()) {
            *at_end = p[i] == '\n';
            return S_OK;
        }
        // Buffer empty and the message has ended, so no field can follow.
        if (!open_message_) {
            *at_end = true;
            return S_OK;
        }
        hr = Fill(deadline);
    }
}

// One field of the reply as type: a number for the numeric types (parsing
// stops where the number does), a blank- or separator-delimited token for
// BSTR and Any.
HRESULT FormattedIO::ReadField(LONG type, const Deadline& deadline, VARIANT* out) {
    // The type is checked before any reading, so a bad type leaves the reply untouched.
    VARTYPE vt = VT_EMPTY;
    if (HRESULT bad = fmt::AsciiTypeOrError(type, &vt); FAILED(bad)) return bad;
    bool at_end = false;
    HRESULT hr = SkipSeparators(deadline, &at_end);
    if (FAILED(hr)) return hr;
    // A line feed or the end of the message came before any field.
    if (at_end) return Report(E_VISA_INVALID_FORMAT, kFormattedIid, "no value left in the reply");
    for (;;) {
        std::string_view p = Pending();
        std::size_t used = 0;
        bool complete = false;
        // A token is complete only when a delimiter is in view or the message has ended. Otherwise
        // its rest may still be unread, so the loop fills and scans again from the token's start.
        if (vt == VT_BSTR || vt == VT_VARIANT) {
            while (used < p.size() && !IsFieldEnd(p[used])) ++used;
            complete = used < p.size() || !open_message_;
        } else {
            double v = 0;
            // The second argument tells the parser that no more bytes will come. Any result other
            // than kOk or kNoNumber means the number may go on past the buffer, so the loop fills
            // and parses again.
            NumberParse r = ParseNumber(p, !open_message_, &v, &used);
            if (r == NumberParse::kNoNumber)
                return Report(E_VISA_INVALID_FORMAT, kFormattedIid,
                              "reply '" + std::string(p.substr(0, 40)) + "' holds no number");
            complete = r == NumberParse::kOk;
        }
        if (complete) {
            std::string error;
            // The field is consumed even when conversion fails, so the next read does not meet the
            // same bad text again.
            hr = fmt::FieldToVariant(p.substr(0, used), vt, out, &error);
            Consume(used);
            return FAILED(hr) ? Report(hr, kFormattedIid, error) : hr;
        }
        // A field longer than the read buffer ends here with Fill's buffer-full error.
        hr = Fill(deadline);
        if (FAILED(hr)) return hr;
    }
}

// Throws away the rest of the current reply, so the next read starts on a new message.
HRESULT FormattedIO::DrainMessage(const Deadline& deadline) {
    if (!open_message_) {
        rpos_ = rend_ = 0;  // the buffer ends where the message does
        return S_OK;
    }
    // The message ends at the termination character when it is enabled;
    // without it, at END, or on a bus without END at the line feed.
    VARIANT_BOOL has_end = VARIANT_FALSE, term_enabled = VARIANT_FALSE;
    BYTE term = '\n';
    direct_->get_HasEnd(&has_end);
    io_->get_TerminationCharacterEnabled(&term_enabled);
    if (term_enabled) io_->get_TerminationCharacter(&term);
    // Only when a character ends the message can part of the next message already be in the
    // buffer.
    if (term_enabled || !has_end) {
        // Bytes buffered while that character did not end reads may hold
        // the message's end; what follows it belongs to the next message.
        const void* hit = std::memchr(rbuf_.data() + rpos_, term, rend_ - rpos_);
        if (hit) {
            // Consumes through the terminator itself; bytes after it stay pending as the start of
            // the next message.
            Consume(std::size_t(static_cast<const BYTE*>(hit) - (rbuf_.data() + rpos_)) + 1);
            open_message_ = false;
            return S_OK;
        }
    }
    // No terminator is in the buffer, so all of it belongs to this message.
    rpos_ = rend_ = 0;
    // With the termination character enabled, a plain read stops at it; otherwise the read runs to
    // END.
    const DWORD flags = term_enabled ? kReadDefault : kReadToMessageEnd;
    BYTE scratch[4096];
    while (open_message_) {
        if (deadline.Expired())
            return Report(E_VISA_TIMEOUT, kFormattedIid, "timeout flushing the reply");
        LONG got = 0, end = kReadEndCount;
        HRESULT hr = direct_->ReadInto(scratch, LONG(sizeof scratch), flags, &got, &end);
        if (FAILED(hr)) {
            open_message_ = false;
            return hr;
        }
        // Any stop other than a count means the message is over; the scratch bytes are discarded.
        open_message_ = end == kReadEndCount;
    }
    return S_OK;
}

// After a malformed block: nothing of the reply can be trusted, so drop the
// buffer and what the session has received.
HRESULT FormattedIO::Resync(HRESULT hr, const std::string& why) {
    // io_->Clear() also drops what the session has received past the buffer, so a bad block's body
    // is not taken for the next reply.
    rpos_ = rend_ = 0;
    open_message_ = false;
    io_->Clear();
    return Report(hr, kFormattedIid, why);
}

// With `seek`, any bytes before '#' are skipped (separators and earlier fields included); without
// it, only blanks. Skipped bytes stay consumed even when no valid header follows.
HRESULT FormattedIO::ReadBlockHeader(bool seek, const Deadline& deadline, BlockHeader* h) {
    HRESULT hr = StartMessage(deadline);
    for (;;) {
        if (FAILED(hr)) return hr;
        std::string_view p = Pending();
        std::size_t skip = 0;
        while (skip < p.size() && p[skip] != '#' && (seek || IsBlank(p[skip]))) ++skip;
        Consume(skip);
        p = Pending();
        BlockParse r = ParseBlockHeader(p, std::uint64_t(max_block_), h);
        if (r == BlockParse::kOk) {
            // Leaves the buffer at the block's first data byte.
            Consume(h->header_size);
            return S_OK;
        }
        if (r == BlockParse::kTooLarge)
            return Resync(E_VISA_INVALID_FORMAT, "block header declares more than " +
                                                     std::to_string(max_block_) + " bytes");
        // A header cut short by the end of the message, or bytes that cannot start one, resync the
        // session. Only an open message is worth another Fill.
        if (r != BlockParse::kNeedMore || !open_message_)
            return Resync(E_VISA_INVALID_FORMAT,
                          p.empty()
                              ? "reply holds no block"
                              : "malformed block header '" + std::string(p.substr(0, 12)) + "'");
        hr = Fill(deadline);
    }
}

// Reads exactly `length` bytes. They go into the target's rooms while it offers any, and the rest
// into scratch, where they are dropped. result->stored counts only the bytes that reached a room.
HRESULT FormattedIO::ReadDefiniteBody(std::size_t length, BlockTarget& target, BYTE* dst,
                                      std::size_t room, const Deadline& deadline,
                                      BlockResult* result) {
    result->total = length;
    std::size_t done = 0;
    // Bytes that fit go to the target's room, the rest of the block to scratch.
    auto stored = [&](BYTE* at, std::size_t got) {
        result->stored += got;
        dst = target.Stored(at, got, &room);
        if (!dst) room = 0;
    };
    // What the read buffer already holds.
    const std::size_t have = std::min(rend_ - rpos_, length);
    while (done < have) {
        // With no room left, the buffered bytes are consumed without being copied.
        const std::size_t n = room ? std::min(have - done, room) : have - done;
        if (room) {
            std::memcpy(dst, rbuf_.data() + rpos_, n);
            stored(dst, n);
        }
        Consume(n);
        done += n;
    }
    // A read that stopped at a termination character which turned out to be
    // block data did not reach the end of the message.
    if (have && rpos_ == rend_ && last_end_ == kReadEndTermChar) open_message_ = true;
    BYTE scratch[4096];
    while (done < length) {
        if (deadline.Expired())
            return Report(E_VISA_TIMEOUT, kFormattedIid, "timeout reading the block");
        const bool into_dst = room > 0;
        BYTE* where = into_dst ? dst : scratch;
        // Reads no more than the current room or the scratch size, and never past the block's end.
        const std::size_t want = std::min(length - done, into_dst ? room : sizeof scratch);
        LONG got = 0, end = kReadEndCount;
        open_message_ = true;
        // The termination character is ignored, because it can appear inside binary data.
        HRESULT hr = direct_->ReadInto(where, LONG(want), kReadIgnoreTermChar, &got, &end);
        done += std::size_t(got);
        if (into_dst && got > 0) stored(where, std::size_t(got));
        if (FAILED(hr)) return hr;
        // END before the declared length: the instrument sent a short block. The message is
        // closed, so no drain waits for more.
        if (end == kReadEndEnd && done < length) {
            open_message_ = false;
            return Report(E_VISA_IO, kFormattedIid,
                          "block ended after " + std::to_string(done) + " of " +
                              std::to_string(length) + " bytes");
        }
    }
    return S_OK;
}

// The data of a "#0" block: everything up to the end of the message, the
// line feed that ends it removed. On a bus with END the data may hold line
// feeds (a read that stopped at one was not the end); without END the first
// line feed is the end, whatever the termination-character setting.
HRESULT FormattedIO::ReadIndefiniteBody(const Deadline& deadline, std::string* data) {
    // The header is already consumed, so only data and its end remain.
    VARIANT_BOOL has_end = VARIANT_FALSE;
    direct_->get_HasEnd(&has_end);
    // On a bus with END, a termination-character stop can fall inside the data, so the message is
    // reopened and ReadRest reads on to END.
    if (has_end != VARIANT_FALSE) {
        if (last_end_ == kReadEndTermChar) open_message_ = true;
    } else if (open_message_) {
        const std::string_view p = Pending();
        const std::size_t lf = p.find('\n');
        if (lf != std::string_view::npos) {
            data->assign(p.substr(0, lf));
            Consume(lf + 1);
            open_message_ = false;
            return S_OK;
        }
    }
    HRESULT hr = ReadRest(deadline, data, kReadToMessageEnd);
    if (FAILED(hr)) return hr;
    // Removes only the one line feed that ended the message.
    if (!data->empty() && data->back() == '\n') data->pop_back();
    return S_OK;
}

// elem is the element size and divides the block length, so it must be nonzero. The header is read
// first; a definite block is then streamed into the target, while a "#0" block is gathered whole
// and then copied.
HRESULT FormattedIO::ReadBlock(std::size_t elem, bool seek, bool flush, BlockTarget& target,
                               BlockResult* result) {
    const Deadline deadline = OpDeadline();
    BlockHeader h;
    HRESULT hr = ReadBlockHeader(seek, deadline, &h);
    if (FAILED(hr)) return hr;
    BYTE* dst = nullptr;
    std::size_t room = 0;
    if (h.indefinite) {
        std::string data;
        hr = ReadIndefiniteBody(deadline, &data);
        if (FAILED(hr)) return hr;
        // The indefinite body has already been read to the end of the message, so a bad length is
        // only reported, with no resync.
        if (data.size() % elem)
            return Report(E_VISA_INVALID_FORMAT, kFormattedIid,
                          "block length is not a whole number of elements");
        hr = target.Place(data.size(), &dst, &room);
        if (FAILED(hr)) return hr;
        result->total = data.size();
        // Copies what fits. Example: 12 data bytes with 8 bytes of room give total 12 and stored
        // 8.
        result->stored = std::min(room, data.size());
        if (result->stored) std::memcpy(dst, data.data(), result->stored);
        return S_OK;
    }
    // The definite body is still unread, so a bad length resyncs to discard it.
    if (h.length % elem)
        return Resync(E_VISA_INVALID_FORMAT, "block of " + std::to_string(h.length) +
                                                 " bytes is not a whole number of " +
                                                 std::to_string(elem) + "-byte elements");
    hr = target.Place(std::size_t(h.length), &dst, &room);
    if (FAILED(hr)) return hr;
    hr = ReadDefiniteBody(std::size_t(h.length), target, dst, room, deadline, result);
    if (FAILED(hr)) return hr;
    // Only a definite block can leave bytes of its message unread, so only it drains.
    return flush ? DrainMessage(deadline) : S_OK;
}

// Returns the block as a new SAFEARRAY vector of the binary type, sized to the whole block.
HRESULT FormattedIO::ReadIEEEBlock(LONG type, VARIANT_BOOL seekToBlock, VARIANT_BOOL flushToEND,
                                   VARIANT* pData) {
    if (!pData) return E_POINTER;
    VARTYPE vt = VT_EMPTY;
    if (HRESULT bad = fmt::BinaryTypeOrError(type, &vt); FAILED(bad)) return bad;
    return Guard(kFormattedIid, [&] {
        std::lock_guard<std::mutex> lock(m_);
        if (HRESULT b = Bound(); FAILED(b)) return b;
        OperationScope op(direct_.get());
        const std::size_t elem = fmt::PlainElementSize(vt);
        struct ArrayTarget final : BlockTarget {
            VARTYPE vt;
            std::size_t elem;
            qn::com::SafeArray array;
            // The vector holds bytes / elem elements; the whole block fits in it, so its room is
            // the block's byte count.
            HRESULT Place(std::size_t bytes, BYTE** dst, std::size_t* room) override {
                array = qn::com::SafeArray::Vector(vt, ULONG(bytes / elem));
                if (!array)
                    return Report(E_OUTOFMEMORY, kFormattedIid, "out of memory for the block");
                *dst = array.data<BYTE>();
                *room = bytes;
                return S_OK;
            }
        } target;
        target.vt = vt;
        target.elem = elem;
        BlockResult r;
        HRESULT hr = Settle(
            ReadBlock(elem, seekToBlock != VARIANT_FALSE, flushToEND != VARIANT_FALSE, target, &r));
        if (FAILED(hr)) return hr;
        // Single bytes need no swap; wider elements are swapped in place when the instrument's
        // byte order differs from the host's.
        if (elem > 1 && fmt::NeedsSwap(big_endian_))
            fmt::SwapBytes(target.array.data<BYTE>(), r.stored, elem);
        // The old contents of pData are cleared only once the read has succeeded.
        VariantClear(pData);
        pData->vt = VARTYPE(VT_ARRAY | vt);
        pData->parray = target.array.Detach();
        return S_OK;
    });
}

// Fills the caller's buffer with up to maxCount elements. A null buf is allowed only with a zero
// count; the whole block is then read and discarded.
HRESULT FormattedIO::ReadIEEEBlockInto(LONG type, void* buf, LONG maxCount, LONG* pActualCount,
                                       VARIANT_BOOL seekToBlock, VARIANT_BOOL flushToEND) {
    if (!pActualCount || (!buf && maxCount > 0)) return E_POINTER;
    *pActualCount = 0;
    const VARTYPE vt = fmt::BinaryElementType(type);
    if (vt == VT_EMPTY || maxCount < 0)
        return Report(E_INVALIDARG, kFormattedIid, "unknown binary type or negative count");
    return Guard(kFormattedIid, [&] {
        std::lock_guard<std::mutex> lock(m_);
        if (HRESULT b = Bound(); FAILED(b)) return b;
        OperationScope op(direct_.get());
        const std::size_t elem = fmt::PlainElementSize(vt);
        struct BufferTarget final : BlockTarget {
            BYTE* buf;
            std::size_t room;
            HRESULT Place(std::size_t, BYTE** dst, std::size_t* r) override {
                *dst = buf;
                *r = room;
                return S_OK;
            }
        } target;
        target.buf = static_cast<BYTE*>(buf);
        // The room is in bytes. Example: maxCount 100 of 4-byte elements gives 400 bytes.
        target.room = std::size_t(maxCount) * elem;
        BlockResult r;
        HRESULT hr = Settle(
            ReadBlock(elem, seekToBlock != VARIANT_FALSE, flushToEND != VARIANT_FALSE, target, &r));
        // The swap and the count happen before the failure check, so a failed read still hands
        // back the elements that arrived, in host order.
        if (elem > 1 && fmt::NeedsSwap(big_endian_)) fmt::SwapBytes(buf, r.stored, elem);
        *pActualCount = LONG(r.stored / elem);
        if (FAILED(hr)) return hr;
        // Too small a buffer: the block was still read to its end (the rest into scratch).
        // Example: 600 bytes with room for 100 four-byte elements gives count 100 and a message
        // naming 150 elements.
        if (r.total > r.stored)
            return Report(E_VISA_USER_BUFFER, kFormattedIid,
                          "block of " + std::to_string(r.total / elem) + " elements, room for " +
                              std::to_string(maxCount));
        return S_OK;
    });
}

// Hands the block to a caller-supplied sink, which chooses where each piece goes.
HRESULT FormattedIO::ReadIEEEBlockToSink(LONG type, IBlockSink* sink, LONG* pActualCount,
                                         VARIANT_BOOL seekToBlock, VARIANT_BOOL flushToEND) {
    if (!pActualCount || !sink) return E_POINTER;
    *pActualCount = 0;
    const VARTYPE vt = fmt::BinaryElementType(type);
    if (vt == VT_EMPTY)
        return Report(E_INVALIDARG, kFormattedIid, "unknown binary type");
    return Guard(kFormattedIid, [&] {
        std::lock_guard<std::mutex> lock(m_);
        if (HRESULT b = Bound(); FAILED(b)) return b;
        const std::size_t elem = fmt::PlainElementSize(vt);
        // Elements come out in host order only where the block lies in one
        // room: a sink that moves its room takes the pieces as sent.
        struct SinkTarget final : BlockTarget {
            IBlockSink* sink;
            BYTE* data = nullptr;
            bool one_room = true;
            std::size_t refused = 0;
            // A zero-length block reserves nothing and is not a refusal.
            HRESULT Place(std::size_t bytes, BYTE** dst, std::size_t* room) override {
                *room = 0;
                data = bytes ? sink->Reserve(bytes, room) : nullptr;
                // A refused reservation is remembered; the read goes on with no room, so the block
                // goes to scratch.
                if (!data) {
                    refused = bytes;
                    *room = 0;
                }
                *dst = data;
                return S_OK;
            }
            BYTE* Stored(BYTE* at, std::size_t got, std::size_t* room) override {
                // Checks that the sink kept offering the same contiguous room. Example: room 1000
                // and got 300 expect next == at + 300 and room 700.
                const std::size_t left = *room - got;
                BYTE* next = sink->Arrived(at, got, room);
                if (next != at + got || *room != left) one_room = false;
                return next;
            }
        } target;
        target.sink = sink;
        BlockResult r;
        // A refused reservation still reads the block to its end (into
        // nothing), so the next reply is not taken from the middle of this one.
        HRESULT hr = Settle(
            ReadBlock(elem, seekToBlock != VARIANT_FALSE, flushToEND != VARIANT_FALSE, target, &r));
        if (FAILED(hr)) return hr;
        // Reported only after the block has been read to its end.
        if (target.refused)
            return Report(E_OUTOFMEMORY, kFormattedIid,
                          "no room for a block of " + std::to_string(target.refused) + " bytes");
        // Swapped only when the whole block lies contiguously at target.data.
        if (elem > 1 && target.one_room && fmt::NeedsSwap(big_endian_))
            fmt::SwapBytes(target.data, r.stored, elem);
        *pActualCount = LONG(r.stored / elem);
        return S_OK;
    });
}

// The rest of the current reply as a BSTR, its final line feed included.
HRESULT FormattedIO::ReadString(BSTR* pString) {
    if (!pString) return E_POINTER;
    *pString = nullptr;
    return Guard(kFormattedIid, [&] {
        std::lock_guard<std::mutex> lock(m_);
        if (HRESULT b = Bound(); FAILED(b)) return b;
        OperationScope op(direct_.get());
        std::string text;
        // The whole message is read, so a reply longer than max_block_ fails with a resync.
        HRESULT hr = Settle(ReadRest(OpDeadline(), &text));
        if (FAILED(hr)) return hr;
        *pString = qn::com::Utf8ToBstr(text);
        return *pString ? S_OK : E_OUTOFMEMORY;
    });
}

// Reads one numeric or string field; other fields of the reply stay pending unless flushToEND is
// set.
HRESULT FormattedIO::ReadNumber(LONG type, VARIANT_BOOL flushToEND, VARIANT* pData) {
    if (!pData) return E_POINTER;
    return Guard(kFormattedIid, [&] {
        std::lock_guard<std::mutex> lock(m_);
        if (HRESULT b = Bound(); FAILED(b)) return b;
        OperationScope op(direct_.get());
        const Deadline deadline = OpDeadline();
        qn::com::Variant value;
        HRESULT hr = ReadField(type, deadline, &value);
        // Drains even after a failed parse, so a bad reply does not carry over; the first failure
        // is the one returned.
        if (flushToEND != VARIANT_FALSE) {
            HRESULT flushed = DrainMessage(deadline);
            if (SUCCEEDED(hr)) hr = flushed;
        }
        // Settle returns hr unchanged; on failure it also drops whatever is still buffered.
        if (FAILED(Settle(hr))) return hr;
        return VariantCopy(pData, &value);
    });
}

// Reads the whole rest of the reply and splits it at any character of listSeparator (a comma when
// it is null or empty). The fields are not trimmed.
HRESULT FormattedIO::ReadList(LONG type, BSTR listSeparator, VARIANT* pData) {
    if (!pData) return E_POINTER;
    VARTYPE vt = VT_EMPTY;
    if (HRESULT bad = fmt::AsciiTypeOrError(type, &vt); FAILED(bad)) return bad;
    return Guard(kFormattedIid, [&] {
        std::lock_guard<std::mutex> lock(m_);
        if (HRESULT b = Bound(); FAILED(b)) return b;
        OperationScope op(direct_.get());
        std::string text;
        HRESULT hr = Settle(ReadRest(OpDeadline(), &text));
        if (FAILED(hr)) return hr;
        std::string seps = listSeparator ? qn::com::BstrToUtf8(listSeparator) : std::string();
        if (seps.empty()) seps = ",";
        while (!text.empty() && (text.back() == '\n' || IsBlank(text.back()))) text.pop_back();
        std::vector<std::string_view> fields;
        // An empty text gives zero fields, so an empty array. Example: "1,2,,3" gives four fields,
        // the third one empty.
        for (std::size_t start = 0; !text.empty();) {
            std::size_t cut = text.find_first_of(seps, start);
            fields.push_back(std::string_view(text).substr(start, cut - start));
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
        qn::com::SafeArray array = qn::com::SafeArray::Vector(vt, ULONG(fields.size()));
        if (!array) return Report(E_OUTOFMEMORY, kFormattedIid, "out of memory for the list");
        // Elements are written by offset, so the stride is the array's own element size.
        const std::size_t elem = SafeArrayGetElemsize(array.get());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            qn::com::Variant v;
            std::string error;
            hr = fmt::FieldToVariant(fields[i], vt, &v, &error);
            // The whole reply has already been consumed, so a bad element does not leave part of
            // the list pending.
            if (FAILED(hr))
                return Report(hr, kFormattedIid,
                              "list element " + std::to_string(i) + ": " + error);
            hr = fmt::StoreElement(v, vt, array.data<BYTE>() + i * elem);
            if (FAILED(hr)) return hr;
        }
        VariantClear(pData);
        pData->vt = VARTYPE(VT_ARRAY | vt);
        pData->parray = array.Detach();
        return S_OK;
    });
}

// Discards the rest of the current reply.
HRESULT FormattedIO::FlushRead() {
    return Guard(kFormattedIid, [&] {
        std::lock_guard<std::mutex> lock(m_);
        if (HRESULT b = Bound(); FAILED(b)) return b;
        OperationScope op(direct_.get());
        return DrainMessage(OpDeadline());
    });
}

HRESULT FormattedIO::get_IO(IMessage** ppIO) {
    if (!ppIO) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_);
    return io_.CopyTo(ppIO);
}

// Binds a session, or unbinds when pIO is null. A session without IMessageDirect is refused and
// the current binding kept.
HRESULT FormattedIO::put_IO(IMessage* pIO) {
    return Guard(kFormattedIid, [&] {
        std::lock_guard<std::mutex> lock(m_);
        ComPtr<IMessageDirect> direct;
        if (pIO && FAILED(pIO->QueryInterface(iid_of<IMessageDirect>, direct.OutVoid())))
            return Report(E_NOINTERFACE, kFormattedIid, "the session offers no direct message I/O");
        io_ = ComPtr<IMessage>(pIO);
        direct_ = direct;
        // Buffered reply bytes and unsent write data belong to the old session, so both are
        // discarded.
        rpos_ = rend_ = 0;
        open_message_ = false;
        wbuf_.clear();
        return S_OK;
    });
}

HRESULT FormattedIO::get_InstrumentBigEndian(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_);
    *pVal = big_endian_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Read by the three binary block reads when deciding whether to swap elements.
HRESULT FormattedIO::put_InstrumentBigEndian(VARIANT_BOOL val) {
    std::lock_guard<std::mutex> lock(m_);
    big_endian_ = val != VARIANT_FALSE;
    return S_OK;
}

HRESULT FormattedIO::get_MaxBlockBytes(LONGLONG* pVal) {
    if (!pVal) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_);
    *pVal = max_block_;
    return S_OK;
}

// Bounds both block headers and the replies collected whole by ReadRest; 0 is accepted.
HRESULT FormattedIO::put_MaxBlockBytes(LONGLONG val) {
    // SAFEARRAY element counts are 32-bit: larger blocks cannot be returned.
    if (val < 0 || val > 0x7fffffffLL)
        return Report(E_INVALIDARG, kFormattedIid, "block bound must be 0..2147483647 bytes");
    std::lock_guard<std::mutex> lock(m_);
    max_block_ = val;
    return S_OK;
}

// mask picks IO_IN_BUF, IO_OUT_BUF or both; any other bit, or a size below 16, is refused.
HRESULT FormattedIO::SetBufferSize(LONG mask, LONG size) {
    if (size < LONG(kMinBufferSize) || mask == 0 || (mask & ~(IO_IN_BUF | IO_OUT_BUF)))
        return Report(E_INVALIDARG, kFormattedIid, "buffer mask or size invalid");
    return Guard(kFormattedIid, [&] {
        std::lock_guard<std::mutex> lock(m_);
        if (mask & IO_IN_BUF) {
            // Pending bytes survive the resize: the new buffer is never smaller than their count.
            // Example: size 16 with 100 bytes pending gives a 100-byte buffer.
            std::vector<BYTE> fresh(std::max(std::size_t(size), rend_ - rpos_));
            std::memcpy(fresh.data(), rbuf_.data() + rpos_, rend_ - rpos_);
            rend_ -= rpos_;
            rpos_ = 0;
            rbuf_.swap(fresh);
        }
        if (mask & IO_OUT_BUF) {
            wsize_ = std::size_t(size);
            // Write data that has already reached the new threshold is sent at once through
            // SendBuffer.
            if (io_ && wbuf_.size() >= wsize_) return SendBuffer();
        }
        return S_OK;
    });
}

// Makes a new, unbound object; it needs put_IO before any read.
HRESULT CreateFormattedIO488(IFormattedIO488** ppFormatted) {
    if (!ppFormatted) return E_POINTER;
    *ppFormatted = nullptr;
    return Guard(kFormattedIid, [&] {
        *ppFormatted = qn::com::MakeComObject<FormattedIO>().Detach();
        return S_OK;
    });
}

}  // namespace qn::visa
