// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The EXIF orientation of a stored picture, as the EXIF reader gives it and as the renditions
// stand a picture upright and the pages turn a thumbnail.

/// The EXIF orientation of a stored picture: how its rows and columns lie against the
/// scene. Each picture shows how the file stores a scene holding an upright "F":
///
///   1 Upright     2 Mirrored    3 Rotated180  4 Flipped
///   888888        888888            88        88
///   88                88            88        88
///   8888            8888          8888        8888
///   88                88            88        88
///   88                88        888888        888888
///
///   5 Transposed  6 Rotated90   7 Transversed 8 Rotated270
///   8888888888    88                    88    8888888888
///   88  88        88  88            88  88        88  88
///   88            8888888888    8888888888            88
///
/// A viewer turns Rotated90 a quarter turn clockwise to show it upright, Rotated270 a
/// quarter turn counter-clockwise. Only the three pure rotations get the pages' CSS rotation.
enum class Orientation {
    Upright = 1,
    Mirrored = 2,
    Rotated180 = 3,
    Flipped = 4,
    Transposed = 5,
    Rotated90 = 6,
    Transversed = 7,
    Rotated270 = 8,
};

/// A photo's orientation from the EXIF value; anything outside 1..8 is Upright.
Orientation OrientationFromExif(int value);

/// True for the orientations whose upright picture swaps width and height (5 to 8).
bool SwapsSides(Orientation orientation);

/// True for the orientations whose upright rows are the stored rows in the same order, each
/// kept or mirrored (1 and 2): such a picture can be written out row by row as it is decoded.
bool KeepsRowOrder(Orientation orientation);
