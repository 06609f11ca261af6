// The background tiles, their thumbnails and the fonts window's texture.
// Every texture is a function of the position within its tile that repeats
// with the tile's size (noise lattices, cell patterns and waves with a whole
// number of periods across), so copies laid edge to edge join without seams.
#include "pictures.h"

#include "drawing.h"

#include <QDir>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace pictures {

namespace {

// Used wherever a sine or cosine must complete whole periods across a tile.
constexpr double Pi = 3.14159265358979323846;
// High enough that the textures keep their fine grain, low enough that the
// files stay small.
constexpr int TileQuality = 90;
// The side of the tile chooser's thumbnails; a tile already this size is used as it is.
constexpr int ThumbnailSide = 100;

// Mixes a lattice place (a, b) and a seed into 32 bits with multiplies, xors and shifts; the same
// three inputs always give the same value, which is what lets every texture repeat exactly.
// Unsigned arithmetic wraps modulo 2^32 by the language's rules.
std::uint32_t hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed)
{
    std::uint32_t h = seed ^ (a * 0x8DA6B343u) ^ (b * 0xD8163841u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double hashUnit(std::uint32_t a, std::uint32_t b, std::uint32_t seed)
{
    // Keeps the low 24 bits and divides by 2^24, giving a value from 0 up to but not including 1.
    return (hash(a, b, seed) & 0xFFFFFF) / double(0x1000000);
}

int wrap(int value, int period)
{
    // C++ % keeps the sign of value, so wrap(-1, 4) first gets -1 and then 3, the cell at the far
    // edge; period must be positive.
    const int r = value % period;
    return r < 0 ? r + period : r;
}

double fade(double t)
{
    // 6t^5 - 15t^4 + 10t^3: fade(0) = 0, fade(0.5) = 0.5, fade(1) = 1, with zero slope at both
    // ends so neighbouring cells meet without creases.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Smooth value noise over a lattice of cellsX by cellsY cells that wraps at
// the tile's edges; u and v run from 0 to 1 across the tile. Result 0 to 1.
double noise(double u, double v, int cellsX, int cellsY, std::uint32_t seed)
{
    // At u = 1, x equals cellsX and wraps to cell 0, the same lattice values as at u = 0, which is
    // why the right edge matches the left.
    const double x = u * cellsX;
    const double y = v * cellsY;
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    // For u = 0.3 and cellsX = 4, x = 1.2, x0 = 1 and fx = fade(0.2), about 0.058.
    const double fx = fade(x - x0);
    const double fy = fade(y - y0);
    // Every corner value comes from the wrapped index, so a cell past the edge reads the cell on
    // the far side.
    auto at = [&](int i, int j) {
        return hashUnit(std::uint32_t(wrap(i, cellsX)), std::uint32_t(wrap(j, cellsY)), seed);
    };
    // Blends the two top corners by fx, the two bottom corners the same way, then those two
    // results by fy.
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Fractal noise: octaves of doubling lattices, each still wrapping.
double fbm(double u, double v, int cells, int octaves, std::uint32_t seed, double gain = 0.5,
           int cellsY = 0)
{
    double sum = 0;
    double amplitude = 1;
    double total = 0;
    int cx = cells;
    // cellsY 0 means a square lattice of cells by cells; a positive value stretches the lattice
    // one way.
    int cy = cellsY > 0 ? cellsY : cells;
    for (int octave = 0; octave < octaves; ++octave) {
        // Each octave gets its own seed, offset by octave * 7919, so its lattice is not a copy of
        // the coarser one.
        sum += amplitude * noise(u, v, cx, cy, seed + std::uint32_t(octave) * 7919u);
        total += amplitude;
        amplitude *= gain;
        // Doubling keeps every octave a whole number of cells across, so each still wraps.
        cx *= 2;
        cy *= 2;
    }
    // Dividing by the sum of amplitudes keeps the result within 0 to 1; for 3 octaves at gain 0.5
    // that sum is 1 + 0.5 + 0.25 = 1.75.
    return sum / total;
}

// The two distances and the cell of one spot in the cellular pattern; second minus nearest is
// small near a border between two cells, and the textures draw their edges from it.
struct Cells
{
    double nearest = 0;  // distance to the nearest cell point, in cell units
    double second = 0;   // distance to the second nearest
    std::uint32_t id = 0; // which cell the point belongs to
};

// Cellular pattern over cells x cells jittered points, wrapping at the edges.
Cells voronoi(double u, double v, int cells, std::uint32_t seed, double jitter = 0.85)
{
    const double x = u * cells;
    const double y = v * cells;
    const int cx = int(std::floor(x));
    const int cy = int(std::floor(y));
    // Both distances start far above any real one, so the first point checked becomes nearest.
    Cells result{1e9, 1e9, 0};
    // Looks two cells out each way, 25 cells in all; a point lies within jitter/2 of its cell's
    // centre, so the default 0.85 moves it at most 0.425.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int i = cx + dx;
            const int j = cy + dy;
            // The offset is hashed from the wrapped cell, so the points repeat, while the place
            // uses the unwrapped i and j, so distances stay continuous across the tile's edge.
            const auto wi = std::uint32_t(wrap(i, cells));
            const auto wj = std::uint32_t(wrap(j, cells));
            const double px = i + 0.5 + (hashUnit(wi, wj, seed) - 0.5) * jitter;
            // The y offset hashes the same cell with a changed seed, so it differs from the x
            // offset.
            const double py = j + 0.5 + (hashUnit(wi, wj, seed ^ 0x9E3779B9u) - 0.5) * jitter;
            const double d = std::hypot(px - x, py - y);
            // A new nearest pushes the old one down to second; a point between the two replaces
            // only second.
            if (d < result.nearest) {
                result.second = result.nearest;
                result.nearest = d;
                // Numbers the wrapped cell row by row, so each of the cells x cells cells has its
                // own id, the same on both sides of a seam.
                result.id = wi + wj * std::uint32_t(cells);
            } else if (d < result.second) {
                result.second = d;
            }
        }
    }
    return result;
}

using Stops = std::initializer_list<std::pair<double, QColor>>;

// The colour at t along a ramp of colour stops (t clamped to the ramp).
QColor ramp(Stops stops, double t)
{
    // Needs at least one stop, with positions in rising order.
    const auto *first = stops.begin();
    const auto *last = stops.end() - 1;
    if (t <= first->first)
        return first->second;
    if (t >= last->first)
        return last->second;
    // Finds the first stop at or past t and blends linearly from the one before; with stops at 0
    // and 0.45, t = 0.225 gives f = 0.5, halfway, each channel rounded.
    for (const auto *stop = first; stop != last; ++stop) {
        const auto *next = stop + 1;
        if (t <= next->first) {
            const double f = (t - stop->first) / (next->first - stop->first);
            const QColor &a = stop->second;
            const QColor &b = next->second;
            return QColor(int(std::lround(a.red() + (b.red() - a.red()) * f)),
                          int(std::lround(a.green() + (b.green() - a.green()) * f)),
                          int(std::lround(a.blue() + (b.blue() - a.blue()) * f)));
        }
    }
    return last->second;
}

QColor shade(const QColor &color, double factor)
{
    // Each channel is scaled and held to 0..255, so 200 times 1.3 gives 255, not 260; the result
    // is opaque.
    auto channel = [factor](int c) { return std::clamp(int(std::lround(c * factor)), 0, 255); };
    return QColor(channel(color.red()), channel(color.green()), channel(color.blue()));
}

QColor mix(const QColor &a, const QColor &b, double f)
{
    // f = 0 gives a, f = 1 gives b, and values outside stay at an end.
    f = std::clamp(f, 0.0, 1.0);
    return QColor(int(std::lround(a.red() + (b.red() - a.red()) * f)),
                  int(std::lround(a.green() + (b.green() - a.green()) * f)),
                  int(std::lround(a.blue() + (b.blue() - a.blue()) * f)));
}

double smoothstep(double edge0, double edge1, double x)
{
    // Needs edge0 < edge1; below edge0 it gives 0, above edge1 1, and halfway, as in
    // smoothstep(0.55, 0.8, 0.675), 0.5.
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A texture: the colour of pixel (x, y) of a tile of width w and height h.
using Texture = std::function<QColor(int x, int y, int w, int h)>;

QImage render(int width, int height, const Texture &texture)
{
    // Each pixel of a Format_RGB32 image is one QRgb, so a scan line can be written as an array of
    // them.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // The texture is called once per pixel with the full tile size, so it works out u and v
        // itself.
        for (int x = 0; x < width; ++x)
            line[x] = texture(x, y, width, height).rgb();
    }
    return image;
}

// Per-pixel grain that repeats with the tile because it hashes pixel places.
double grain(int x, int y, std::uint32_t seed)
{
    return hashUnit(std::uint32_t(x), std::uint32_t(y), seed);
}

QImage blueMarble(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        // u and v run from 0 at the left or top to just under 1 at the right or bottom, the
        // coordinates every noise call here takes.
        const double u = double(x) / w, v = double(y) / h;
        const double turbulence = fbm(u, v, 4, 5, 11);
        // u + 2v gives one period across and two down, so the vein wraps; the turbulence bends it,
        // and the absolute value makes a dark line where the sine crosses zero.
        const double vein = std::abs(std::sin(2 * Pi * (u + 2 * v) + 7 * turbulence));
        // The power 0.35 lifts all but the near-zero values, keeping the dark veins thin.
        const double t = 0.55 * fbm(u, v, 3, 4, 12) + 0.45 * std::pow(vein, 0.35);
        return ramp({{0.0, QColor(8, 20, 70)}, {0.45, QColor(22, 55, 140)},
                     {0.8, QColor(60, 110, 200)}, {1.0, QColor(200, 220, 255)}},
                    t);
    });
}

