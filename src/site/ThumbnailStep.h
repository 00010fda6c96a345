// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The thumbnail step: which photos need which of their files (thumbnail, 2x thumbnail, web
// copies, each as a JPEG and in the further formats asked for), decided from what each file's
// record says, then the files made on every core and reported in list order.

#include "site/PhotoOutputs.h"
#include "site/StepContext.h"

#include <QList>
#include <QSize>

#include <optional>

namespace ThumbnailStep {

/// One photo of the held list that needs files written now.
struct Job {
    qsizetype Index = 0; ///< the photo's place in the held list
    bool Thumb = false;  ///< its JPEG thumbnail is made, the first of the request's files
    PhotoOutputs::Request Request;
};

/// Writes every wanted file that is missing, torn or, as the options say, outdated.
void Run(StepContext& context);

/// The one place that decides which photos of the held list get which files for the box;
/// the areas must be open. thumbRecords, when given, gets each photo's thumbnail record as found.
QList<Job> Plan(const StepContext& context, QSize box,
                QList<std::optional<OutputRecord::Record>>* thumbRecords = nullptr);

/// The box of Thumb W x H; nullopt, logged and counted, when a side is not 1 to 10,000.
std::optional<QSize> ReadThumbBox(StepContext& context);

} // namespace ThumbnailStep
