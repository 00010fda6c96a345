// SPDX-License-Identifier: GPL-2.0-or-later
// FactsCache: the entries, the racily-clean rule, and the file's form: a header line, then per
// photo both identities, its name, its caption and its other facts, then a checksum of it all.

#include "site/FactsCache.h"

#include "site/SiteRules.h"
#include "util/CacheFile.h"
#include "util/FileFraming.h"
#include "util/fso.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>

using FileFraming::Checksum;
using FileFraming::Put;
using FileFraming::PutField;
using FileFraming::Reader;

namespace {
const QByteArray Header = "quillfen photo facts 1\n";
constexpr qint64 MaxBytes = qint64(64) << 20;
constexpr qsizetype SumBytes = 8;
constexpr qint32 MaxSide = 1 << 20; // beyond any picture we decode
// Two identities, a name of at least a byte and a caption field, and the other facts.
constexpr qsizetype MinEntryBytes = 2 * 24 + (2 + 1) + 2 + (1 + 8 + 4 + 1 + 4 + 4);

void PutIdentity(QByteArray& out, const OutputRecord::PhotoIdentity& identity)
{
    Put(out, identity.Size), Put(out, identity.MtimeNs), Put(out, identity.Inode);
}

OutputRecord::PhotoIdentity GetIdentity(Reader& in)
{
    return {in.Get<qint64>(), in.Get<qint64>(), in.Get<quint64>()};
}

// A caption as the file holds it: valid UTF-8 of a text that is clean already; nullopt otherwise.
std::optional<QString> CaptionOf(const QByteArray& field)
{
    if (field.isEmpty()) // most photos have none
        return QString();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString caption = utf8(field);
    if (utf8.hasError() || PhotoFacts::CleanCaption(caption) != caption)
        return std::nullopt;
    return caption;
}

// The facts after the caption; false when a value is out of its range.
bool GetFacts(Reader& in, PhotoFacts* facts)
{
    const quint8 hasTaken = in.Get<quint8>();
    const TakenTime taken{in.Get<qint64>(), in.Get<qint32>()};
    const quint8 gps = in.Get<quint8>();
    facts->Width = in.Get<qint32>(), facts->Height = in.Get<qint32>();
    if (hasTaken > 1 || gps > 1 || taken.Nanos < 0 || taken.Nanos > 999999999 || facts->Width < 0 ||
        facts->Height < 0 || facts->Width > MaxSide || facts->Height > MaxSide || (!hasTaken && taken != TakenTime()))
        return false;
    facts->Taken = hasTaken ? std::optional(taken) : std::nullopt;
    facts->HasGps = gps == 1;
    return true;
}
// The photo's name as the file system's bytes, the key of its entry. An ASCII name, as most are,
// is copied into buffer and viewed there, so a lookup allocates nothing.
QByteArray KeyOf(const QString& photo, char (&buffer)[SiteRules::MaxFileNameBytes])
{
    if (photo.size() > SiteRules::MaxFileNameBytes ||
        !std::all_of(photo.cbegin(), photo.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return fso::EncodePath(photo);
    std::transform(photo.cbegin(), photo.cend(), buffer, [](QChar c) { return char(c.unicode()); });
    return QByteArray::fromRawData(buffer, photo.size());
}
} // namespace

QByteArray FactsCache::Encode(const QHash<QByteArray, Entry>& entries)
{
    QByteArray out = Header;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const PhotoFacts& facts = it->Facts;
        PutIdentity(out, it->Photo), PutIdentity(out, it->Sidecar);
        PutField(out, it.key());
        PutField(out, facts.Caption.toUtf8());
        const TakenTime taken = facts.Taken.value_or(TakenTime());
        Put(out, quint8(facts.Taken ? 1 : 0)), Put(out, taken.Seconds), Put(out, qint32(taken.Nanos));
        Put(out, quint8(facts.HasGps ? 1 : 0)), Put(out, qint32(facts.Width)), Put(out, qint32(facts.Height));
    }
    Put(out, Checksum(out));
    return out;
}

std::optional<QHash<QByteArray, FactsCache::Entry>> FactsCache::Decode(const QByteArray& bytes)
{
    if (!bytes.startsWith(Header) || bytes.size() < Header.size() + SumBytes)
        return std::nullopt;
    Reader sum{bytes, bytes.size() - SumBytes, bytes.size()};
    if (sum.Get<quint64>() != Checksum(QByteArrayView(bytes).chopped(SumBytes)))
        return std::nullopt;
    Reader in{bytes, Header.size(), bytes.size() - SumBytes};
    QHash<QByteArray, Entry> entries;
    entries.reserve(in.End / MinEntryBytes); // at most that many: no rehash while they are read
    while (in.Ok && in.At < in.End) {
        Entry entry;
        entry.Photo = GetIdentity(in);
        entry.Sidecar = GetIdentity(in);
        const QByteArray name = in.Field();
        const std::optional<QString> caption = CaptionOf(in.Field());
        in.Ok = in.Ok && GetFacts(in, &entry.Facts) && caption && SiteRules::IsPlainFileName(name);
        entry.Facts.Caption = caption.value_or(QString());
        const qsizetype before = entries.size();
        entries.insert(name, entry);
        in.Ok = in.Ok && entries.size() > before; // a name given twice damages the file
    }
    return in.Ok ? std::optional(entries) : std::nullopt;
}

void FactsCache::Load(Disk& disk, int folder, const QByteArray& name)
{
    m_folder = folder;
    m_name = name;
    m_entries.clear();
    m_changed = false;
    if (const auto read = CacheFile::Read(disk, folder, name, MaxBytes)) {
        m_savedNs = read->MtimeNs;
        m_entries = Decode(read->Bytes).value_or(QHash<QByteArray, Entry>());
    }
}

std::optional<PhotoFacts> FactsCache::Find(const QString& photo, const OutputRecord::PhotoIdentity& identity,
                                           const OutputRecord::PhotoIdentity& sidecar) const
{
    char buffer[SiteRules::MaxFileNameBytes];
    const auto entry = m_entries.constFind(KeyOf(photo, buffer));
    if (entry == m_entries.cend() || entry->Photo != identity || entry->Sidecar != sidecar ||
        identity.MtimeNs >= m_savedNs || sidecar.MtimeNs >= m_savedNs)
        return std::nullopt;
    return entry->Facts;
}

void FactsCache::Note(const QString& photo, const Entry& entry)
{
    Entry& noted = m_entries[fso::EncodePath(photo)]; // a key the hash keeps: its own bytes
    // A racily clean entry read again is written again, so the next run can trust it.
    m_changed =
        m_changed || !(noted == entry) || entry.Photo.MtimeNs >= m_savedNs || entry.Sidecar.MtimeNs >= m_savedNs;
    noted = entry;
}

void FactsCache::KeepOnly(const QStringList& photos)
{
    QSet<QByteArray> kept;
    for (const QString& photo : photos)
        kept.insert(fso::EncodePath(photo));
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const bool gone = !kept.contains(it.key());
        m_changed = m_changed || gone;
        it = gone ? m_entries.erase(it) : std::next(it);
    }
}

Status FactsCache::Save(Disk& disk)
{
    if (!m_changed || m_folder < 0)
        return {};
    Status status = CacheFile::Write(disk, m_folder, m_name, Encode(m_entries), MaxBytes, &m_savedNs);
    if (status)
        m_changed = false;
    return status;
}