QImage granite(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const double base = fbm(u, v, 8, 4, 21);
        QColor color = ramp({{0.0, QColor(95, 92, 96)}, {1.0, QColor(175, 170, 168)}}, base);
        const double speck = grain(x, y, 22);
        // speck is uniform, so about 10% of pixels turn dark, 5% pale and 5% reddish; > 0.95 is
        // tested before > 0.90 so the two bands do not overlap.
        if (speck < 0.10)
            color = QColor(35, 33, 36);
        else if (speck > 0.95)
            color = QColor(225, 215, 210);
        else if (speck > 0.90)
            color = QColor(170, 120, 115);
        // A second grain scales the colour by 0.9 to 1.1.
        return shade(color, 0.9 + 0.2 * grain(x, y, 23));
    });
}

QImage wood(int w, int h, std::uint32_t seed, const QColor &light, const QColor &dark, bool across)
{
    return render(w, h, [=](int x, int y, int w, int h) {
        double u = double(x) / w, v = double(y) / h;
        // Swapping u and v turns the rings to run across the tile instead of down it.
        if (across)
            std::swap(u, v);
        // Rings run down the board: a whole number of them across the tile.
        const double warp = fbm(u, v, 2, 3, seed);
        // 5u adds five whole rings from left to right, and the warp is wrapping noise, so both
        // edges match.
        const double ring = u * 5 + 1.2 * warp;
        // Cubing narrows the sine's peaks, so the dark bands near t = 1 are thinner than the light
        // wood between them.
        const double profile = std::pow(0.5 + 0.5 * std::sin(2 * Pi * ring), 3.0);
        // A lattice 60 cells across and 3 down gives fibres stretched along the board; seed + 1
        // keeps it apart from the warp.
        const double fibre = noise(u, v, 60, 3, seed + 1);
        const double t = 0.75 * profile + 0.25 * fibre;
        return mix(light, dark, t);
    });
}

