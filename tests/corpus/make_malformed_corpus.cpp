// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the malformed-input corpus into a folder, e.g. as extra seeds for a fuzzing run.

#include "MalformedCorpus.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::vector<MalformedCorpus::Case> cases = MalformedCorpus::Make();
    if (!MalformedCorpus::WriteTo(QString::fromLocal8Bit(argv[1]), cases))
        return 1;
    std::printf("%zu files\n", cases.size());
    return 0;
}
