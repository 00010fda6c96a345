// SPDX-License-Identifier: GPL-2.0-or-later
// PhotoSource: pread on a private duplicate descriptor, or a copy out of memory.

#include "imaging/codec/PhotoSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The duplicate shares the file position with the caller's descriptor, which is why reads go
// through pread.
PhotoSource::PhotoSource(int fd) : m_fd(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0))
{
    struct stat st {};
    // On failure the device stays closed with size 0.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return;
    m_size = st.st_size;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// m_bytes is declared before m_size, so the size is taken after the move.
PhotoSource::PhotoSource(QByteArray bytes) : m_bytes(std::move(bytes)), m_size(m_bytes.size())
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

PhotoSource::~PhotoSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 PhotoSource::ReadAt(qint64 offset, char* buffer, qint64 size) const
{
    if (offset < 0 || size < 0)
        return -1;
    if (m_fd < 0) {
        // Of 100 bytes, a read of 20 at offset 90 gives 10, and one at 120 gives 0 instead of a
        // negative count.
        const qint64 count = std::max<qint64>(0, std::min(size, m_bytes.size() - offset));
        if (count > 0)
            std::memcpy(buffer, m_bytes.constData() + offset, std::size_t(count));
        return count;
    }
    qint64 done = 0;
    while (done < size) {
        // pread may return less than asked before the end, so the loop goes on until size is met
        // or it returns 0.
        const ssize_t read = ::pread(m_fd, buffer + done, std::size_t(size - done), off_t(offset + done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        done += read;
    }
    return done;
}