QImage parchment(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        // Gain 0.6 keeps more of the finer octaves than 0.5 does, giving a blotchier cloud.
        const double cloud = fbm(u, v, 3, 5, 41, 0.6);
        // Stains start where the second noise passes 0.55, are full from 0.8, and tint by at most
        // 45%.
        const double stain = smoothstep(0.55, 0.8, fbm(u, v, 2, 3, 42));
        QColor color = ramp({{0.0, QColor(214, 190, 140)}, {1.0, QColor(250, 238, 205)}}, cloud);
        color = mix(color, QColor(180, 140, 85), 0.45 * stain);
        return shade(color, 0.97 + 0.06 * grain(x, y, 43));
    });
}

QImage denim(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        // A twill: diagonal ribs four pixels apart.
        const bool rib = (x + y) % 4 < 2;
        const double fade = fbm(u, v, 4, 3, 51);
        QColor color = rib ? QColor(40, 70, 130) : QColor(70, 100, 160);
        color = mix(color, QColor(150, 170, 205), 0.35 * fade);
        return shade(color, 0.88 + 0.24 * grain(x, y, 52));
    });
}

QImage brushedMetal(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        // The streak lattices have 2 and 5 cells across but h/2 and h down, so they change fast
        // down the tile and slowly along it, giving horizontal brush marks; at h = 100 that is 50
        // and 100 cells.
        const double streak = 0.6 * noise(u, v, 2, h / 2, 61) + 0.4 * noise(u, v, 5, h, 62);
        // One cosine period across, wobbled by a whole sine period down, so the sheen wraps too.
        const double sheen = 0.5 + 0.5 * std::cos(2 * Pi * (u + 0.3 * std::sin(2 * Pi * v)));
        const double t = 0.65 * streak + 0.35 * sheen;
        return ramp({{0.0, QColor(120, 124, 130)}, {1.0, QColor(215, 218, 224)}}, t);
    });
}

