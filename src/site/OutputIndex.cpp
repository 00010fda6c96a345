// SPDX-License-Identifier: GPL-2.0-or-later
// OutputIndex: the entries, the racily-clean rule, and the file's form: a header line, then per
// output its stat data, name and record text, each length-prefixed, then a checksum of it all.

#include "site/OutputIndex.h"

#include "util/AtomicFile.h"
#include "util/FileFraming.h"

#include <fcntl.h>
#include <sys/stat.h>

using FileFraming::Checksum;
using FileFraming::Put;
using FileFraming::PutField;
using FileFraming::Reader;

namespace {
const QByteArray Header = "quillfen output index 2\n";
constexpr qint64 MaxBytes = qint64(64) << 20;
constexpr qsizetype SumBytes = 8;

bool IsPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name.size() <= 255 && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0');
}

qint64 MtimeNs(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}
} // namespace

QByteArray OutputIndex::Encode(const QHash<QByteArray, Entry>& entries)
{
    QByteArray out = Header;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        Put(out, it->Stat.Size), Put(out, it->Stat.MtimeNs), Put(out, it->Stat.Inode);
        PutField(out, it.key());
        PutField(out, it->What.Record ? OutputRecord::Encode(*it->What.Record) : QByteArray());
    }
    Put(out, Checksum(out));
    return out;
}

std::optional<QHash<QByteArray, OutputIndex::Entry>> OutputIndex::Decode(const QByteArray& bytes)
{
    if (!bytes.startsWith(Header) || bytes.size() < Header.size() + SumBytes)
        return std::nullopt;
    Reader sum{bytes, bytes.size() - SumBytes, bytes.size()};
    if (sum.Get<quint64>() != Checksum(QByteArrayView(bytes).chopped(SumBytes)))
        return std::nullopt;
    Reader in{bytes, Header.size(), bytes.size() - SumBytes};
    QHash<QByteArray, Entry> entries;
    entries.reserve(bytes.size() / 128);
    while (in.Ok && in.At < in.End) {
        Entry entry;
        entry.Stat = {in.Get<qint64>(), in.Get<qint64>(), in.Get<quint64>()};
        const QByteArray name = in.Field(), record = in.Field();
        if (!record.isEmpty())
            entry.What.Record = OutputRecord::Decode(record);
        in.Ok = in.Ok && IsPlainName(name) && (record.isEmpty() || entry.What.Record);
        entries.insert(name, entry);
    }
    return in.Ok ? std::optional(entries) : std::nullopt;
}

void OutputIndex::Load(Disk& disk, int folder, const QByteArray& name)
{
    std::lock_guard lock(m_mutex);
    m_folder = folder;
    m_name = name;
    m_entries.clear();
    m_changed = false;
    Status status;
    const int fd = disk.OpenAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, &status);
    struct stat info {};
    QByteArray bytes;
    if (fd >= 0 && disk.Stat(fd, &info) && S_ISREG(info.st_mode) && info.st_size <= MaxBytes &&
        disk.ReadAt(fd, 0, info.st_size, &bytes)) {
        m_savedNs = MtimeNs(info);
        m_entries = Decode(bytes).value_or(QHash<QByteArray, Entry>());
    }
    if (fd >= 0)
        (void)disk.Close(fd);
}

std::optional<OutputIndex::Seen> OutputIndex::Find(const QByteArray& name,
                                                   const OutputRecord::PhotoIdentity& stat) const
{
    std::lock_guard lock(m_mutex);
    const auto entry = m_entries.constFind(name);
    if (entry == m_entries.cend() || entry->Stat != stat || stat.MtimeNs >= m_savedNs)
        return std::nullopt;
    return entry->What;
}

void OutputIndex::Note(const QByteArray& name, const OutputRecord::PhotoIdentity& stat, const Seen& seen)
{
    std::lock_guard lock(m_mutex);
    Entry& entry = m_entries[name];
    // A racily clean entry read again is written again, so the next run can trust it.
    const Entry noted{stat, seen};
    m_changed = m_changed || !(entry == noted) || stat.MtimeNs >= m_savedNs;
    entry = noted;
}

void OutputIndex::Forget(const QByteArray& name)
{
    std::lock_guard lock(m_mutex);
    m_changed = m_entries.remove(name) || m_changed;
}

bool OutputIndex::Changed() const
{
    std::lock_guard lock(m_mutex);
    return m_changed;
}

Status OutputIndex::Save(Disk& disk)
{
    std::lock_guard lock(m_mutex);
    if (!m_changed || m_folder < 0)
        return {};
    const QByteArray bytes = Encode(m_entries);
    if (bytes.size() > MaxBytes)
        return Status::Failure(QStringLiteral("larger than %1 bytes").arg(MaxBytes), EFBIG);
    Status status = AtomicFile::Replace(disk, m_folder, m_name, bytes, Disk::SyncKind::Full);
    struct stat info {};
    if (status && (status = disk.StatAt(m_folder, m_name, false, &info)))
        m_savedNs = MtimeNs(info), m_changed = false;
    return status;
}
