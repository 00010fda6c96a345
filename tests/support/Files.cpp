// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-file bytes for tests.

#include "support/Files.h"

#include <QFile>
#include <QTest>

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed check returns from this helper only; the calling test runs on, already marked as
    // failed.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // An empty file gives an empty array instead.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
