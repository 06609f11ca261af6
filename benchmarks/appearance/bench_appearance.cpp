#include "appearance/colortable.h"
#include "appearance/frmcfonts.h"
#include "appearance/tiledbackground.h"
#include "forms/form.h"
#include "forms/picturebox.h"
#include "forms/twips.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

QImage noiseTile(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y) % 256, (y * 53) % 256, (x ^ y) % 256));
    }
    return image;
}

// A quiz window of 3840 x 2160 pixels whose background has cells of the
// tile's size (100 or 256 pixels): the cell is fixed when the background is
// set up, so the picture goes into the box first. Each iteration repaints the
// whole window at once; "copies" counts the cells a paint really draws.
void BM_TiledRepaint4K(benchmark::State &state)
{
    forms::setTwipsPerPixelOverride(15, 15);
    forms::Form window;
    auto *tileBox = new forms::PictureBox(&window);
    forms::placeControl(tileBox, {300, -240, 1500, 1500});
    const int side = int(state.range(0));
    tileBox->setAutoSize(true);
    tileBox->setPicture(noiseTile(side));
    appearance::TiledBackground *background = appearance::setUpTiledBackground(&window, tileBox);
    window.resize(3840, 2160);
    window.show();
    QCoreApplication::processEvents();
    if (background->cellSize() != QSize(side, side)) {
        state.SkipWithError("the background does not paint cells of the tile's size");
        return;
    }
    for (auto _ : state)
        window.repaint();
    const QSize measured = background->measuredSize();
    state.counters["cell"] = double(background->cellSize().width());
    state.counters["copies"] =
        double(appearance::tilePositions(measured.width(), measured.height(), side, side).size());
}
BENCHMARK(BM_TiledRepaint4K)->Arg(100)->Arg(256)->Unit(benchmark::kMillisecond);

// The palette's drawing on the fonts window's canvas: clear, 455 filled
// swatches, 455 read-backs, 455 outlines.
void BM_DrawPalette(benchmark::State &state)
{
    forms::setTwipsPerPixelOverride(15, 15);
    frmCFonts window;
    window.load();
    for (auto _ : state)
        window.DrawPalette();
    benchmark::DoNotOptimize(CFonts::ColorTable.shownColor(454));
}
BENCHMARK(BM_DrawPalette)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
