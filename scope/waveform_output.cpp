/*
 * Decides where each output parameter's record goes and delivers it, and converts a record of
 * words into those arrays while its block arrives. Call OutputArray's Check first, then Place once
 * the record's size is known, then Commit on success or Fail on failure. Keep only trims the bound
 * of a caller's array over its own memory. WordRecordSink reserves a window in the receive buffer,
 * places the arrays when the block length arrives, and converts the whole points of each piece
 * into them.
 */
#include "scope/waveform_output.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace qn {

namespace {

// A null array counts as not fixed, so it always gets a new array.
bool IsFixed(const SAFEARRAY* a) { return a && (a->fFeatures & FADF_FIXEDSIZE); }

bool IsPlainVector(const SAFEARRAY* a, VARTYPE vt) {
    return a && a->cDims == 1 && a->vt == vt && a->rgsabound[0].lLbound == 0 && a->cLocks == 0;
}

// The window a record of words is read through: small enough to stay in the
// cache while its points are converted, large enough that each read moves
// much data.
constexpr std::size_t kWindowBytes = std::size_t(256) << 10;

}  // namespace

// Only fixed arrays are checked: any other array of the wrong type or shape is simply replaced at
// Commit.
HRESULT OutputArray::Check(CDriverNode& node) const {
    const SAFEARRAY* given = *array_;
    if (IsFixed(given) && !IsPlainVector(given, vt_))
        return node.Errors().InvalidValue(member_, param_,
                                          std::int32_t(com::SafeArrayCount(given)));
    return S_OK;
}

void* OutputArray::Place(std::size_t n, std::size_t* placed) {
    SAFEARRAY* given = *array_;
    // The caller's bound is saved for Fail. With a bound of 500 and a record of 1000, 500 points
    // are placed and the bound becomes 500; with a bound of 2000 it becomes 1000.
    if (IsFixed(given)) {
        bound_ = given->rgsabound[0].cElements;
        placed_ = std::min<std::size_t>(n, bound_);
        given->rgsabound[0].cElements = ULONG(placed_);
        borrowed_ = true;
        dst_ = given->pvData;
    } else if (IsPlainVector(given, vt_) && given->rgsabound[0].cElements == n) {
        placed_ = n;
        borrowed_ = true;
        dst_ = given->pvData;
    } else {
        // The caller's array stays untouched until Commit.
        fresh_ = com::SafeArray::Vector(vt_, static_cast<ULONG>(n));
        if (!fresh_) throw std::bad_alloc();
        placed_ = n;
        dst_ = fresh_.get()->pvData;
    }
    *placed = placed_;
    return dst_;
}

void OutputArray::Keep(std::size_t k) {
    // Only a fixed array can have fewer than n elements placed, so other arrays need no trimming.
    if (IsFixed(*array_) && k < placed_) {
        placed_ = k;
        (*array_)->rgsabound[0].cElements = ULONG(k);
    }
}

void OutputArray::Commit() {
    if (!fresh_) return;
    SAFEARRAY* given = *array_;
    // A locked caller's array is not destroyed; it is only replaced in *array_.
    if (given && given->cLocks == 0) SafeArrayDestroy(given);
    *array_ = fresh_.Detach();
}

void OutputArray::Fail() {
    fresh_ = com::SafeArray();
    if (!borrowed_) return;
    if (vt_ == VT_R8)
        std::fill_n(static_cast<double*>(dst_), placed_, std::numeric_limits<double>::quiet_NaN());
    if (IsFixed(*array_)) (*array_)->rgsabound[0].cElements = bound_;
    borrowed_ = false;
}

// Example: a min bound of 300 and a max bound of 500 for 1000 pairs give 300, and the max array's
// bound is trimmed to 300.
std::size_t PlacePairs(OutputArray* min, OutputArray* max, std::size_t n, double** lo,
                       double** hi) {
    std::size_t n_lo = 0, n_hi = 0;
    *lo = static_cast<double*>(min->Place(n, &n_lo));
    *hi = static_cast<double*>(max->Place(n, &n_hi));
    const std::size_t pairs = std::min(n_lo, n_hi);
    min->Keep(pairs);
    max->Keep(pairs);
    return pairs;
}

HRESULT PlaceOutput(CDriverNode& node, const char* member, const char* param, SAFEARRAY** array,
                    VARTYPE vt, std::size_t n, void** dst, std::size_t* placed) {
    OutputArray out(array, vt, member, param);
    HRESULT hr = out.Check(node);
    if (FAILED(hr)) return hr;
    *dst = out.Place(n, placed);
    // Committed before the caller writes through *dst: the pointer is into the array now held in
    // *array.
    out.Commit();
    return S_OK;
}

BYTE* WordRecordSink::Reserve(std::size_t bytes, std::size_t* room) {
    // A trailing partial unit is dropped; for example, 10 bytes of pairs give 2 pairs. The window
    // is at most kWindowBytes.
    units_ = max_ ? bytes / 4 : bytes / 2;
    room_size_ = std::min(bytes, kWindowBytes);
    room_ = window_.Reserve(room_size_);
    if (!room_) return nullptr;
    try {
        if (max_)
            placed_ = PlacePairs(min_, max_, units_, &lo_, &hi_);
        else
            lo_ = static_cast<double*>(min_->Place(units_, &placed_));
    } catch (const std::bad_alloc&) {
        return nullptr;  // the block is read to its end and fails for want of memory
    }
    *room = room_size_;
    return room_;
}

void WordRecordSink::Finish() {
    // A non-null room_ means Reserve already placed the arrays.
    if (room_) return;
    std::size_t placed = 0;
    lo_ = static_cast<double*>(min_->Place(0, &placed));
    if (max_) hi_ = static_cast<double*>(max_->Place(0, &placed));
}

BYTE* WordRecordSink::Arrived(BYTE*, std::size_t got, std::size_t* room) {
    fill_ += got;
    const std::size_t unit = max_ ? 4 : 2;
    const std::size_t whole = fill_ / unit;
    // Points beyond the room are counted but not converted. With placed_ 500, done_ 490 and 16
    // whole points, only 10 are converted.
    const std::size_t n = done_ < placed_ ? std::min(whole, placed_ - done_) : 0;
    if (n) {
        invalid_ |= max_ ? ConvertWordPairsMsbFirst(room_, n, scaling_, lo_ + done_, hi_ + done_)
                         : ConvertWordsMsbFirst(room_, n, scaling_, lo_ + done_, units_);
    }
    done_ += whole;
    // The bytes of a point cut by the end of this piece wait at the start
    // of the window for the rest.
    const std::size_t carry = fill_ - whole * unit;
    // Example: 7 bytes of words give 3 points, and the seventh byte moves to the window start.
    if (whole && carry) std::memmove(room_, room_ + whole * unit, carry);
    fill_ = carry;
    *room = room_size_ - fill_;
    return room_ + fill_;
}

}  // namespace qn
