// The reason of a failed call as the calling thread reads it from ZadSplashLastError.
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

}  // namespace zad
