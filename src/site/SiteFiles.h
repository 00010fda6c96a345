// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one owner of a site's files: it names, opens, reads, writes, removes and stats every file
// of a site, always relative to the opened site folder and its opened thumbs/, thumbs/2x/ and
// web/ folders (openat, O_NOFOLLOW, O_DIRECTORY), so no name can lead outside the site. A
// generated file is never written through a link nor created through a dangling one; a page
// is written through a link only when the link and its target belong to the user running us.
// Every call goes through the disk seam and reports a Status with the system's reason.
// Each folder is listed once a run: the listing is kept, with the names our own writes and
// removals change, until the next run starts (ForgetListings) or the site is opened again.
// Once the folders are open, the const functions are safe on any thread; so is opening one
// area while another is listed.

#include "site/OutputIndex.h"
#include "site/OutputRecord.h"
#include "util/Disk.h"
#include "util/Status.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class SiteFiles {
public:
    /// The folders of a site that hold files we make.
    enum class Area { Site, Thumbs, Sharp, Web };

    explicit SiteFiles(Disk& disk = Disk::Real());
    ~SiteFiles();
    SiteFiles(const SiteFiles&) = delete;
    SiteFiles& operator=(const SiteFiles&) = delete;

    /// The disk every call goes through.
    Disk& UsedDisk() const { return m_disk; }

    /// Opens the site folder (a link the user named as the folder is followed); earlier
    /// folders are closed first.
    Status Open(const QString& folder);
    /// Closes every folder.
    void Close();
    bool IsOpen() const { return m_folders[0] >= 0; }
    /// The site folder as it was opened.
    const QString& Folder() const { return m_folder; }

    /// The path of an area relative to the site: "", "thumbs", "thumbs/2x", "web".
    static QString AreaPath(Area area);
    /// A file of an area as a log line names it: "thumbs/_thumb_a.jpg", "index.html".
    static QString ShownPath(Area area, const QString& name);

    /// One photo of the site folder: a regular file once links are followed.
    struct Photo {
        QString Name;
        OutputRecord::PhotoIdentity Identity;
    };
    /// The regular files (links followed) directly in the site folder whose names isPhoto
    /// accepts, in the order the file system lists them, each with its identity; with sidecars,
    /// from the same listing also the regular files (never links) whose names isSidecar accepts.
    /// The names are looked at by that many workers, so both tests must be safe on any thread.
    Status ListPhotos(const std::function<bool(const QString&)>& isPhoto, QList<Photo>* photos, int workers = 1,
                      const std::function<bool(const QString&)>& isSidecar = {},
                      QList<Photo>* sidecars = nullptr) const;

    /// Opens a photo for reading: only a regular file (a link to one is followed), never
    /// blocking on a fifo or device. The caller closes *fd with CloseFile.
    Status OpenPhoto(const QString& name, int* fd, OutputRecord::PhotoIdentity* identity) const;
    void CloseFile(int fd) const;
    /// The photo's identity now, links followed; fails for anything but a regular file.
    Status StatPhoto(const QString& name, OutputRecord::PhotoIdentity* identity) const;

    /// Opens an area's folder, making it first when create is true and it is missing. A link
    /// or anything else that is not a plain folder is refused ("it is a link; remove it").
    /// Sharp lies inside Thumbs, which must be open first.
    Status OpenArea(Area area, bool create);
    /// True when the area's folder was opened.
    bool AreaOpen(Area area) const { return m_folders[int(area)] >= 0; }

    /// What lies at one output's name.
    struct Output {
        enum Kind {
            Missing,    ///< nothing, or its area is not open
            NotRegular, ///< a link, a folder or anything else that is not a regular file
            Torn,       ///< a regular file that is not a whole picture of its name's format (a crash cut it)
            Unrecorded, ///< a whole picture without our record (an older version made it)
            Recorded    ///< a whole picture with our record
        } State = Missing;
        std::optional<OutputRecord::Record> Record;
    };
    /// Looks at one output, as a picture of the format its name ends in: never follows a link.
    /// An output whose stat equals what the area's index noted is not opened.
    Output ReadOutput(Area area, const QString& name) const;
    /// ReadOutput of each name, in order, looked at by that many workers.
    std::vector<Output> ReadOutputs(Area area, const QStringList& names, int workers) const;
    /// True when a regular file (not a link) lies at the name.
    bool HasRegularFile(Area area, const QString& name) const;

    /// Replaces or creates a generated output, flushing nothing: SyncAll flushes data and names.
    /// A crash before it may leave the output Torn, which the next run makes again. Refused when a link or another
    /// non-file lies at the name.
    Status WriteOutput(Area area, const QString& name, const QByteArray& bytes) const;
    /// Removes one regular file of an area; a link or a folder is refused and stays.
    Status RemoveOutput(Area area, const QString& name) const;
    /// The regular files of an area (links, folders and others left out).
    Status ListOutputs(Area area, QStringList* names) const;
    /// Starts a new run: the next look at a folder's names lists it again.
    void ForgetListings();

    /// A generated script beside the pages (orientations.js, thumbs.js, extras.js): its bytes,
    /// nullopt when it is missing; refused when it is a link, not a regular file or larger
    /// than maxBytes.
    Status ReadScript(const QString& name, qint64 maxBytes, std::optional<QByteArray>* bytes) const;
    /// Replaces or creates a script, flushed whole; never through a link.
    Status WriteScript(const QString& name, const QByteArray& bytes, QString* keptNote) const;

    /// A page's bytes, through links that belong to us; nullopt when it (or a link's target) is missing.
    Status ReadPage(const QString& name, std::optional<QByteArray>* bytes) const;
    /// Replaces or creates a page, flushed whole. A page that is a link is written through to
    /// its target (made when missing) only when every link on the way and the target (or, for a
    /// missing target, its folder) belong to the user running us.
    Status WritePage(const QString& name, const QByteArray& bytes, QString* keptNote) const;
    /// True when anything lies at the page's name, a link (dangling or not) included.
    bool PageNameTaken(const QString& name) const;

    /// Removes the temporary files that interrupted writes left in an area; their names.
    QStringList RemoveLeftovers(Area area) const;
    /// Flushes everything written to the site's file system, names included.
    Status SyncAll() const;
    /// True when an area's index has news to write.
    bool IndexesChanged() const;
    /// Writes the areas' indexes that changed; only after a SyncAll that succeeded, so they note
    /// nothing that a crash could still take. A cache: one not written makes the next run read more.
    void SaveIndexes() const;

    /// The user's cache folder for what we keep of an opened site outside it (-1 when it cannot
    /// be had), and the name of this site's file there for what: "<device>-<inode>-<what>".
    int CacheFolder();
    QByteArray CacheName(const QByteArray& what) const;

