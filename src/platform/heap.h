#pragma once
// Giving memory back to the system once a big job has freed it: the allocator keeps freed pages for
// reuse, and after a million records' worth of scratch that is most of the process.

namespace heap {

void returnFreed();

} // namespace heap
