// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the JavaScript string literal of a name. The input is UTF-16 code units (lone
// surrogates included); the literal must be valid UTF-8, hold nothing that could end the
// string or the <script> element, and decode back, by JavaScript's rules, to the same units.

#include "util/modUtil.h"

#include <cstdint>
#include <optional>

namespace {
void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// Characters that must never stand unescaped in the literal.
bool MustBeEscaped(char16_t c)
{
    return c < 0x20 || c == 0x7f || c == u'<' || c == 0x2028 || c == 0x2029 || QChar::isSurrogate(c);
}

std::optional<char16_t> HexUnit(const QString& text, qsizetype at)
{
    bool ok = false;
    const uint value = text.mid(at, 4).toUInt(&ok, 16);
    return ok && text.mid(at, 4).size() == 4 ? std::optional<char16_t>(char16_t(value)) : std::nullopt;
}

// The units a JavaScript engine reads from the literal's inside; nullopt for anything it
// would reject or read differently: a bare quote, an unknown escape, a raw control character.
std::optional<QString> DecodeInside(const QString& inside)
{
    QString units;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const QChar c = inside[i];
        const bool pair = c.isHighSurrogate() && i + 1 < inside.size() && inside[i + 1].isLowSurrogate();
        if (c == u'"' || (!pair && MustBeEscaped(c.unicode()) && !c.isLowSurrogate()) ||
            (c.isLowSurrogate() && (i == 0 || !inside[i - 1].isHighSurrogate())))
            return std::nullopt;
        if (c != u'\\') {
            units += c;
            continue;
        }
        const QChar next = i + 1 < inside.size() ? inside[i + 1] : QChar();
        if (next == u'"' || next == u'\\') {
            units += next;
            ++i;
        } else if (next == u'u' && HexUnit(inside, i + 2)) {
            units += QChar(*HexUnit(inside, i + 2));
            i += 5;
        } else
            return std::nullopt;
    }
    return units;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString name;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        name += QChar(char16_t(data[i] | (data[i + 1] << 8)));
    const QByteArray literal = modUtil::JsStringLiteral(name);
    const QString text = QString::fromUtf8(literal);
    Check(text.toUtf8() == literal); // valid UTF-8: nothing was replaced on the way
    Check(text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'));
    Check(!literal.contains('<'));
    const auto decoded = DecodeInside(text.mid(1, text.size() - 2));
    Check(decoded.has_value() && *decoded == name);
    return 0;
}
