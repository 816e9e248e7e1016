// The reason of a failed call as the calling thread reads it from ZadSplashLastError, and
// the warning of a degraded conversion as it reads it from ZadSplashLastWarning.
// Calls from several threads take turns on the settings, so the library's one reason
// belongs to whichever call came last; each thread keeps a copy of the reason of its own
// last conversion or size query, which no other thread's call changes while it is read.
#pragma once

namespace zad {

// Keeps reason (cut to fit the library's reasons) as this thread's; called at the end of
// each conversion and size query, while the call still holds the settings.
void KeepThreadReason(const char* reason);

// This thread's kept reason; empty before its first conversion or size query. Valid
// until this thread's next call that keeps one.
const char* ThreadReason();

// The same for the warning of a conversion that converted degraded input
// (ZadSplashLastWarning): kept at the end of each conversion (a size query keeps none),
// empty before the thread's first conversion.
void KeepThreadWarning(const char* warning);
const char* ThreadWarning();

}  // namespace zad
