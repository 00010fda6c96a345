// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The held photos' facts as the steps use them: read only for photos whose identity (or whose
// caption file's) differs from what the facts cache noted, with a caption file NAME.txt beside
// the photo winning over the metadata's caption; the published order (taken-date order when
// asked); and the scan's report of the photos that carry a GPS position.

#include "site/StepContext.h"

namespace SiteFacts {

/// The most bytes of a caption file that are read.
constexpr qint64 MaxSidecarBytes = qint64(64) << 10;
/// The most names the GPS report lists before ", and N more".
constexpr int MaxGpsNames = 10;

/// A photo's caption file: its name up to the last dot, then ".txt" (IMG_1.jpg: IMG_1.txt).
QString SidecarName(const QString& photo);
/// The caption file's name without ".txt", viewed in the photo's name.
QStringView SidecarStem(const QString& photo);
/// True for names ending in ".txt", the names the scan looks at as caption files.
bool IsSidecarName(const QString& name);

/// Loads the facts cache of the held list's site, once a scan.
void LoadCache(StepContext& context);

/// Brings Held.Facts up to date with the held identities, reading only what the cache does not
/// hold, and saves the cache when it changed.
void Update(StepContext& context);

/// The held list's places in the order the pages and orientations.js list them: the list's
/// own, or with taken-date order the photos with a date by it (then by name), those without after.
QList<qsizetype> PublishedOrder(const StepContext& context);

/// Logs "N photo(s) carry a GPS position and are published with it: a.jpg, b.jpg", the names
/// cut after MaxGpsNames with ", and N more"; nothing when none does.
void LogGpsPhotos(StepContext& context);

} // namespace SiteFacts
