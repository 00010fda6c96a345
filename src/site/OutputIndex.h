// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What this program last saw in the outputs of one area folder, so the everyday run costs one
// stat a file and no open: per name, the file's stat data (size, mtime in ns, inode) and what
// its JPEG held (its record, or none). An output whose stat equals its entry is taken as read.
// Kept outside the site, in the user's cache folder (the bytes name this copy's inodes, so a
// site copied or published carries none), read once when the area opens and written back when
// it changed. The file is untrusted input: bounded, checksummed, each record decoded as
// from a JPEG when its entry is asked for. Loading allocates nothing per entry: the file's
// bytes stay as read, with a table of where each entry starts. As in git's index, an entry
// not older than the index file is racily clean: the output may have changed within the same
// timestamp, so it is read again.

#include "site/OutputRecord.h"
#include "util/Disk.h"
#include "util/EntryTable.h"
#include "util/Status.h"

#include <QByteArray>
#include <QHash>

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

class OutputIndex {
public:
    /// What a whole output held when its stat was taken.
    struct Seen {
        std::optional<OutputRecord::Record> Record; ///< nullopt: a whole JPEG without our record
    };

    /// Reads the index file name of the open folder; a missing, oversized or damaged one is an
    /// empty index. Save writes there.
    void Load(Disk& disk, int folder, const QByteArray& name);
    /// What the output held, when its stat equals the entry's and the entry is not racily clean.
    std::optional<Seen> Find(const QByteArray& name, const OutputRecord::PhotoIdentity& stat) const;
    /// Notes what a whole output with this stat holds.
    void Note(const QByteArray& name, const OutputRecord::PhotoIdentity& stat, const Seen& seen);
    /// Drops the entry of a removed or replaced output.
    void Forget(const QByteArray& name);
    /// True when Save would write something.
    bool Changed() const;
    /// Writes the index where it was loaded from, when it changed; the caller has flushed the outputs.
    Status Save(Disk& disk);

    /// The file's bytes for these entries, and the entries of such bytes (nullopt unless whole;
    /// an entry whose record does not read as one left out, as Find takes it for unseen).
    struct Entry {
        OutputRecord::PhotoIdentity Stat;
        Seen What;
        bool operator==(const Entry& other) const { return Stat == other.Stat && What.Record == other.What.Record; }
    };
    static QByteArray Encode(const QHash<QByteArray, Entry>& entries);
    static std::optional<QHash<QByteArray, Entry>> Decode(const QByteArray& bytes);

private:
    /// The entry of the name as it is now (noted, forgotten or loaded), or nullopt.
    std::optional<Entry> Lookup(const QByteArray& name) const;
    /// Where the loaded entry of the name starts in m_loaded, or -1.
    qsizetype LoadedOffset(QByteArrayView name) const;
    /// The name of the loaded entry at the offset.
    QByteArrayView LoadedName(qsizetype offset) const;
    /// Fills m_table from m_loaded; false when an entry is not whole or names no plain file.
    bool IndexLoaded();
    /// Every entry as it is now, the loaded ones whose record decodes and the noted ones.
    QHash<QByteArray, Entry> AllEntries() const;

    mutable std::shared_mutex m_mutex;
    int m_folder = -1; ///< the caller's
    QByteArray m_name;
    QByteArray m_loaded;                             ///< the file's bytes as read
    EntryTable m_table;                              ///< the loaded entries by name
    QHash<QByteArray, std::optional<Entry>> m_noted; ///< since loading: noted entries, nullopt = forgotten
    qint64 m_savedNs = 0;                            ///< the index file's mtime: entries not older are racily clean
    bool m_changed = false;
};
