// SPDX-License-Identifier: GPL-2.0-or-later
// Status: building failures from errno values and from our own words.

#include "util/Status.h"

#include "util/fso.h"

Status Status::FromErrno(int error)
{
    Status status;
    status.m_failed = true;
    status.m_error = error;
    status.m_text = fso::ErrorText(error);
    return status;
}

Status Status::Failure(const QString& text, int error)
{
    Status status;
    status.m_failed = true;
    status.m_error = error;
    status.m_text = text;
    return status;
}