QImage water(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const double n = fbm(u, v, 3, 3, 71);
        // a has two periods across, b three down and one across, both bent by the same wrapping
        // noise.
        const double a = std::sin(2 * Pi * (2 * u + 1.5 * n));
        const double b = std::sin(2 * Pi * (3 * v + 1.5 * n + u));
        // |a * b| is near zero along the zero lines of either wave, so the sixth power leaves thin
        // bright caustics there and dark water elsewhere.
        const double caustic = std::pow(1.0 - std::abs(a * b), 6.0);
        const QColor deep = ramp({{0.0, QColor(0, 60, 110)}, {1.0, QColor(0, 120, 160)}}, n);
        return mix(deep, QColor(190, 240, 250), caustic);
    });
}

QImage sunset(int w, int h)
{
    return render(w, h, [](int x, int y, int, int h) {
        const double v = double(y) / h;
        // t is 0 at the top, 1 in the middle and 0 again at the bottom, so stacked tiles meet on
        // matching rows.
        const double t = 0.5 - 0.5 * std::cos(2 * Pi * v);
        QColor color = ramp({{0.0, QColor(60, 30, 95)}, {0.5, QColor(200, 70, 90)},
                             {0.8, QColor(245, 140, 60)}, {1.0, QColor(255, 205, 120)}},
                            t);
        // A touch of grain keeps the gradient from banding.
        return shade(color, 0.985 + 0.03 * grain(x, y, 81));
    });
}

QImage bricks(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        constexpr int rows = 4;
        constexpr int perRow = 2;
        // On a 100 x 100 tile: 4 rows of 25 pixels, 2 bricks of 50 per row.
        const int brickHeight = h / rows;
        const int brickWidth = w / perRow;
        const int row = y / brickHeight;
        // Odd rows shift by half a brick and % w carries it round the right edge; with 4 rows the
        // top row below a tile is unshifted again. For x = 40 in row 1, shifted = 65: column 1,
        // inX = 15.
        const int shifted = (x + (row % 2) * brickWidth / 2) % w;
        const int column = shifted / brickWidth;
        const int inX = shifted % brickWidth;
        const int inY = y % brickHeight;
        // The first 2 pixels of each brick at its left and top are mortar.
        const bool mortar = inX < 2 || inY < 2;
        const double n = fbm(u, v, 6, 3, 91);
        if (mortar)
            return shade(QColor(190, 185, 170), 0.85 + 0.2 * n);
        // One tone per row and column, so each brick is even apart from noise and grain.
        const double tone = hashUnit(std::uint32_t(row), std::uint32_t(column), 92);
        QColor color = ramp({{0.0, QColor(140, 45, 30)}, {0.5, QColor(170, 70, 45)}, {1.0, QColor(125, 60, 45)}}, tone);
        return shade(color, 0.8 + 0.3 * n + 0.08 * grain(x, y, 93));
    });
}

