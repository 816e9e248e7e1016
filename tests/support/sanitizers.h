// Whether this test program is built with AddressSanitizer or ThreadSanitizer: their
// allocators cannot run within an address-space limit, and they make times meaningless.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZADTEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZADTEST_SANITIZED 1
#endif
#endif
