// SPDX-License-Identifier: GPL-2.0-or-later
// SiteFiles: the opened folders of a site, the no-link rules for generated files, the owner
// rule for pages that are links, and the look at an output's record and whether it is whole.

#include "site/SiteFiles.h"

#include "imaging/OutputFormat.h"
#include "site/LookPool.h"
#include "util/AtomicFile.h"
#include "util/fso.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Shared by NotAFile, OpenArea and OpenRegular, so a link is refused in the same words whether a
// stat showed it or the open failed with ELOOP.
const QString LinkRefused = QStringLiteral("it is a link; remove it");
// FollowPageLink gives up once hop reaches this, so 40 links in a row are followed and the 41st
// fails with ELOOP. It is also what ends a ring of links.
constexpr int MaxLinkHops = 40;

// The folder's name inside its parent, not its path: Sharp is just "2x" because OpenArea opens it
// relative to the Thumbs folder.
QByteArray AreaName(SiteFiles::Area area)
{
    switch (area) {
    case SiteFiles::Area::Site: return {};
    case SiteFiles::Area::Thumbs: return "thumbs";
    case SiteFiles::Area::Sharp: return "2x";
    case SiteFiles::Area::Web: return "web";
    }
    return {};
}

// Serves both for photos and as what an output's index entry is matched by, so a change in size,
// modification time or inode makes a file count as a different one.
OutputRecord::PhotoIdentity IdentityOf(const struct stat& info)
{
    return {qint64(info.st_size), Disk::MtimeNs(info), quint64(info.st_ino)};
}

// Why a name that is not a regular file cannot be used for a file we make.
Status NotAFile(const struct stat& info)
{
    // This case arises for callers whose stat did not follow links. After a stat that follows
    // them, as in OpenPhoto and StatPhoto, the mode is the target's.
    if (S_ISLNK(info.st_mode))
        return Status::Failure(LinkRefused, ELOOP);
    if (S_ISDIR(info.st_mode))
        return Status::FromErrno(EISDIR);
    return Status::Failure(QStringLiteral("not a regular file"));
}

// Meant for pictures already found whole, so a missing record means Unrecorded here, never Torn.
SiteFiles::Output OutputOf(const OutputIndex::Seen& seen)
{
    return {seen.Record ? SiteFiles::Output::Recorded : SiteFiles::Output::Unrecorded, seen.Record};
}

} // namespace

SiteFiles::SiteFiles(Disk& disk) : m_disk(disk) {}

SiteFiles::~SiteFiles()
{
    // Close does not call SaveIndexes; news in the indexes has to be saved before the object goes.
    Close();
}

void SiteFiles::Close()
{
    // Descriptors go back to -1 as they are closed, so a second Close does nothing more and
    // AreaOpen answers false afterwards.
    for (int& fd : m_folders) {
        if (fd >= 0)
            (void)m_disk.Close(fd);
        fd = -1;
    }
    // The indexes were loaded with m_cacheFolder, so they go before that descriptor is closed.
    for (auto& index : m_indexes)
        index.reset();
    if (m_cacheFolder >= 0)
        (void)m_disk.Close(m_cacheFolder);
    m_cacheFolder = -1;
    m_folder.clear();
    ForgetListings();
}

void SiteFiles::ForgetListings()
{
    for (std::size_t area = 0; area < m_listings.size(); ++area) {
        std::lock_guard lock(m_listingMutexes[area]);
        m_listings[area] = {};
    }
}

