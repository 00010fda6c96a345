// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whole-file bytes for tests: write a fixture, read back what the code under test wrote.

#include <QByteArray>
#include <QString>

/// Writes bytes to path, replacing it; a file that cannot be written fails the test.
void WriteBytes(const QString& path, const QByteArray& bytes);

/// The bytes of the file at path; "<missing>" when it cannot be read.
QByteArray ReadBytes(const QString& path);