private:
    /// The folder and the name a page's content belongs at, links followed by the owner rule.
    struct PageTarget {
        int Folder = -1;
        bool OwnFolder = false; ///< Folder was opened here and is closed by the caller
        QByteArray Name;
    };
    Status ResolvePage(const QString& name, PageTarget* target) const;
    Status FollowPageLink(PageTarget* target, int hop) const;
    void ClosePageTarget(const PageTarget& target) const;
    int FolderOf(Area area) const { return m_folders[int(area)]; }
    /// Opens a regular file of an area for reading without following a link; -1 and why otherwise.
    int OpenRegular(Area area, const QByteArray& name, struct stat* info, Status* status) const;

    /// One folder's names as this run listed them, and what our writes and removals changed since.
    struct Listing {
        bool Taken = false;
        std::vector<Disk::Entry> Entries;
        QSet<QByteArray> Added, Removed;
    };
    /// Calls found for each of the area's names: the run's listing (made now when there is
    /// none) with our changes applied, without copying it.
    Status VisitEntries(Area area, const std::function<void(const Disk::Entry&)>& found) const;
    /// Keeps the run's listing of the area true after we wrote (or removed) the name.
    void NoteName(Area area, const QByteArray& name, bool present) const;

    Disk& m_disk;
    QString m_folder;
    std::array<int, 4> m_folders{-1, -1, -1, -1};
    std::array<std::unique_ptr<OutputIndex>, 4> m_indexes; ///< per open output area, when the cache opened
    int m_cacheFolder = -1; ///< the user's cache folder for the indexes, -1 when it cannot be had
    void OpenIndex(Area area);
    /// Per area: workers write outputs while the step's thread may list, and two areas may be listed at once.
    mutable std::array<std::mutex, 4> m_listingMutexes;
    mutable std::array<Listing, 4> m_listings;
};
