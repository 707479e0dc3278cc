// Whole-buffer reads and writes on a host descriptor, shared by the file API and the
// registry's hive files.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace win::detail {

// Reads until n bytes or the end of the file; 'done' is what arrived. With an offset, reads
// there (pread) and leaves the file position alone. False on an error (errno is set).
bool ReadAll(int fd, char* buf, size_t n, size_t& done, const off_t* offset);
// Writes all n bytes, retrying short writes and interruptions; 'done' is what was written.
// With an offset, writes there (pwrite). False on an error (errno is set).
bool WriteAll(int fd, const char* buf, size_t n, size_t& done, const off_t* offset);

} // namespace win::detail
