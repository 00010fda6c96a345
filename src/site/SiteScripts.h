// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The scripts kept beside the pages: thumbs.js (the photos whose thumbnail name is not the
// plain one), extras.js (whether 2x thumbnails and web copies are there, the further formats
// the pictures are in, whether only web copies are linked, and each photo's size as shown) and
// captions.js (each photo's caption, with captions on). The thumbnail step keeps them current;
// the pages step makes them when they are missing, so a page never asks for a file that is not
// there. A file of any of these names that we did not generate is the user's and stays.

#include "site/StepContext.h"

namespace SiteScripts {

/// Which scripts an update writes.
enum class Scope {
    Changed, ///< every script whose bytes would change
    Missing  ///< only scripts that are not there yet
};

/// Writes thumbs.js for the held list as scope says.
void UpdateThumbsScript(StepContext& context, Scope scope = Scope::Changed);

/// Writes extras.js for what the site publishes as scope says.
void UpdateExtrasScript(StepContext& context, Scope scope = Scope::Changed);

/// Writes captions.js (empty with captions off) for the held list's facts as scope says.
void UpdateCaptionsScript(StepContext& context, Scope scope = Scope::Changed);

} // namespace SiteScripts
