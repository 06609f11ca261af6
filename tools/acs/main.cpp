// parlenta-acs: shows what an Agent character file holds, checks that every
// part of it decodes, and exports animation frames as PNG pictures.

#include "acs/acsfile.h"
#include "acs/acssound.h"

#include "toolcommandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

// A function-local static stream, created on first use and shared by every caller. Its text is
// buffered until it is flushed.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Writes the message and a newline to stderr, flushes, and returns ExitFailed, so callers can
// write "return fail(...)".
int fail(const QString &message)
{
    err() << message << '\n';
    err().flush();
    return toolcli::ExitFailed;
}

QString colorText(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

QString guidText(const QUuid &id)
{
    return id.toString(QUuid::WithBraces).toUpper();
}

// Covers the three enumerators; any other value gives "?".
const char *transitionText(acs::TransitionType type)
{
    switch (type) {
    case acs::TransitionType::ReturnAnimation: return "return";
    case acs::TransitionType::ExitBranches: return "exit branches";
    case acs::TransitionType::None: return "none";
    }
    return "?";
}

// Prints fixed lines in a fixed order and always returns 0.
int info(const acs::CharacterFile &file)
{
    const acs::CharacterInfo &info = file.info();
    QTextStream &o = out();
    o << "Name: " << info.name() << '\n';
    o << "Description: " << info.description() << '\n';
    QStringList languages;
    for (const acs::LocalizedInfo &entry : info.localized)
        languages << QStringLiteral("0x%1").arg(entry.languageId, 4, 16, QLatin1Char('0'));
    o << "Languages: " << languages.join(QLatin1Char(' ')) << '\n';
    o << "GUID: " << guidText(info.guid) << '\n';
    o << "File size: " << file.fileSize() << " bytes\n";
    o << "Size: " << info.width << " x " << info.height << " pixels, palette of " << info.palette.size()
      << " colours, transparent index " << info.transparentIndex << '\n';
    o << "Flags: 0x" << QString::number(info.flags, 16) << '\n';
    if (info.voice) {
        const acs::VoiceInfo &v = *info.voice;
        o << "Voice: engine " << guidText(v.engineId) << ", mode " << guidText(v.modeId) << ", speed "
          << (v.hasSpeed() ? QString::number(v.speed) : QStringLiteral("default")) << ", pitch "
          << (v.hasPitch() ? QString::number(v.pitch) : QStringLiteral("default"));
        // Language, gender, age, dialect and style are printed only when hasExtraData is set.
        if (v.hasExtraData)
            o << ", language 0x" << QString::number(v.languageId, 16) << ", gender " << v.gender << ", age "
              << v.age << ", dialect \"" << v.dialect << "\", style \"" << v.style << '"';
        o << '\n';
    } else {
        o << "Voice: off\n";
    }
    if (info.balloon) {
        const acs::BalloonInfo &b = *info.balloon;
        o << "Balloon: " << b.lines << " lines of " << b.charactersPerLine << " characters, text "
          << colorText(b.textColor) << ", background " << colorText(b.backgroundColor) << ", border "
          << colorText(b.borderColor) << ", font \"" << b.fontName << "\" height " << b.fontHeight << " weight "
          << b.fontWeight << (b.italic ? " italic" : "") << (info.balloonSizeToText() ? ", size to text" : "")
          << (info.balloonAutoHide() ? "" : ", no auto-hide") << (info.balloonAutoPace() ? "" : ", no auto-pace")
          << '\n';
    } else {
        o << "Balloon: off\n";
    }
    o << "Tray icon: " << (info.trayIcon ? "yes" : "no") << '\n';
    o << "Animations: " << file.animations().size() << ", images: " << file.imageCount()
      << ", sounds: " << file.soundCount() << '\n';
    for (const acs::State &state : info.states)
        o << "State " << state.name << ": " << state.animations.join(QStringLiteral(", ")) << '\n';
    return 0;
}

// Decodes every image and its region, then every sound and its wave data. It then renders every
// frame plain and with each of its mouth overlays, and finally the tray icon. It stops at the
// first error through fail(), naming the part, and otherwise prints a one-line OK summary.
int check(acs::CharacterFile &file)
{
    // Rendering uses the images; keep the cache small so that a large
    // character is checked in little memory.
    file.setImageCacheLimit(8 * 1024 * 1024);
    for (int i = 0; i < file.imageCount(); ++i) {
        if (auto image = file.image(i); !image)
            return fail(QStringLiteral("image %1: %2").arg(i).arg(image.errorMessage()));
        if (auto region = file.region(i); !region)
            return fail(QStringLiteral("region of image %1: %2").arg(i).arg(region.errorMessage()));
    }
    for (int i = 0; i < file.soundCount(); ++i) {
        auto sound = file.sound(i);
        if (!sound)
            return fail(QStringLiteral("sound %1: %2").arg(i).arg(sound.errorMessage()));
        if (auto wave = acs::decodeWave(*sound); !wave)
            return fail(QStringLiteral("sound %1: %2").arg(i).arg(wave.errorMessage()));
    }
    // These counters feed only the summary line.
    int frames = 0;
    int overlays = 0;
    for (const acs::Animation &animation : file.animations()) {
        for (int f = 0; f < animation.frames.size(); ++f) {
            if (auto frame = file.renderFrame(animation, f); !frame)
                return fail(QStringLiteral("animation \"%1\" frame %2: %3").arg(animation.name).arg(f).arg(frame.errorMessage()));
            ++frames;
            for (const acs::MouthOverlay &overlay : animation.frames[f].overlays) {
                // Each overlay is rendered as its own picture, using that overlay's mouth shape.
                if (auto frame = file.renderFrame(animation, f, overlay.shape); !frame)
                    return fail(QStringLiteral("animation \"%1\" frame %2 mouth %3: %4")
                                    .arg(animation.name)
                                    .arg(f)
                                    .arg(int(overlay.shape))
                                    .arg(frame.errorMessage()));
                ++overlays;
            }
        }
    }
    if (auto icon = file.trayIcon(); !icon)
        return fail(QStringLiteral("tray icon: %1").arg(icon.errorMessage()));
    out() << "OK: " << file.info().name() << ": " << file.animations().size() << " animations, " << frames
          << " frames, " << overlays << " mouth overlays, " << file.imageCount() << " images, " << file.soundCount()
          << " sounds\n";
    return 0;
}

// Keeps file names portable: letters, digits, '-' and '_' only.
QString safeName(const QString &name)
{
    QString result;
    for (QChar c : name)
        result += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') ? c : QLatin1Char('_');
    return result.isEmpty() ? QStringLiteral("_") : result;
}

// Writes each frame as BASE_NNN.png and each of its mouth overlays as BASE_NNN_mouthS.png. written
// counts pictures across calls. On the first error it returns fail()'s status, and files already
// written stay in place.
int exportAnimation(const acs::CharacterFile &file, const acs::Animation &animation, const QDir &dir, int &written)
{
    const QString base = safeName(animation.name);
    for (int f = 0; f < animation.frames.size(); ++f) {
        auto frame = file.renderFrame(animation, f);
        if (!frame)
            return fail(QStringLiteral("animation \"%1\" frame %2: %3").arg(animation.name).arg(f).arg(frame.errorMessage()));
        // The frame number is padded to three digits, so frame 7 of "Wave" becomes "Wave_007.png";
        // frame 1000 just gets four digits.
        const QString path = dir.filePath(QStringLiteral("%1_%2.png").arg(base).arg(f, 3, 10, QLatin1Char('0')));
        if (!frame->save(path, "PNG"))
            return fail(QStringLiteral("cannot write %1").arg(path));
        ++written;
        for (const acs::MouthOverlay &overlay : animation.frames[f].overlays) {
            auto mouth = file.renderFrame(animation, f, overlay.shape);
            if (!mouth)
                return fail(QStringLiteral("animation \"%1\" frame %2: %3").arg(animation.name).arg(f).arg(mouth.errorMessage()));
            const QString mouthPath = dir.filePath(QStringLiteral("%1_%2_mouth%3.png")
                                                       .arg(base)
                                                       .arg(f, 3, 10, QLatin1Char('0'))
                                                       .arg(int(overlay.shape)));
            if (!mouth->save(mouthPath, "PNG"))
                return fail(QStringLiteral("cannot write %1").arg(mouthPath));
            ++written;
        }
    }
    return 0;
}

// Exports one animation, or every animation and the tray icon when which is empty.
int exportFrames(acs::CharacterFile &file, const QString &which, const QString &dirPath)
{
    QDir dir(dirPath);
    // Creates dirPath and any missing parents, and succeeds when the folder already exists.
    if (!dir.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot make the folder %1").arg(dirPath));
    int written = 0;
    if (which.isEmpty()) {
        // Exporting every animation renders every image, so the cache is bounded here as it is in
        // check.
        file.setImageCacheLimit(8 * 1024 * 1024);
        for (const acs::Animation &animation : file.animations())
            if (int status = exportAnimation(file, animation, dir, written))
                return status;
        auto icon = file.trayIcon();
        if (!icon)
            return fail(QStringLiteral("tray icon: %1").arg(icon.errorMessage()));
        // A null icon is skipped without error, and no tray-icon.png is written.
        if (!icon->isNull()) {
            const QString path = dir.filePath(QStringLiteral("tray-icon.png"));
            if (!icon->save(path, "PNG"))
                return fail(QStringLiteral("cannot write %1").arg(path));
            ++written;
        }
    } else {
        // Looks the animation up by name; a null result means there is none with that name.
        const acs::Animation *animation = file.animation(which);
        if (!animation)
            return fail(QStringLiteral("the character has no animation \"%1\"").arg(which));
        if (int status = exportAnimation(file, *animation, dir, written))
            return status;
    }
    out() << "Wrote " << written << " pictures to " << QDir::toNativeSeparators(dir.absolutePath()) << '\n';
    return 0;
}

} // namespace

// Parses the arguments and validates their shape, returning toolcli usage errors before the
// character file is touched. It then opens the file and runs info, check or export on it.
// toolcli::parse returns a value when main must end at once with that code.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString tool = QStringLiteral("parlenta-acs");
    QCommandLineParser parser;
    toolcli::prepare(parser, QStringLiteral("Shows what an Agent character file (.acs) holds, checks that every part of it\n"
                                            "decodes, and exports animation frames as PNG pictures.\n"
                                            "\n"
                                            "  parlenta-acs info FILE\n"
                                            "  parlenta-acs check FILE\n"
                                            "  parlenta-acs export FILE ANIMATION DIR\n"
                                            "  parlenta-acs export --all FILE DIR"));
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("info, check or export."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The character file."));
    parser.addPositionalArgument(QStringLiteral("ANIMATION"),
                                 QStringLiteral("export: the animation to export (not with --all)."),
                                 QStringLiteral("[ANIMATION]"));
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("export: the folder to write into."),
                                 QStringLiteral("[DIR]"));
    const QCommandLineOption allOption(QStringLiteral("all"),
                                       QStringLiteral("export: every animation and the tray icon."));
    parser.addOption(allOption);
    if (const std::optional<int> done = toolcli::parse(parser, tool, app.arguments()))
        return *done;

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return toolcli::usageError(parser, tool, QStringLiteral("give a command: info, check or export"));
    const QString &command = args[0];
    const bool exporting = command == QLatin1String("export");
    if (!exporting && command != QLatin1String("info") && command != QLatin1String("check"))
        return toolcli::usageError(parser, tool, QStringLiteral("unknown command %1").arg(command));
    if (parser.isSet(allOption) && !exporting)
        return toolcli::usageError(parser, tool, QStringLiteral("--all belongs to export"));
    // The counts include the command: info and check take command and FILE (2), export --all adds
    // DIR (3), and plain export adds ANIMATION and DIR (4).
    const qsizetype expected = !exporting ? 2 : parser.isSet(allOption) ? 3 : 4;
    if (args.size() != expected) {
        const QString shape = !exporting ? QStringLiteral("%1 FILE").arg(command)
                              : parser.isSet(allOption) ? QStringLiteral("export --all FILE DIR")
                                                        : QStringLiteral("export FILE ANIMATION DIR");
        return toolcli::usageError(parser, tool, QStringLiteral("expected %1").arg(shape));
    }
    // The output name is checked before the file is opened, so a bad DIR is reported as a usage
    // error with exit code 2.
    if (exporting) {
        if (const binary::ErrorOr<void> name = toolcli::checkOutputName(args.last()); !name)
            return toolcli::usageError(parser, tool, name.errorMessage());
    }

    auto file = acs::CharacterFile::open(args[1]);
    if (!file)
        return fail(toolcli::aboutFile(args[1], file.errorMessage()));
    int status = toolcli::ExitOk;
    if (command == QLatin1String("info"))
        status = info(*file);
    else if (command == QLatin1String("check"))
        status = check(*file);
    else
        status = exportFrames(*file, parser.isSet(allOption) ? QString() : args[2], args.last());
    // Flushes so that every buffered line reaches stdout before main returns.
    out().flush();
    return status;
}