QImage grass(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const double base = fbm(u, v, 4, 4, 101);
        // 50 cells across and 8 down give tall narrow streaks, the blades.
        const double blades = noise(u, v, 50, 8, 102);
        const double t = 0.5 * base + 0.5 * blades;
        return ramp({{0.0, QColor(20, 70, 20)}, {0.6, QColor(50, 125, 40)}, {1.0, QColor(130, 190, 70)}}, t);
    });
}

QImage sand(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        // Four ripples down the tile, bent by wrapping noise.
        const double ripple = 0.5 + 0.5 * std::sin(2 * Pi * (4 * v + 0.6 * fbm(u, v, 3, 3, 111)));
        const double t = 0.6 * ripple + 0.4 * fbm(u, v, 8, 3, 112);
        QColor color = ramp({{0.0, QColor(195, 160, 105)}, {1.0, QColor(240, 215, 165)}}, t);
        return shade(color, 0.9 + 0.2 * grain(x, y, 113));
    });
}

QImage clouds(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const double n = fbm(u, v, 3, 5, 121, 0.55);
        // Noise below 0.42 is open sky, above 0.72 full cloud, smoothly blended between.
        const double cover = smoothstep(0.42, 0.72, n);
        return mix(QColor(70, 130, 210), QColor(250, 252, 255), cover);
    });
}

QImage cork(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const Cells c = voronoi(u, v, 14, 131);
        // The tone comes from the cell id, so each granule keeps one shade.
        const double tone = hashUnit(c.id, 0, 132);
        QColor color = ramp({{0.0, QColor(150, 100, 55)}, {1.0, QColor(215, 165, 105)}}, tone);
        // Within 0.25 cell units of a border the colour blends toward dark brown, the gaps between
        // granules.
        const double edge = smoothstep(0.0, 0.25, c.second - c.nearest);
        color = mix(QColor(95, 60, 30), color, edge);
        return shade(color, 0.88 + 0.24 * grain(x, y, 133));
    });
}

QImage linen(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        // Both thread waves repeat every 4 pixels and over is a 2 x 2 checker, so 100-pixel tiles
        // wrap.
        const double warp = 0.5 + 0.5 * std::sin(2 * Pi * x / 4.0);
        const double weft = 0.5 + 0.5 * std::sin(2 * Pi * y / 4.0);
        const bool over = ((x / 2) + (y / 2)) % 2 == 0;
        const double thread = over ? warp : weft;
        // 4 cells across and 25 down give slubs stretched down the threads.
        const double slub = noise(u, v, 4, 25, 141);
        const double t = 0.6 * thread + 0.4 * slub;
        return ramp({{0.0, QColor(180, 165, 135)}, {1.0, QColor(235, 225, 200)}}, t);
    });
}

QImage diamondPlate(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        // 20-pixel cells give 5 across and 5 down on a 100-pixel tile.
        constexpr int cell = 20;
        const int cx = x / cell, cy = y / cell;
        // Ridges lean one way or the other in a checkerboard.
        const double lx = (x % cell) - cell / 2.0 + 0.5;
        const double ly = (y % cell) - cell / 2.0 + 0.5;
        const bool lean = (cx + cy) % 2 == 0;
        const double a = lean ? (lx + ly) : (lx - ly);
        const double b = lean ? (lx - ly) : (lx + ly);
        // A ridge is a bar under 2.2 units thick across one diagonal and under 8.5 long along the
        // other; the sign of a picks the lit or shaded half.
        const bool ridge = std::abs(a) < 2.2 && std::abs(b) < 8.5;
        const double base = fbm(u, v, 5, 3, 151);
        QColor color = ramp({{0.0, QColor(130, 134, 140)}, {1.0, QColor(185, 188, 194)}}, base);
        if (ridge)
            color = a < 0 ? QColor(230, 232, 236) : QColor(95, 98, 104);
        return color;
    });
}

