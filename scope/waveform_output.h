// Where a transferred record goes: the caller's output arrays, chosen once
// the record's size is known and handed over only when the transfer
// succeeded, and the sink that converts a record of words into them while
// its block arrives.
#pragma once

#include <cstddef>

#include "core/node.h"
#include "io/receive_buffer.h"
#include "platform/com/safearray.h"
#include "scope/waveform_scaling.h"

namespace qn {

// One output array of a member (`member`'s parameter `param`) of elements of
// `vt`. The array used is, in the order of preference:
// - the caller's array over its own memory (FADF_FIXEDSIZE, as the C API
//   passes it): it receives the first points that fit and its bound becomes
//   their count;
// - the caller's array when it is a one-dimensional, unlocked array of `vt`
//   of exactly the record's size from index 0: reused as it is;
// - otherwise a new array, which replaces the caller's (destroyed unless
//   locked, as an array passed by reference is) at Commit.
class OutputArray {
public:
    OutputArray(SAFEARRAY** array, VARTYPE vt, const char* member, const char* param)
        : array_(array), vt_(vt), member_(member), param_(param) {}
    OutputArray(const OutputArray&) = delete;
    OutputArray& operator=(const OutputArray&) = delete;

    // A caller's array over its own memory of another type or shape fails
    // with E_IVI_INVALID_VALUE naming the member and the parameter.
    HRESULT Check(CDriverNode& node) const;
    // Room for a record of `n` elements (after Check): the first element;
    // *placed receives the number of elements there is room for. Throws
    // std::bad_alloc when a new array cannot be had.
    void* Place(std::size_t n, std::size_t* placed);
    // Only the first `k` elements (k <= placed) are delivered: the bound of
    // a caller's array over its own memory becomes k.
    void Keep(std::size_t k);
    // The transfer succeeded: a new array replaces the caller's.
    void Commit();
    // The transfer failed: a new array is dropped and the caller's keeps its
    // bound; where the record was being written into the caller's array, its
    // placed points become NaN (points without data), so that no mix of two
    // records is left to be mistaken for one.
    void Fail();

private:
    SAFEARRAY** array_;
    VARTYPE vt_;
    const char* member_;
    const char* param_;
    com::SafeArray fresh_;
    void* dst_ = nullptr;
    std::size_t placed_ = 0;
    ULONG bound_ = 0;  // the caller's bound before Place
    bool borrowed_ = false;  // the record goes into the caller's array
};

// Places a record of `n` (minimum, maximum) pairs into two arrays: both
// keep the pairs that fit into each. Returns that count.
std::size_t PlacePairs(OutputArray* min, OutputArray* max, std::size_t n, double** lo,
                       double** hi);

// Check, Place and Commit in one step, for a record whose data are at hand.
HRESULT PlaceOutput(CDriverNode& node, const char* member, const char* param, SAFEARRAY** array,
                    VARTYPE vt, std::size_t n, void** dst, std::size_t* placed);
inline HRESULT PlaceOutput(CDriverNode& node, const char* member, const char* param,
                           SAFEARRAY** array, std::size_t n, double** dst, std::size_t* placed) {
    void* p = nullptr;
    HRESULT hr = PlaceOutput(node, member, param, array, VT_R8, n, &p, placed);
    *dst = static_cast<double*>(p);
    return hr;
}

// Takes a record of signed 16-bit words, sent most significant byte first,
// in pieces through a window at the start of the session's receive buffer,
// and scales the whole points of each piece into the output arrays at once:
// the record is read and converted in one pass, while the piece is still in
// the cache, and no buffer of the whole raw record is needed. With `max` the
// record is (minimum, maximum) pairs split into `min` and `max`; an odd last
// word is not used. Points beyond the room of the arrays are read and
// dropped.
class WordRecordSink final : public IBlockSink {
public:
    // `scaling` is read when the first piece arrives (the transfer fills it
    // in before the block is read).
    WordRecordSink(ReceiveBuffer& window, const WaveformScaling& scaling, OutputArray* min,
                   OutputArray* max = nullptr)
        : window_(window), scaling_(scaling), min_(min), max_(max) {}

    BYTE* Reserve(std::size_t bytes, std::size_t* room) override;
    BYTE* Arrived(BYTE* at, std::size_t got, std::size_t* room) override;

    // After a block read that succeeded: the arrays of an empty record
    // (no data, so Reserve was never asked) are placed with no points.
    void Finish();
    // Whether a converted point had no data (NaN in the array).
    bool invalid() const { return invalid_; }

private:
    ReceiveBuffer& window_;
    const WaveformScaling& scaling_;
    OutputArray* min_;
    OutputArray* max_;
    double* lo_ = nullptr;
    double* hi_ = nullptr;
    BYTE* room_ = nullptr;
    std::size_t room_size_ = 0;
    std::size_t fill_ = 0;    // bytes in the window not yet converted
    std::size_t units_ = 0;   // points (pairs) of the whole record
    std::size_t placed_ = 0;  // of them, those the arrays have room for
    std::size_t done_ = 0;    // points (pairs) taken so far
    bool invalid_ = false;
};

}  // namespace qn