Status SiteFiles::VisitEntries(Area area, const std::function<void(const Disk::Entry&)>& found) const
{
    // The lock is held while found runs, so found must not call VisitEntries or NoteName for the
    // same area: the mutex is not recursive and the thread would wait for itself.
    std::lock_guard lock(m_listingMutexes[std::size_t(area)]);
    Listing& listing = m_listings[int(area)];
    if (!listing.Taken) {
        // A failed listing leaves Taken false, so the next call tries again instead of working
        // from an incomplete one.
        if (Status status = m_disk.List(FolderOf(area), &listing.Entries); !status)
            return status;
        listing.Taken = true;
    }
    // A listed name that we also wrote is skipped here and reported by the loop over Added, so it
    // comes once. With a.jpg and b.jpg listed, a.jpg rewritten and b.jpg removed, found sees just
    // a.jpg. An unchanged listing needs no set lookups.
    const bool changed = !listing.Removed.isEmpty() || !listing.Added.isEmpty();
    for (const Disk::Entry& entry : listing.Entries)
        if (!changed || (!listing.Removed.contains(entry.Name) && !listing.Added.contains(entry.Name)))
            found(entry);
    // Names get into Added after a successful write of ours, which leaves a regular file, so the
    // type needs no stat.
    for (const QByteArray& name : listing.Added)
        found({name, DT_REG});
    return {};
}

void SiteFiles::NoteName(Area area, const QByteArray& name, bool present) const
{
    // A name is in at most one of the two sets: noting it takes it out of the other first, so a
    // file removed and then written again counts as present.
    std::lock_guard lock(m_listingMutexes[std::size_t(area)]);
    Listing& listing = m_listings[int(area)];
    if (!listing.Taken) // the listing made later sees the name as it is then
        return;
    (present ? listing.Removed : listing.Added).remove(name);
    (present ? listing.Added : listing.Removed).insert(name);
}

Status SiteFiles::Open(const QString& folder)
{
    // Descriptors, indexes and listings of the earlier site must not mix with the new one's. It
    // also means that a failed Open leaves nothing open.
    Close();
    Status status;
    // The folder the user named may itself be reached through a link: that is their choice.
    const int fd = m_disk.OpenAt(AT_FDCWD, fso::EncodePath(folder), O_RDONLY | O_DIRECTORY, 0, &status);
    if (fd < 0)
        return status;
    m_folders[int(Area::Site)] = fd;
    m_folder = folder;
    return {};
}

QString SiteFiles::AreaPath(Area area)
{
    return area == Area::Sharp ? QStringLiteral("thumbs/2x") : QString::fromLatin1(AreaName(area));
}

QString SiteFiles::ShownPath(Area area, const QString& name)
{
    // The site's own area path is empty; joining it would show "/index.html" instead of
    // "index.html".
    return area == Area::Site ? name : AreaPath(area) + u'/' + name;
}

Status SiteFiles::ListPhotos(const std::function<bool(const QString&)>& isPhoto, QList<Photo>* photos, int workers,
                             const std::function<bool(const QString&)>& isSidecar, QList<Photo>* sidecars) const
{
    // The entries that may be photos or caption files: files, links, and those whose type the
    // listing does not tell.
    std::vector<Disk::Entry> entries;
    // Entries are copied out rather than looked at inside the callback, so the stats below run on
    // several workers after the listing's lock is released.
    Status listed = VisitEntries(Area::Site, [&entries](const Disk::Entry& entry) {
        if (entry.Type == DT_REG || entry.Type == DT_LNK || entry.Type == DT_UNKNOWN)
            entries.push_back(entry);
    });
    if (!listed)
        return listed;
    // The workers name and stat them in place; an entry that is neither (a regular file once
    // links are followed, and never a link for a caption file) is left without a name and dropped.
    const auto count = qsizetype(entries.size());
    // New photos go after those already in the list. The resize comes before data() because it may
    // move the storage, and data() detaches the list here, once, so the workers can write through
    // the plain pointer.
    const qsizetype first = photos->size();
    photos->resize(first + count);
    Photo* const found = photos->data() + first;
    std::vector<Photo> foundSidecars(sidecars ? entries.size() : 0);
    // A worker writes just slot i of either list, so no lock is needed and the results keep the
    // listing's order whichever worker finishes first.
    LookPool::ForEach(count, workers, [&](qsizetype i) {
        const Disk::Entry& entry = entries[std::size_t(i)];
        QString name = fso::DecodeName(entry.Name);
        struct stat info {};
        // isPhoto has the first say: a name it accepts is not tried as a sidecar, even when its
        // stat fails.
        if (isPhoto(name)) {
            if (m_disk.StatAt(FolderOf(Area::Site), entry.Name, true, &info) && S_ISREG(info.st_mode))
                found[i] = {std::move(name), IdentityOf(info)};
        } else if (sidecars && entry.Type != DT_LNK && isSidecar(name) &&
                   m_disk.StatAt(FolderOf(Area::Site), entry.Name, false, &info) && S_ISREG(info.st_mode)) {
            foundSidecars[std::size_t(i)] = {std::move(name), IdentityOf(info)};
        }
    });
    // Slots left without a name close up here: of 5 entries with photos in slots 0, 2 and 3, those
    // three remain in that order.
    photos->removeIf([](const Photo& photo) { return photo.Name.isEmpty(); });
    // Empty when sidecars is null, so the null pointer is not touched in the loop.
    for (Photo& sidecar : foundSidecars)
        if (!sidecar.Name.isEmpty())
            sidecars->append(std::move(sidecar));
    return {};
}