QImage velvet(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        // One fold across, bent by wrapping noise; pile adds fine 16-cell noise in 2 octaves.
        const double fold = 0.5 + 0.5 * std::sin(2 * Pi * (u + 0.5 * fbm(u, v, 2, 3, 161)));
        const double pile = fbm(u, v, 16, 2, 162);
        const double t = 0.75 * fold + 0.25 * pile;
        return ramp({{0.0, QColor(70, 0, 15)}, {0.7, QColor(150, 15, 35)}, {1.0, QColor(205, 60, 75)}}, t);
    });
}

QImage slate(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        // Three layers down the tile, bent by noise.
        const double layers = 0.5 + 0.5 * std::sin(2 * Pi * (3 * v + 0.8 * fbm(u, v, 2, 4, 171)));
        const double t = 0.5 * layers + 0.5 * fbm(u, v, 6, 4, 172);
        QColor color = ramp({{0.0, QColor(45, 52, 62)}, {1.0, QColor(100, 110, 122)}}, t);
        return shade(color, 0.94 + 0.12 * grain(x, y, 173));
    });
}

QImage terracotta(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        // Two tiles across and down, 50 pixels each on a 100-pixel tile, with 3 pixels of grout at
        // their left and top.
        const int side = w / 2;
        const int cx = x / side, cy = y / side;
        const int inX = x % side, inY = y % side;
        if (inX < 3 || inY < 3)
            return shade(QColor(205, 195, 180), 0.9 + 0.15 * grain(x, y, 181));
        const double tone = hashUnit(std::uint32_t(cx), std::uint32_t(cy), 182);
        QColor color = ramp({{0.0, QColor(175, 80, 40)}, {1.0, QColor(210, 115, 65)}}, tone);
        // Each tile is lit from the top left.
        const double bevel = 1.0 + 0.12 * (1.0 - double(inX + inY) / side);
        return shade(color, bevel * (0.85 + 0.25 * fbm(u, v, 8, 3, 183)));
    });
}

QImage leather(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const Cells c = voronoi(u, v, 10, 191, 0.9);
        // crease is 0 on cell borders, giving shade 0.6, and 1 from 0.18 units in, where the
        // colour darkens outward by 0.25 * nearest.
        const double crease = smoothstep(0.0, 0.18, c.second - c.nearest);
        const double t = fbm(u, v, 4, 4, 192);
        QColor color = ramp({{0.0, QColor(90, 45, 20)}, {1.0, QColor(150, 85, 40)}}, t);
        return mix(shade(color, 0.6), shade(color, 1.0 - 0.25 * c.nearest), crease);
    });
}

QImage cobblestones(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const Cells c = voronoi(u, v, 5, 201, 0.7);
        // gap below 0.04 is dark mortar and above 0.14 stone, with a soft blend between.
        const double gap = c.second - c.nearest;
        const double tone = hashUnit(c.id, 1, 202);
        QColor stone = ramp({{0.0, QColor(105, 100, 95)}, {0.5, QColor(150, 140, 125)}, {1.0, QColor(125, 115, 110)}}, tone);
        // Each stone is brightest at its point and darkens outward by half its distance, which
        // rounds it.
        stone = shade(stone, 1.15 - 0.5 * c.nearest + 0.15 * fbm(u, v, 10, 2, 203));
        return mix(QColor(45, 42, 38), stone, smoothstep(0.04, 0.14, gap));
    });
}

