// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The scan: the photos directly in the site folder, sorted, each with its identity and its
// thumbnail name, shown in the list with the ones that have no thumbnail marked.

#include "site/StepContext.h"

namespace ScanStep {

/// Lists the images of the site folder, marks missing thumbnails, logs the counts; false
/// (logged and counted) when there is no list.
bool Run(StepContext& context);

/// True when a list of the folder in the folder box is held, scanning it first when not.
bool EnsureScanned(StepContext& context);

/// Reads each held photo's identity again unless the scan of this step just read it; true when it did.
bool RefreshIdentities(StepContext& context);

/// Fills the view's list (when it shows one) from the held list, marking photos without a thumbnail.
void ShowList(StepContext& context);

/// The most bytes of thumbs.js that are read back.
constexpr qint64 MaxThumbsScriptBytes = qint64(16) << 20;

} // namespace ScanStep