Status SiteFiles::OpenPhoto(const QString& name, int* fd, OutputRecord::PhotoIdentity* identity) const
{
    // Looked at before opening, so a fifo or device is never opened, and again once open.
    const QByteArray entry = fso::EncodePath(name);
    struct stat info {};
    if (Status status = m_disk.StatAt(FolderOf(Area::Site), entry, true, &info); !status)
        return status;
    if (!S_ISREG(info.st_mode))
        return NotAFile(info);
    // O_NONBLOCK and O_NOCTTY cover a fifo or terminal that took the name's place after the first
    // look: the open neither waits for a writer nor gains a controlling terminal.
    Status status;
    *fd = m_disk.OpenAt(FolderOf(Area::Site), entry, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, &status);
    if (*fd < 0)
        return status;
    // This overwrites info, so the identity handed out is that of the file actually opened, even
    // if the name was replaced since the first stat.
    if (status = m_disk.Stat(*fd, &info); status && !S_ISREG(info.st_mode))
        status = NotAFile(info);
    if (!status) {
        CloseFile(*fd);
        *fd = -1;
        return status;
    }
    // O_NONBLOCK stays: on a regular file it changes nothing.
    *identity = IdentityOf(info);
    return {};
}

Status SiteFiles::StatPhoto(const QString& name, OutputRecord::PhotoIdentity* identity) const
{
    struct stat info {};
    Status status = m_disk.StatAt(FolderOf(Area::Site), fso::EncodePath(name), true, &info);
    if (status && !S_ISREG(info.st_mode))
        status = NotAFile(info);
    // The identity is written on success alone; on a failure the caller's value stays as it was.
    if (status)
        *identity = IdentityOf(info);
    return status;
}

void SiteFiles::CloseFile(int fd) const
{
    if (fd >= 0)
        (void)m_disk.Close(fd);
}

Status SiteFiles::OpenArea(Area area, bool create)
{
    const int parent = FolderOf(area == Area::Sharp ? Area::Thumbs : Area::Site);
    // EBADF covers a site that is not open, Sharp asked for before Thumbs, and Site itself, which
    // Open alone opens.
    if (parent < 0 || area == Area::Site)
        return Status::FromErrno(EBADF);
    if (AreaOpen(area))
        return {};
    const QByteArray name = AreaName(area);
    struct stat info {};
    Status status = m_disk.StatAt(parent, name, false, &info);
    // Three ways on: a missing folder is made when create is set, a folder goes straight to the
    // open, and a link or other non-folder is refused. Missing without create returns ENOENT
    // below.
    if (!status && status.Error() == ENOENT && create)
        status = m_disk.MakeFolderAt(parent, name, 0777);
    else if (status && !S_ISDIR(info.st_mode))
        return S_ISLNK(info.st_mode) ? NotAFile(info) : Status::FromErrno(ENOTDIR);
    if (!status)
        return status;
    // O_NOFOLLOW is needed despite the stat: a link put at the name in between makes the open fail
    // instead of being followed.
    const int fd = m_disk.OpenAt(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, &status);
    if (fd < 0)
        return status.Error() == ELOOP ? Status::Failure(LinkRefused, ELOOP) : status;
    m_folders[int(area)] = fd;
    // The index is optional: without a cache folder m_indexes stays null and the area is open all
    // the same.
    OpenIndex(area);
    return {};
}

