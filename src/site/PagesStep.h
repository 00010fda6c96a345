// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The pages step: index.html and slideshow.html seeded from the templates when missing, then
// the FILES block of each rewritten from the held list; a page whose block is current stays
// untouched, times and all.

#include "site/StepContext.h"

#include <QByteArray>

namespace PagesStep {

/// Seeds missing pages and rewrites the FILES block of both pages.
void Run(StepContext& context);

/// The generated block for the held image list, marker to marker; names that are not valid
/// UTF-8 are left out.
QByteArray BuildFilesBlock(const StepContext& context);

} // namespace PagesStep
