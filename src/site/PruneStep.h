// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Prune: the thumbnails, 2x thumbnails and web copies whose photo is gone, found after a fresh
// scan and removed only when the caller agrees. A file whose record names a current photo
// always stays; a file without a record goes by the designed name rule.

#include "site/StepContext.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace PruneStep {

/// Scans afresh and lists the files no photo maps to: thumbnails as "NAME", 2x thumbnails as
/// "2x/NAME", web copies as "web/NAME"; nullopt when there is no list. A folder that is not
/// a plain folder of the site is logged and left out; the others are still looked through.
std::optional<QStringList> FindOrphans(StepContext& context);

/// Removes the named files of FindOrphans, each only while it is a regular file; how many went.
int Remove(StepContext& context, const QStringList& names);

/// FindOrphans, then removes them when confirm agrees; otherwise logs what would go.
void Run(StepContext& context, const std::function<bool(const QStringList& names)>& confirm);

} // namespace PruneStep
