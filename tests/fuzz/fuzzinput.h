#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kvt::fuzz {

// The fuzzer's bytes, as the targets take them apart.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size)
        : m_bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))
    {
    }

    const QByteArray &bytes() const { return m_bytes; }

    // A box text from all the bytes. The first byte picks how the rest is read: as Latin-1
    // (every byte a character, as on the line), as UTF-8 (typed text, malformed sequences
    // included), or as raw UTF-16 (any QChar, lone surrogates included), so that every kind of
    // text a user can paste into a box is reached.
    QString text() const { return decoded(m_bytes.mid(1)); }

    // Two box texts, read the same way: the bytes after the first up to the first "|", and
    // those after it.
    std::pair<QString, QString> twoTexts() const
    {
        const QByteArray rest = m_bytes.mid(1);
        const qsizetype cut = rest.indexOf('|');
        if (cut < 0)
            return {decoded(rest), QString()};
        return {decoded(rest.left(cut)), decoded(rest.mid(cut + 1))};
    }

private:
    QString decoded(const QByteArray &bytes) const
    {
        const int mode = m_bytes.isEmpty() ? 0 : static_cast<unsigned char>(m_bytes[0]) % 3;
        switch (mode) {
        case 0:
            return QString::fromLatin1(bytes);
        case 1:
            return QString::fromUtf8(bytes);
        default: {
            QString text(bytes.size() / 2, Qt::Uninitialized);
            std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * sizeof(QChar));
            return text;
        }
        }
    }

    QByteArray m_bytes;
};

// A broken property: the fuzzer sees it as a crash and keeps the input.
[[noreturn]] void broken(const char *property, const QString &input);

} // namespace kvt::fuzz
