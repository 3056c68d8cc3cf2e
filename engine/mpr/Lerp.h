// The one interpolation step of every reconstructed picture: from a toward b by t, as
// a + t (b - a), in that order and without a fused multiply-add. It serves one value and values
// side by side alike (vectors of floats, t one fraction for all or one each), so that a point's
// value is the same whichever way a picture reaches it: Volume's trilinear sample, the slabs
// along the voxel axes and the oblique ones (AVX2 build or not), and a drag's projection.
#pragma once

namespace ORN_engine::mpr {

#define MPR_LERP_INLINE inline __attribute__((always_inline))

template <class Value, class Fraction>
MPR_LERP_INLINE void LerpInto(Value& out, const Value& a, const Value& b, const Fraction& t) {
  out = a + t * (b - a);
}

// The same as a value, for one float or four side by side (eight take LerpInto: a function
// giving AVX-wide values has another calling convention where AVX is not enabled).
template <class Value, class Fraction>
MPR_LERP_INLINE Value Lerp(const Value& a, const Value& b, const Fraction& t) {
  Value v;
  LerpInto(v, a, b, t);
  return v;
}

#undef MPR_LERP_INLINE

}  // namespace ORN_engine::mpr
