#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

// Small deterministic helpers shared by the picture generators: the same
// source always gives byte-identical pictures.
namespace pictures {

// A tiny linear congruential generator: reproducible on every platform,
// unlike std::rand or the distributions of <random>.
class Random
{
public:
    explicit Random(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // A value in [0, limit).
    int below(int limit) { return limit > 0 ? int(next() % std::uint32_t(limit)) : 0; }
    double unit() { return (next() & 0xFFFFFF) / double(0x1000000); }

private:
    std::uint32_t m_state;
};

// Writes a picture; exits the tool with a message on failure.
void save(const QImage &image, const QString &path, const char *format = nullptr, int quality = -1);

// A star field that tiles seamlessly: stars near an edge wrap to the other side.
QImage starField(int width, int height, std::uint32_t seed, int starCount);

// A word in golden-yellow rounded letters on black, width x height at 1x;
// scale 2 draws the same picture at twice the resolution (for "@2x" files).
QImage goldenWord(const QString &word, int width, int height, int scale = 1);

} // namespace pictures