int SiteFiles::CacheFolder()
{
    // Opened at first need and kept until Close. A failure is not remembered, so a later call
    // tries again.
    if (m_cacheFolder < 0) {
        // Unset and empty both mean .cache in the home folder.
        const QByteArray home = qgetenv("XDG_CACHE_HOME");
        const QString cache =
            (home.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : QFile::decodeName(home)) +
            QStringLiteral("/quillfen/outputs");
        if (QDir().mkpath(cache))
            m_cacheFolder = m_disk.OpenAt(AT_FDCWD, fso::EncodePath(cache), O_RDONLY | O_DIRECTORY, 0, nullptr);
    }
    return m_cacheFolder;
}

// Named after the site folder's device and inode, so a copied or moved site starts afresh.
QByteArray SiteFiles::CacheName(const QByteArray& what) const
{
    struct stat site {};
    if (!IsOpen() || !m_disk.Stat(FolderOf(Area::Site), &site))
        return {};
    // For device 2049, inode 131 and the Thumbs index, whose what is "1", this gives "2049-131-1".
    // An empty result means no name could be made, and OpenIndex then goes without an index.
    return QByteArray::number(quint64(site.st_dev)) + '-' + QByteArray::number(quint64(site.st_ino)) + '-' + what;
}

// The area's index lives in the user's cache.
void SiteFiles::OpenIndex(Area area)
{
    // The area's enum value becomes part of the cache file's name, as it is also the place in the
    // arrays of four. Reordering Area would make an index saved for one area load for another.
    const QByteArray name = CacheName(QByteArray::number(int(area)));
    if (CacheFolder() < 0 || name.isEmpty())
        return;
    m_indexes[int(area)] = std::make_unique<OutputIndex>();
    m_indexes[int(area)]->Load(m_disk, m_cacheFolder, name);
}

int SiteFiles::OpenRegular(Area area, const QByteArray& name, struct stat* info, Status* status) const
{
    // O_NOFOLLOW makes a link fail with ELOOP, turned into our own words below; O_NONBLOCK keeps a
    // fifo from holding up the open.
    const int fd = m_disk.OpenAt(FolderOf(area), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, status);
    if (fd < 0) {
        if (status->Error() == ELOOP)
            *status = Status::Failure(LinkRefused, ELOOP);
        return -1;
    }
    // Statted through the descriptor, so info describes the very file whose bytes the caller goes
    // on to read.
    if (*status = m_disk.Stat(fd, info); *status && !S_ISREG(info->st_mode))
        *status = NotAFile(*info);
    if (!*status) {
        CloseFile(fd);
        return -1;
    }
    return fd;
}

SiteFiles::Output SiteFiles::ReadOutput(Area area, const QString& name) const
{
    if (!AreaOpen(area))
        return {};
    const QByteArray entry = fso::EncodePath(name);
    struct stat info {};
    // ENOENT alone counts as Missing. Another stat error, such as a denied permission, is
    // NotRegular, like a link or folder, so the name is not taken for free.
    if (const Status status = m_disk.StatAt(FolderOf(area), entry, false, &info); !status || !S_ISREG(info.st_mode))
        return {status || status.Error() != ENOENT ? Output::NotRegular : Output::Missing, std::nullopt};
    OutputIndex* index = m_indexes[int(area)].get();
    // An index hit answers from the stat alone; the file is not opened.
    if (const auto seen = index ? index->Find(entry, IdentityOf(info)) : std::nullopt)
        return OutputOf(*seen);
    Status status;
    // info is filled anew from the open file, so the note below pairs the record with the identity
    // of the file inspected, not of one replaced since the stat.
    const int fd = OpenRegular(area, entry, &info, &status);
    if (fd < 0)
        return {status.Error() == ENOENT ? Output::Missing : Output::NotRegular, std::nullopt};
    const auto read = [this, fd](qint64 offset, qint64 length, QByteArray* bytes) {
        return bool(m_disk.ReadAt(fd, offset, length, bytes));
    };
    const OutputFormat::Look look = OutputFormat::Inspect(OutputFormat::OfName(name), info.st_size, read);
    CloseFile(fd);
    // Torn is not noted in the index, so such a file is opened and inspected again at the next
    // look.
    if (!look.Whole)
        return {Output::Torn, std::nullopt};
    // A whole picture without a record is noted too, so it need not be opened again just to learn
    // that.
    const OutputIndex::Seen seen{OutputRecord::Decode(look.Comment)};
    if (index)
        index->Note(entry, IdentityOf(info), seen);
    return OutputOf(seen);
}

