// Whether this build runs under AddressSanitizer, for the tests that set address-space
// limits, which the sanitizer's shadow memory cannot live within.
#pragma once

namespace outline_extrude {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

}  // namespace outline_extrude
