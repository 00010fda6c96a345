// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What was last read of each photo's facts (caption, taken time, GPS, upright size), so the
// everyday run opens no photo: per name, the photo's identity and its caption file's when the
// facts were read. An entry whose identities equal the photo's now stands for a read. Kept
// beside the output index in the user's cache; the file is untrusted input: bounded,
// checksummed, decoded exactly. As there, the file's bytes stay as read, with a table of where
// each entry starts, and an entry is decoded when its photo is asked for; an entry not older
// than the file is racily clean: the photo may have changed within the same timestamp, so it
// is read again.

#include "imaging/PhotoFacts.h"
#include "site/OutputRecord.h"
#include "util/Disk.h"
#include "util/EntryTable.h"
#include "util/Status.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <optional>

class FactsCache {
public:
    /// One photo's facts and what they were read from.
    struct Entry {
        OutputRecord::PhotoIdentity Photo;
        OutputRecord::PhotoIdentity Sidecar; ///< the caption file's; the default for none
        PhotoFacts Facts;
        bool operator==(const Entry&) const = default;
    };

    /// Reads the cache file name of the open folder; a missing, oversized or damaged one is empty.
    void Load(Disk& disk, int folder, const QByteArray& name);
    /// The facts noted for the photo, when both identities equal the entry's and it is not racily clean.
    std::optional<PhotoFacts> Find(const QString& photo, const OutputRecord::PhotoIdentity& identity,
                                   const OutputRecord::PhotoIdentity& sidecar) const;
    /// Notes what was read of a photo.
    void Note(const QString& photo, const Entry& entry);
    /// How many photos have an entry.
    qsizetype Count() const { return m_table.Count() + m_notedOnly; }
    /// Drops the entries of photos that are not among photos.
    void KeepOnly(const QStringList& photos);
    /// Writes the file where it was loaded from, when anything changed.
    Status Save(Disk& disk);

    /// The file's bytes for these entries, and the entries of such bytes (nullopt unless whole and exact).
    static QByteArray Encode(const QHash<QByteArray, Entry>& entries);
    static std::optional<QHash<QByteArray, Entry>> Decode(const QByteArray& bytes);

private:
    /// Where the loaded entry of the name starts, or -1; the entry that starts at an offset, and its name.
    qsizetype LoadedOffset(QByteArrayView name) const;
    Entry LoadedEntry(qsizetype offset) const;
    QByteArrayView LoadedName(qsizetype offset) const;
    /// Takes whole and exact bytes as the loaded entries; anything else as none.
    void UseLoaded(QByteArray bytes);
    /// Every entry as it is now: the loaded ones and those noted since.
    QHash<QByteArray, Entry> AllEntries() const;

    int m_folder = -1; ///< the caller's
    QByteArray m_name;
    QByteArray m_loaded;              ///< the file's bytes as read
    EntryTable m_table;               ///< the loaded entries by name
    QHash<QByteArray, Entry> m_noted; ///< since loading, over the loaded entries
    qsizetype m_notedOnly = 0;        ///< noted names without a loaded entry
    qint64 m_savedNs = 0;             ///< the file's mtime: entries not older are racily clean
    bool m_changed = false;
};