std::vector<SiteFiles::Output> SiteFiles::ReadOutputs(Area area, const QStringList& names, int workers) const
{
    // Sized beforehand, so workers fill separate slots and outputs[i] belongs to names[i].
    std::vector<Output> outputs(static_cast<std::size_t>(names.size()));
    LookPool::ForEach(names.size(), workers,
                      [&](qsizetype i) { outputs[std::size_t(i)] = ReadOutput(area, names[i]); });
    return outputs;
}

bool SiteFiles::HasRegularFile(Area area, const QString& name) const
{
    struct stat info {};
    return AreaOpen(area) && m_disk.StatAt(FolderOf(area), fso::EncodePath(name), false, &info) &&
           S_ISREG(info.st_mode);
}

Status SiteFiles::WriteOutput(Area area, const QString& name, const QByteArray& bytes) const
{
    if (!AreaOpen(area))
        return Status::FromErrno(EBADF);
    // An output carries its record and its format's end, so one cut by a crash reads as Torn and
    // is made again: its data wait for the step's one SyncAll.
    const QByteArray entry = fso::EncodePath(name);
    // The old note goes before the write, so a failed write or a failed stat afterwards leaves no
    // entry for a file that may have been replaced.
    OutputIndex* index = m_indexes[int(area)].get();
    if (index)
        index->Forget(entry);
    Status written = AtomicFile::Replace(m_disk, FolderOf(area), entry, bytes, Disk::SyncKind::Deferred);
    if (written)
        NoteName(area, entry, true);
    // From here on just the index is concerned: nothing below changes the status, which stays that
    // of the write.
    if (!index || !written)
        return written;
    // What was written is noted as the look at the file would find it, so the next run need not open it.
    const auto fromBytes = [&bytes](qint64 offset, qint64 length, QByteArray* out) {
        *out = bytes.mid(offset, length);
        return true;
    };
    const OutputFormat::Look look = OutputFormat::Inspect(OutputFormat::OfName(name), bytes.size(), fromBytes);
    struct stat info {};
    // Size, time and inode of the new file are known once it is in place, hence a stat after the
    // write. If it fails nothing is noted, and the next look opens the file.
    if (look.Whole && m_disk.StatAt(FolderOf(area), entry, false, &info))
        index->Note(entry, IdentityOf(info), OutputIndex::Seen{OutputRecord::Decode(look.Comment)});
    return written;
}

Status SiteFiles::RemoveOutput(Area area, const QString& name) const
{
    const QByteArray entry = fso::EncodePath(name);
    struct stat info {};
    if (!AreaOpen(area))
        return Status::FromErrno(EBADF);
    if (Status status = m_disk.StatAt(FolderOf(area), entry, false, &info); !status)
        return status;
    if (!S_ISREG(info.st_mode))
        return NotAFile(info);
    if (m_indexes[int(area)])
        m_indexes[int(area)]->Forget(entry);
    Status removed = m_disk.UnlinkAt(FolderOf(area), entry);
    // Noted after a successful unlink alone: a file that could not be removed must stay in the
    // run's listing.
    if (removed)
        NoteName(area, entry, false);
    return removed;
}

Status SiteFiles::ListOutputs(Area area, QStringList* names) const
{
    if (!AreaOpen(area))
        return Status::FromErrno(EBADF);
    // Names are appended to what the list already holds. The stat is spent on entries of unknown
    // type and does not follow links, so a link is left out there too.
    return VisitEntries(area, [&](const Disk::Entry& entry) {
        struct stat info {};
        if (entry.Type == DT_REG || (entry.Type == DT_UNKNOWN &&
                                     m_disk.StatAt(FolderOf(area), entry.Name, false, &info) && S_ISREG(info.st_mode)))
            names->append(fso::DecodeName(entry.Name));
    });
}

