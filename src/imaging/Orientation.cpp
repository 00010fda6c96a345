// SPDX-License-Identifier: GPL-2.0-or-later
// Orientation: the EXIF value read as one of the eight cases.

#include "imaging/Orientation.h"

Orientation OrientationFromExif(int value)
{
    return value >= 1 && value <= 8 ? Orientation(value) : Orientation::Upright;
}

bool SwapsSides(Orientation orientation)
{
    return int(orientation) >= 5;
}

bool KeepsRowOrder(Orientation orientation)
{
    return orientation == Orientation::Upright || orientation == Orientation::Mirrored;
}
