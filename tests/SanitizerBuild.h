#pragma once
// Which sanitizer watches this build: gcc tells it by a macro, clang by a feature.

#if defined(__SANITIZE_THREAD__)
#define VOLMARA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VOLMARA_THREAD_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VOLMARA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOLMARA_ADDRESS_SANITIZER 1
#endif
#endif
