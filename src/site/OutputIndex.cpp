// SPDX-License-Identifier: GPL-2.0-or-later
// OutputIndex: the entries, the racily-clean rule, and the file's form: a header line, then per
// output its stat data, name and record text, each length-prefixed, then a checksum of it all.
// The loaded entries are found through a table of offsets into the file's bytes; what the run
// notes or forgets is kept beside them until the index is saved.

#include "site/OutputIndex.h"

#include "site/SiteRules.h"
#include "util/CacheFile.h"
#include "util/FileFraming.h"

#include <algorithm>

using FileFraming::Checksum;
using FileFraming::Put;
using FileFraming::PutField;
using FileFraming::Reader;

namespace {
const QByteArray Header = "quillfen output index 2\n";
constexpr qint64 MaxBytes = qint64(64) << 20;

// One entry of the file as it lies there: its stat data, its name and its record's text.
struct EntryView {
    OutputRecord::PhotoIdentity Stat;
    QByteArrayView Name, Record;
};

EntryView ReadEntry(Reader& in)
{
    EntryView entry;
    entry.Stat = {in.Get<qint64>(), in.Get<qint64>(), in.Get<quint64>()};
    entry.Name = in.FieldView();
    entry.Record = in.FieldView();
    return entry;
}

// Calls found(offset, entry) for each entry of a whole file's bytes, in order; false (and no
// further calls) at the first one that is not whole or names no plain file. Entries found so
// are read again later without these checks.
template <typename Found> bool ForEachEntry(const QByteArray& bytes, Found found)
{
    return FileFraming::ForEachEntry(bytes, Header, [&found](Reader& in, qsizetype offset) {
        const EntryView entry = ReadEntry(in);
        return in.Ok && SiteRules::IsPlainFileName(entry.Name) && found(offset, entry);
    });
}

// What the entry's record text says; nullopt when the text is not a record.
std::optional<OutputIndex::Seen> SeenOf(QByteArrayView record)
{
    if (record.isEmpty())
        return OutputIndex::Seen{};
    auto decoded = OutputRecord::Decode(QByteArray::fromRawData(record.data(), record.size()));
    return decoded ? std::optional(OutputIndex::Seen{std::move(decoded)}) : std::nullopt;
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
    // As a loaded index finds them: an entry whose record does not read as one is left out.
    QHash<QByteArray, Entry> entries;
    const bool whole = ForEachEntry(bytes, [&entries](qsizetype, const EntryView& entry) {
        if (const std::optional<Seen> seen = SeenOf(entry.Record))
            entries.insert(entry.Name.toByteArray(), {entry.Stat, *seen});
        return true;
    });
    return whole ? std::optional(entries) : std::nullopt;
}

void OutputIndex::Load(Disk& disk, int folder, const QByteArray& name)
{
    std::lock_guard lock(m_mutex);
    m_folder = folder;
    m_name = name;
    m_loaded.clear();
    m_noted.clear();
    m_changed = false;
    if (auto read = CacheFile::Read(disk, folder, name, MaxBytes))
        m_loaded = std::move(read->Bytes), m_savedNs = read->MtimeNs;
    if (!IndexLoaded())
        m_loaded.clear(), m_table.Clear();
}

bool OutputIndex::IndexLoaded()
{
    std::vector<qsizetype> offsets;
    offsets.reserve(std::size_t(m_loaded.size() / 64));
    if (!ForEachEntry(m_loaded, [&offsets](qsizetype offset, const EntryView&) {
            offsets.push_back(offset);
            return true;
        }))
        return false;
    (void)m_table.Build(offsets,
                        [this](qsizetype offset) { return LoadedName(offset); }); // a later entry of a name wins
    return true;
}

QByteArrayView OutputIndex::LoadedName(qsizetype offset) const
{
    Reader in{m_loaded, offset, m_loaded.size()};
    return ReadEntry(in).Name;
}

qsizetype OutputIndex::LoadedOffset(QByteArrayView name) const
{
    return m_table.Find(name, [this](qsizetype offset) { return LoadedName(offset); });
}

std::optional<OutputIndex::Entry> OutputIndex::Lookup(const QByteArray& name) const
{
    if (const auto noted = m_noted.constFind(name); noted != m_noted.cend())
        return *noted;
    const qsizetype offset = LoadedOffset(name);
    if (offset < 0)
        return std::nullopt;
    Reader in{m_loaded, offset, m_loaded.size()};
    const EntryView entry = ReadEntry(in);
    const std::optional<Seen> seen = SeenOf(entry.Record);
    return seen ? std::optional(Entry{entry.Stat, *seen}) : std::nullopt;
}

std::optional<OutputIndex::Seen> OutputIndex::Find(const QByteArray& name,
                                                   const OutputRecord::PhotoIdentity& stat) const
{
    std::shared_lock lock(m_mutex); // workers look at once; only noting writes
    if (stat.MtimeNs >= m_savedNs)  // racily clean: it may have changed within the index's timestamp
        return std::nullopt;
    if (const auto noted = m_noted.constFind(name); noted != m_noted.cend())
        return *noted && (*noted)->Stat == stat ? std::optional((*noted)->What) : std::nullopt;
    // The stat is compared before the record is decoded: a changed output costs no decode.
    const qsizetype offset = LoadedOffset(name);
    if (offset < 0)
        return std::nullopt;
    const QByteArray loaded = m_loaded; // shared, so workers decode outside the lock
    lock.unlock();
    Reader in{loaded, offset, loaded.size()};
    const EntryView entry = ReadEntry(in);
    return entry.Stat == stat ? SeenOf(entry.Record) : std::nullopt;
}

void OutputIndex::Note(const QByteArray& name, const OutputRecord::PhotoIdentity& stat, const Seen& seen)
{
    std::lock_guard lock(m_mutex);
    // A racily clean entry read again is written again, so the next run can trust it.
    const Entry noted{stat, seen};
    const std::optional<Entry> entry = Lookup(name);
    m_changed = m_changed || !entry || !(*entry == noted) || stat.MtimeNs >= m_savedNs;
    m_noted.insert(name, noted);
}

void OutputIndex::Forget(const QByteArray& name)
{
    std::lock_guard lock(m_mutex);
    m_changed = Lookup(name).has_value() || m_changed;
    m_noted.insert(name, std::nullopt);
}

bool OutputIndex::Changed() const
{
    std::shared_lock lock(m_mutex);
    return m_changed;
}

QHash<QByteArray, OutputIndex::Entry> OutputIndex::AllEntries() const
{
    QHash<QByteArray, Entry> entries;
    m_table.ForEach([&](qsizetype offset) {
        Reader in{m_loaded, offset, m_loaded.size()};
        const EntryView entry = ReadEntry(in);
        if (const auto seen = SeenOf(entry.Record))
            entries.insert(entry.Name.toByteArray(), {entry.Stat, *seen});
    });
    for (auto it = m_noted.cbegin(); it != m_noted.cend(); ++it)
        if (*it)
            entries.insert(it.key(), **it);
        else
            entries.remove(it.key());
    return entries;
}

Status OutputIndex::Save(Disk& disk)
{
    std::lock_guard lock(m_mutex);
    if (!m_changed || m_folder < 0)
        return {};
    const QByteArray bytes = Encode(AllEntries());
    Status status = CacheFile::Write(disk, m_folder, m_name, bytes, MaxBytes, &m_savedNs);
    if (status) {
        m_changed = false;
        m_loaded = bytes, m_noted.clear();
        if (!IndexLoaded())
            m_loaded.clear(), m_table.Clear();
    }
    return status;
}
