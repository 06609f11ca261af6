#pragma once

#include "binary/error.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace compound {

using binary::Error;
using binary::ErrorOr;

// A Compound File Binary document, version 3 (512-byte sectors) or 4 (4,096-byte
// sectors), held in memory. Opening checks the header and reads the sector
// table (FAT), the mini sector table and the directory; streams are read on
// request. Every sector number, chain and size is checked against the file, so
// a damaged document gives an error, never a read outside it, a loop or an
// allocation larger than the file. Only the streams directly below the root
// storage are offered, which is all a character file uses.
class Document
{
public:
    static constexpr char Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

    // 'format' starts every message ("ACS: ..."), as with binary::Reader.
    static ErrorOr<Document> open(QByteArray data, QLatin1StringView format);

    // Names of the streams below the root, in directory order.
    QStringList streamNames() const;
    // Names are compared without regard to case, as the container does.
    bool hasStream(const QString &name) const;
    ErrorOr<QByteArray> stream(const QString &name) const;

private:
    struct Private;
    explicit Document(std::shared_ptr<const Private> d);
    std::shared_ptr<const Private> d;
};

} // namespace compound