QImage nebula(int w, int h)
{
    // One star per 160 pixels, 62 on a 100 x 100 tile; the field wraps on its own.
    QImage stars = starField(w, h, 0xBEEF22u, w * h / 160);
    const QImage clouds = render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const double n = fbm(u, v, 3, 5, 211, 0.55);
        const double m = fbm(u, v, 2, 4, 212);
        const QColor hue = mix(QColor(120, 30, 150), QColor(30, 80, 170), m);
        // Clouds show only where n passes 0.4 and reach at most 75% of the hue.
        return mix(QColor(0, 0, 0), hue, smoothstep(0.4, 0.85, n) * 0.75);
    });
    // Add the glow to the stars, channel by channel.
    for (int y = 0; y < h; ++y) {
        auto *out = reinterpret_cast<QRgb *>(stars.scanLine(y));
        const auto *glow = reinterpret_cast<const QRgb *>(clouds.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Adding and capping at 255 keeps both stars and glow, never darkening either; both
            // images are RGB32 of the same size.
            out[x] = qRgb(std::min(255, qRed(out[x]) + qRed(glow[x])),
                           std::min(255, qGreen(out[x]) + qGreen(glow[x])),
                           std::min(255, qBlue(out[x]) + qBlue(glow[x])));
        }
    }
    return stars;
}

QImage rust(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const double n = fbm(u, v, 4, 5, 221, 0.6);
        // Green patina covers the places where a second noise passes 0.6, fully from 0.75.
        const double patina = smoothstep(0.6, 0.75, fbm(u, v, 3, 4, 222));
        QColor color = ramp({{0.0, QColor(90, 35, 15)}, {0.5, QColor(165, 75, 30)}, {1.0, QColor(215, 130, 60)}}, n);
        color = mix(color, QColor(70, 160, 135), patina);
        return shade(color, 0.9 + 0.2 * grain(x, y, 223));
    });
}

QImage frost(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const Cells big = voronoi(u, v, 4, 231);
        const Cells small = voronoi(u, v, 12, 232);
        // Borders of the 4-cell pattern show in full white, those of the 12-cell pattern at 60%;
        // max keeps the stronger.
        const double lines = std::max(1.0 - smoothstep(0.0, 0.08, big.second - big.nearest),
                                      0.6 * (1.0 - smoothstep(0.0, 0.1, small.second - small.nearest)));
        const QColor ice = ramp({{0.0, QColor(150, 190, 225)}, {1.0, QColor(215, 235, 250)}}, fbm(u, v, 3, 4, 233));
        return mix(ice, QColor(255, 255, 255), lines);
    });
}

QImage stainedGlass(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const Cells c = voronoi(u, v, 5, 241);
        // Each pane takes one hue from its cell id, at 70% saturation and 85% value.
        const double hue = hashUnit(c.id, 2, 242);
        QColor glass = QColor::fromHsvF(float(hue), 0.7f, 0.85f).toRgb();
        glass = shade(glass, 1.1 - 0.35 * c.nearest + 0.1 * fbm(u, v, 8, 2, 243));
        // Lead lines: dark where the gap is under 0.05, glass from 0.1.
        return mix(QColor(25, 25, 30), glass, smoothstep(0.05, 0.1, c.second - c.nearest));
    });
}

QImage tartan(int w, int h)
{
    // One sett of stripes across the tile, the same down it.
    auto stripe = [](int p, int size) -> QColor {
        // Stripes are placed by the fraction of the side, so t = 0.33 falls in red and t = 0.95 in
        // the near-black band.
        const double t = double(p) / size;
        if (t < 0.30)
            return QColor(20, 60, 40);
        if (t < 0.36)
            return QColor(200, 30, 40);
        if (t < 0.62)
            return QColor(20, 40, 95);
        if (t < 0.66)
            return QColor(230, 200, 80);
        if (t < 0.94)
            return QColor(20, 60, 40);
        return QColor(15, 15, 20);
    };
    return render(w, h, [stripe](int x, int y, int w, int h) {
        // The twill takes the warp's colour on one diagonal, the weft's on the other.
        const bool warp = (x + y) % 4 < 2;
        // Weight 0.3 keeps 70% of the stripe across, 0.7 keeps 70% of the stripe down.
        const QColor color = mix(stripe(x, w), stripe(y, h), warp ? 0.3 : 0.7);
        return shade(color, 0.93 + 0.14 * grain(x, y, 251));
    });
}

