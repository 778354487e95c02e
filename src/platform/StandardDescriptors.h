#pragma once
// A program started with standard input, output or error closed (">&-" in
// a script, a service manager) would hand those numbers to the next file,
// socket or display connection it opens, and its messages would then be
// written into that: a silent run's line into the X connection hangs it.
namespace ferrolyn {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Call
// first in main, before anything opens a file. False when one could not be
// filled.
bool FillClosedStandardDescriptors();

}  // namespace ferrolyn
