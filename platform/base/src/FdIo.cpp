#include "FdIo.h"

#include <unistd.h>

#include <cerrno>

namespace win::detail {

bool ReadAll(int fd, char* buf, size_t n, size_t& done, const off_t* offset)
{
    done = 0;
    while (done < n) {
        const ssize_t r = offset ? ::pread(fd, buf + done, n - done, *offset + static_cast<off_t>(done))
                                 : ::read(fd, buf + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const char* buf, size_t n, size_t& done, const off_t* offset)
{
    done = 0;
    while (done < n) {
        const ssize_t r = offset ? ::pwrite(fd, buf + done, n - done, *offset + static_cast<off_t>(done))
                                 : ::write(fd, buf + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

} // namespace win::detail