Status SiteFiles::ReadScript(const QString& name, qint64 maxBytes, std::optional<QByteArray>* bytes) const
{
    struct stat info {};
    Status status;
    const int fd = OpenRegular(Area::Site, fso::EncodePath(name), &info, &status);
    if (fd < 0) {
        bytes->reset();
        // A missing script is no failure: the status is good and bytes is nullopt, which sets it
        // apart from a script that is there but empty.
        return status.Error() == ENOENT ? Status() : status;
    }
    QByteArray content;
    // The limit is inclusive: with maxBytes 1000 a file of 1000 bytes is read and one of 1001 is
    // refused with EFBIG. Reading at most maxBytes keeps to the limit even if the file grows after
    // the stat.
    if (info.st_size > maxBytes)
        status = Status::Failure(QStringLiteral("larger than %1 bytes").arg(maxBytes), EFBIG);
    else
        status = m_disk.ReadAt(fd, 0, maxBytes, &content);
    CloseFile(fd);
    if (status)
        *bytes = content;
    return status;
}

Status SiteFiles::WriteScript(const QString& name, const QByteArray& bytes, QString* keptNote) const
{
    const QByteArray entry = fso::EncodePath(name);
    // Flushed in full here, unlike an output, so a script does not wait for SyncAll.
    Status written = AtomicFile::Replace(m_disk, FolderOf(Area::Site), entry, bytes, Disk::SyncKind::Full, keptNote);
    if (written)
        NoteName(Area::Site, entry, true);
    return written;
}

bool SiteFiles::PageNameTaken(const QString& name) const
{
    struct stat info {};
    return bool(m_disk.StatAt(FolderOf(Area::Site), fso::EncodePath(name), false, &info));
}

Status SiteFiles::ResolvePage(const QString& name, PageTarget* target) const
{
    *target = {FolderOf(Area::Site), false, fso::EncodePath(name)};
    int hop = 0;
    // One link per turn, until the name is missing or no link. If index.html points to
    // shared/a.html and that to b.html, turn 0 opens shared, turn 1 changes just the name, and
    // turn 2 stops with hop 2 at b.html in shared. On failure target may still own a folder, so
    // callers run ClosePageTarget either way.
    for (;; ++hop) {
        struct stat info {};
        Status status = m_disk.StatAt(target->Folder, target->Name, false, &info);
        if (!status && status.Error() == ENOENT)
            break;
        if (!status)
            return status;
        if (!S_ISLNK(info.st_mode))
            break;
        if (info.st_uid != ::geteuid())
            return Status::Failure(QStringLiteral("it is a link that belongs to another user; remove it"));
        if (Status followed = FollowPageLink(target, hop); !followed)
            return followed;
    }
    // No link was followed, so the page lies in the site folder itself and the owner rule does not
    // apply.
    if (hop == 0)
        return {};
    // Through a link, the content's own file, or for a new one its folder, must be ours too.
    struct stat info {};
    Status status = m_disk.StatAt(target->Folder, target->Name, false, &info);
    if (!status && status.Error() == ENOENT)
        status = m_disk.Stat(target->Folder, &info);
    if (!status)
        return status;
    if (info.st_uid != ::geteuid())
        return Status::Failure(QStringLiteral("it is a link to a file of another user; remove it"));
    return {};
}

