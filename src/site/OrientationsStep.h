// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The orientation step: every photo's EXIF orientation, read on every core, written to
// orientations.js in list order; a stopped step leaves the file as it was.

#include "site/StepContext.h"

namespace OrientationsStep {

/// Rewrites orientations.js from each image's EXIF orientation.
void Run(StepContext& context);

} // namespace OrientationsStep
