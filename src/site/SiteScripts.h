#pragma once
// The two scripts the thumbnail step keeps beside the pages: thumbs.js (the photos whose
// thumbnail name is not the plain one) and extras.js (whether 2x thumbnails and web copies
// are there). A file of either name that we did not generate is the user's and stays.

#include "site/StepContext.h"

namespace SiteScripts {

/// Writes thumbs.js when a photo has a distinct thumbnail name or the file is there already.
void UpdateThumbsScript(StepContext& context);

/// Writes extras.js when the site publishes 2x thumbnails or web copies, or the file is there.
void UpdateExtrasScript(StepContext& context);

} // namespace SiteScripts