Status SiteFiles::FollowPageLink(PageTarget* target, int hop) const
{
    if (hop >= MaxLinkHops)
        return Status::FromErrno(ELOOP);
    QByteArray link;
    if (Status status = m_disk.ReadLinkAt(target->Folder, target->Name, &link); !status)
        return status;
    // Split at the last slash: "../shared/a.html" gives the folder "../shared" and the name
    // "a.html". Without a slash the target lies beside the link, so the folder and its ownership
    // stay.
    const qsizetype slash = link.lastIndexOf('/');
    if (slash < 0) {
        target->Name = link;
        return {};
    }
    // For "/a.html" the part before the slash is empty, which could not be opened, so the root is
    // named outright.
    const QByteArray folder = slash == 0 ? QByteArray("/") : link.left(slash);
    Status status;
    const int fd = m_disk.OpenAt(target->Folder, folder, O_RDONLY | O_DIRECTORY, 0, &status);
    if (fd < 0)
        return status;
    // The old folder is closed after the new one is open, because a relative link is resolved from
    // it. If the open fails, target is unchanged and still the caller's to close.
    ClosePageTarget(*target);
    *target = {fd, true, link.mid(slash + 1)};
    return {};
}

void SiteFiles::ClosePageTarget(const PageTarget& target) const
{
    // A target in the site folder borrows its descriptor from m_folders, which must stay open for
    // the other methods.
    if (target.OwnFolder)
        CloseFile(target.Folder);
}

Status SiteFiles::ReadPage(const QString& name, std::optional<QByteArray>* bytes) const
{
    PageTarget target;
    Status status = ResolvePage(name, &target);
    bytes->reset();
    // ResolvePage has followed the links already, so O_NOFOLLOW refuses one that appeared at the
    // final name since. A failed resolve leaves fd at -1, and the steps below are passed over.
    const int fd =
        status ? m_disk.OpenAt(target.Folder, target.Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, &status) : -1;
    struct stat info {};
    if (fd >= 0 && (status = m_disk.Stat(fd, &info)) && !S_ISREG(info.st_mode))
        status = NotAFile(info);
    QByteArray content;
    if (fd >= 0 && status && (status = m_disk.ReadAt(fd, 0, info.st_size, &content)))
        *bytes = content;
    CloseFile(fd);
    ClosePageTarget(target);
    // ENOENT from any step above counts as no page, including a link whose folder does not exist;
    // bytes is nullopt then.
    return !status && status.Error() == ENOENT ? Status() : status;
}

Status SiteFiles::WritePage(const QString& name, const QByteArray& bytes, QString* keptNote) const
{
    PageTarget target;
    Status status = ResolvePage(name, &target);
    if (status)
        status = AtomicFile::Replace(m_disk, target.Folder, target.Name, bytes, Disk::SyncKind::Full, keptNote);
    // The name noted is the one written, not the one asked for: with index.html a link to
    // home.html beside it, home.html is the file that may be new to the listing.
    if (status && target.Folder == FolderOf(Area::Site))
        NoteName(Area::Site, target.Name, true);
    ClosePageTarget(target);
    return status;
}

QStringList SiteFiles::RemoveLeftovers(Area area) const
{
    // The run's listing tells whether any name of the writer's temporary form is there at all.
    bool temporary = false;
    const auto look = [&temporary](const Disk::Entry& entry) {
        temporary = temporary || AtomicFile::IsTemporaryName(entry.Name);
    };
    // An area that is closed or cannot be listed gives an empty list, just like one with nothing
    // to remove.
    if (!AreaOpen(area) || !VisitEntries(area, look) || !temporary)
        return {};
    QStringList removed;
    for (const QByteArray& name : AtomicFile::RemoveLeftovers(m_disk, FolderOf(area))) {
        // The kept listing still holds these names, so each is noted as gone. This comes after
        // VisitEntries has returned, since NoteName takes the same lock.
        NoteName(area, name, false);
        removed << fso::DecodeName(name);
    }
    return removed;
}

Status SiteFiles::SyncAll() const
{
    // One flush of the file system the site folder lies on stands in for a flush per output, so a
    // step calls it once after its WriteOutput calls.
    return m_disk.SyncFileSystem(FolderOf(Area::Site));
}

void SiteFiles::SaveIndexes() const
{
    // Slots without an index are passed over: Site, areas not open and areas opened without a
    // cache. A failed save is ignored, as the index merely spares reading.
    for (const auto& index : m_indexes)
        if (index)
            (void)index->Save(m_disk);
}

bool SiteFiles::IndexesChanged() const
{
    return std::any_of(m_indexes.begin(), m_indexes.end(), [](const auto& index) { return index && index->Changed(); });
}