QImage rainbow(int w, int h)
{
    return render(w, h, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        // Hue goes once round the colour wheel along the diagonal; hue 0 and 1 are the same red,
        // so the edges match.
        const double hue = std::fmod(u + v, 1.0);
        const QColor color = QColor::fromHsvF(float(hue), 0.45f, 0.95f).toRgb();
        return shade(color, 0.985 + 0.03 * grain(x, y, 261));
    });
}

// The 28 tiles in chooser order, each 100 x 100 pixels: the quiz window's
// cell is 100 pixels on a common screen, and a larger tile would show only
// its top-left part there, cut off with a hard seam at every cell edge.
QImage tile(int n)
{
    // 28 and any n outside 1 to 27 give the rainbow.
    switch (n) {
    case 1: return blueMarble(100, 100);
    case 2: return granite(100, 100);
    case 3: return wood(100, 100, 31, QColor(200, 150, 95), QColor(125, 75, 35), false);
    case 4: return parchment(100, 100);
    case 5: return denim(100, 100);
    case 6: return brushedMetal(100, 100);
    case 7: return water(100, 100);
    // The same starField as the resource picture, with its own seed and 38 stars.
    case 8: return starField(100, 100, 0x51A12u, 38);
    case 9: return sunset(100, 100);
    case 10: return bricks(100, 100);
    case 11: return grass(100, 100);
    case 12: return sand(100, 100);
    case 13: return clouds(100, 100);
    case 14: return cork(100, 100);
    case 15: return linen(100, 100);
    case 16: return diamondPlate(100, 100);
    case 17: return velvet(100, 100);
    case 18: return slate(100, 100);
    case 19: return terracotta(100, 100);
    case 20: return leather(100, 100);
    case 21: return cobblestones(100, 100);
    case 22: return nebula(100, 100);
    case 23: return wood(100, 100, 232, QColor(110, 65, 35), QColor(45, 22, 10), true);
    case 24: return rust(100, 100);
    case 25: return frost(100, 100);
    case 26: return stainedGlass(100, 100);
    case 27: return tartan(100, 100);
    default: return rainbow(100, 100);
    }
}

// A tile shown in a 100 x 100 box: the tile itself, or scaled down whole
// should a tile ever be drawn larger.
QImage thumbnail(const QImage &tile)
{
    if (tile.size() == QSize(ThumbnailSide, ThumbnailSide))
        return tile;
    // Ignoring the aspect ratio squeezes a non-square tile into the square box.
    return tile.scaled(ThumbnailSide, ThumbnailSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The fonts window's backdrop: soft blue blotches, 80 x 80 pixels.
QImage blueMottle()
{
    // 80 x 80 rather than 100; the noise wraps at any size since it works in u and v.
    return render(80, 80, [](int x, int y, int w, int h) {
        const double u = double(x) / w, v = double(y) / h;
        const double n = fbm(u, v, 4, 4, 271, 0.55);
        const QColor color = ramp({{0.0, QColor(20, 45, 120)}, {0.5, QColor(45, 85, 170)}, {1.0, QColor(110, 150, 220)}}, n);
        return shade(color, 0.96 + 0.08 * grain(x, y, 272));
    });
}

} // namespace

void writeTilePictures(const QString &dir)
{
    const QDir out(dir);
    // The number n is both the chooser position and the file name.
    for (int n = 1; n <= TileCount; ++n)
        save(tile(n), out.filePath(QStringLiteral("%1.jpg").arg(n)), "JPEG", TileQuality);
}

void writeAppearancePictures(const QString &dir)
{
    QDir out(dir);
    // mkpath is relative to dir and creates dir too if it is missing; failure ends the tool with
    // status 1, as save does.
    if (!out.mkpath(QStringLiteral("thumbnails"))) {
        std::fprintf(stderr, "parlenta-pictures: cannot create %s/thumbnails\n", qPrintable(dir));
        std::exit(1);
    }
    for (int n = 1; n <= TileCount; ++n)
        save(thumbnail(tile(n)), out.filePath(QStringLiteral("thumbnails/%1.jpg").arg(n)), "JPEG", TileQuality);
    // Saved as PNG, since no format is given and the suffix decides.
    save(blueMottle(), out.filePath(QStringLiteral("bluemottle.png")));
}

} // namespace pictures
