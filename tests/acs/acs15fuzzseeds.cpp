// Writes the Agent 1.5 fuzzer's seed files from the character built in code:
// the whole file, and the decoded streams one after another.
#include "acs15testcharacter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool save(const QDir &dir, const QByteArray &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: acs15_fuzz_seeds DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));
    // Version 1.31 and version 1.30, whose balloon is a byte shorter.
    bool saved = true;
    for (const uint16_t version : {uint16_t(0x1F), uint16_t(0x1E)}) {
        const acs15test::Character character = acs15test::makeCharacter(version);
        QByteArray streams = QByteArray(1, '\1') + character.character;
        for (const auto &[name, decoded] : character.animations)
            streams += QByteArray("\0SEP\0", 5) + decoded;
        const QByteArray suffix = QByteArray::number(version, 16);
        saved = saved && save(dir, "whole-" + suffix, QByteArray(1, '\0') + character.file())
                && save(dir, "streams-" + suffix, streams);
    }
    return saved ? 0 : 1;
}
