// Writes the fuzzer's seed files: characters made by our own writer.
#include "acstestcharacter.h"

#include "acs/acswriter.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: acs_fuzz_seeds DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));

    acs::CharacterData full = acstest::makeCharacter();
    // small is a copy of full without voice, balloon, tray icon and sounds; it keeps the first
    // three images and empties the third.
    acs::CharacterData small = full;
    small.info.voice.reset();
    small.info.balloon.reset();
    small.info.trayIcon.reset();
    small.images.resize(3);
    small.images[2] = acs::ImageEntry{};
    small.sounds.clear();
    // Only the first animation stays. Its first frame played sound 0, which no longer exists once
    // the sound list is cleared, so that frame gets NoSound.
    small.animations = {small.animations[0]};
    small.animations[0].frames[0].soundIndex = acs::Frame::NoSound;
    // bare sets only a size and one default localized entry.
    acs::CharacterData bare;
    bare.info.width = 8;
    bare.info.height = 8;
    bare.info.localized = {{}};

    const std::pair<const char *, const acs::CharacterData *> seeds[] = {
        {"full.acs", &full}, {"small.acs", &small}, {"bare.acs", &bare}};
    for (const auto &[name, character] : seeds) {
        const auto error = acs::saveCharacter(*character, dir.filePath(QLatin1String(name)));
        // A false result carries the message, and the first seed that fails ends the program with
        // 1.
        if (!error) {
            std::fprintf(stderr, "%s\n", qPrintable(error.errorMessage()));
            return 1;
        }
    }
    return 0;
}
