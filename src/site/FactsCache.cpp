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
std::optional<QString> CaptionOf(QByteArrayView field)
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

// One entry of the file as it lies there; Whole is false when a part of it is out of its range.
struct EntryView {
    FactsCache::Entry Entry;
    QByteArrayView Name;
    bool Whole = false;
};

// What follows an entry's identities: its name and its facts; false when a part is out of its
// range. Checked, every part is looked at as the file's form demands; unchecked (an entry of
// bytes checked before), only read.
bool ReadNameAndFacts(Reader& in, bool checked, QByteArrayView* name, PhotoFacts* facts)
{
    *name = in.FieldView();
    const QByteArrayView captionField = in.FieldView();
    const std::optional<QString> caption =
        checked || captionField.isEmpty() ? CaptionOf(captionField) : QString::fromUtf8(captionField);
    const bool whole = GetFacts(in, facts) && caption && in.Ok && (!checked || SiteRules::IsPlainFileName(*name));
    facts->Caption = caption.value_or(QString());
    return whole;
}

// The entry where the reader is, checked or not as ReadNameAndFacts.
EntryView ReadEntry(Reader& in, bool checked)
{
    EntryView view;
    view.Entry.Photo = GetIdentity(in);
    view.Entry.Sidecar = GetIdentity(in);
    view.Whole = ReadNameAndFacts(in, checked, &view.Name, &view.Entry.Facts);
    return view;
}

// Calls found(offset, entry) for each entry of whole and exact bytes, in order; false at the
// first entry that is not whole (after which found is not called again).
template <typename Found> bool ForEachEntry(const QByteArray& bytes, Found found)
{
    return FileFraming::ForEachEntry(bytes, Header, [&found](Reader& in, qsizetype offset) {
        const EntryView view = ReadEntry(in, true);
        if (view.Whole)
            found(offset, view);
        return view.Whole;
    });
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
    QHash<QByteArray, Entry> entries;
    bool unique = true; // a name given twice damages the file
    const bool whole = ForEachEntry(bytes, [&](qsizetype, const EntryView& view) {
        const qsizetype before = entries.size();
        entries.insert(view.Name.toByteArray(), view.Entry);
        unique = unique && entries.size() > before;
    });
    return whole && unique ? std::optional(entries) : std::nullopt;
}

void FactsCache::UseLoaded(QByteArray bytes)
{
    m_loaded = std::move(bytes);
    std::vector<qsizetype> offsets;
    offsets.reserve(std::size_t(m_loaded.size() / MinEntryBytes));
    if (!ForEachEntry(m_loaded, [&offsets](qsizetype offset, const EntryView&) { offsets.push_back(offset); }) ||
        !m_table.Build(offsets, [this](qsizetype offset) { return LoadedName(offset); }))
        m_loaded.clear(), m_table.Clear();
}

FactsCache::Entry FactsCache::LoadedEntry(qsizetype offset) const
{
    Reader in{m_loaded, offset, m_loaded.size()};
    return ReadEntry(in, false).Entry;
}

qsizetype FactsCache::LoadedOffset(QByteArrayView name) const
{
    return m_table.Find(name, [this](qsizetype offset) { return LoadedName(offset); });
}

QByteArrayView FactsCache::LoadedName(qsizetype offset) const
{
    Reader in{m_loaded, offset, m_loaded.size()};
    (void)GetIdentity(in), (void)GetIdentity(in);
    return in.FieldView();
}

void FactsCache::Load(Disk& disk, int folder, const QByteArray& name)
{
    m_folder = folder;
    m_name = name;
    m_noted.clear();
    m_notedOnly = 0;
    m_changed = false;
    m_loaded.clear(), m_table.Clear();
    if (auto read = CacheFile::Read(disk, folder, name, MaxBytes)) {
        m_savedNs = read->MtimeNs;
        UseLoaded(std::move(read->Bytes));
    }
}

std::optional<PhotoFacts> FactsCache::Find(const QString& photo, const OutputRecord::PhotoIdentity& identity,
                                           const OutputRecord::PhotoIdentity& sidecar) const
{
    if (identity.MtimeNs >= m_savedNs || sidecar.MtimeNs >= m_savedNs)
        return std::nullopt;
    char buffer[SiteRules::MaxFileNameBytes];
    const QByteArray key = KeyOf(photo, buffer);
    if (const auto noted = m_noted.constFind(key); noted != m_noted.cend())
        return noted->Photo == identity && noted->Sidecar == sidecar ? std::optional(noted->Facts) : std::nullopt;
    const qsizetype offset = LoadedOffset(key);
    if (offset < 0)
        return std::nullopt;
    // The identities come first in the entry: a changed photo costs no decode. The rest was
    // checked when the file was loaded.
    Reader in{m_loaded, offset, m_loaded.size()};
    if (GetIdentity(in) != identity || GetIdentity(in) != sidecar)
        return std::nullopt;
    QByteArrayView name;
    PhotoFacts facts;
    (void)ReadNameAndFacts(in, false, &name, &facts);
    return facts;
}

void FactsCache::Note(const QString& photo, const Entry& entry)
{
    const QByteArray key = fso::EncodePath(photo); // a key the hash keeps: its own bytes
    std::optional<Entry> before;
    if (const auto noted = m_noted.constFind(key); noted != m_noted.cend())
        before = *noted;
    else if (const qsizetype offset = LoadedOffset(key); offset >= 0)
        before = LoadedEntry(offset);
    else
        ++m_notedOnly;
    // A racily clean entry read again is written again, so the next run can trust it.
    m_changed = m_changed || !before || !(*before == entry) || entry.Photo.MtimeNs >= m_savedNs ||
                entry.Sidecar.MtimeNs >= m_savedNs;
    m_noted.insert(key, entry);
}

QHash<QByteArray, FactsCache::Entry> FactsCache::AllEntries() const
{
    QHash<QByteArray, Entry> entries;
    entries.reserve(Count());
    m_table.ForEach([&](qsizetype offset) { entries.insert(LoadedName(offset).toByteArray(), LoadedEntry(offset)); });
    entries.insert(m_noted);
    return entries;
}

void FactsCache::KeepOnly(const QStringList& photos)
{
    QSet<QByteArray> kept;
    for (const QString& photo : photos)
        kept.insert(fso::EncodePath(photo));
    QHash<QByteArray, Entry> entries = AllEntries();
    if (entries.removeIf([&kept](const auto& entry) { return !kept.contains(entry.key()); }) == 0)
        return;
    m_changed = true;
    m_loaded.clear(), m_table.Clear();
    m_noted = std::move(entries);
    m_notedOnly = m_noted.size();
}

Status FactsCache::Save(Disk& disk)
{
    if (!m_changed || m_folder < 0)
        return {};
    QByteArray bytes = Encode(AllEntries());
    Status status = CacheFile::Write(disk, m_folder, m_name, bytes, MaxBytes, &m_savedNs);
    if (status) {
        m_changed = false;
        m_noted.clear(), m_notedOnly = 0;
        UseLoaded(std::move(bytes));
    }
    return status;
}
