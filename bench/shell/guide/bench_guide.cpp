// The main menu and the navigation window as the main window makes them at
// start: the menu bar of some 400 items from the menu table, and the
// navigation window with its fifteen tile pages, pictures, trees and colours
// shown and painted. The yardstick, in the same run, is a bare window of as
// many stacked pages of labels loading the same picture files, one page shown
// and painted as the window shows one.
#include "bench/support/BenchLogin.h"
#include "bench/support/ModuleArea.h"
#include "platform/ui/MdiHost.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/forms/RootMDI.h"
#include "shell/guide/GuidForm.h"
#include "shell/guide/ModuleFrame.h"
#include "shell/guide/TileControl.h"
#include "shell/menu/MainMenu.h"

#include <QApplication>
#include <QDirIterator>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QStackedWidget>
#include <benchmark/benchmark.h>

#include <chrono>

using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

using bench::settle;

// The pictures of the tiles of the navigation window's pages, page by page.
std::vector<QStringList> pagePictures()
{
    std::vector<QStringList> pages;
    for (const char *code : {"ZDH", "JBZL", "QTGL", "CGGL", "XSGL", "CKGL", "SCGL", "KHGL", "CWGL", "BBZX", "XTGL",
                             "YDHLWBG", "WLYX", "FZGJ"}) {
        const QString folder = programFile(QStringLiteral("Image/") + QString::fromLatin1(code));
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.png")}, QDir::Files);
        while (it.hasNext())
            files.append(it.next());
        pages.push_back(files);
    }
    return pages;
}

void BM_BuildMainMenu(benchmark::State &state)
{
    for (auto _ : state) {
        QMainWindow window;
        MainMenu menu(&window);
        benchmark::DoNotOptimize(menu.item(QStringLiteral("N45")));
    }
}

void BM_OpenNavigationWindow(benchmark::State &state)
{
    BenchLogIn();
    QMainWindow window;
    auto *host = new qui::MdiHost;
    window.setCentralWidget(host);
    TfrmRootMDI::setMainHost(host);
    MainMenu menu(&window);
    window.resize(1280, 800);
    window.show();
    const std::vector<QStringList> pages = pagePictures();
    int pictures = 0;
    for (const QStringList &p : pages)
        pictures += int(p.size());
    double bare = 0, guide = 0;
    for (auto _ : state) {
        // the yardstick does what the window does at its minimum: every page's
        // pictures loaded onto labels of stacked pages, one page shown and
        // painted
        auto t0 = Clock::now();
        {
            QStackedWidget plain;
            for (const QStringList &files : pages) {
                auto *page = new QWidget;
                auto *grid = new QGridLayout(page);
                for (int i = 0; i < files.size(); ++i) {
                    auto *label = new QLabel(page);
                    label->setPixmap(QPixmap(files[i]));
                    grid->addWidget(label, i / 6, i % 6);
                }
                plain.addWidget(page);
            }
            plain.resize(1100, 700);
            plain.show();
            QPixmap painted = plain.grab();
            benchmark::DoNotOptimize(painted);
        }
        auto t1 = Clock::now();
        bare += ms(t0, t1);

        t0 = Clock::now();
        auto *form = new TfrmGuidForm(&window);
        form->Show();
        QPixmap painted = form->grab();
        benchmark::DoNotOptimize(painted);
        t1 = Clock::now();
        guide += ms(t0, t1);
        form->Close();
        settle();
    }
    TfrmRootMDI::setMainHost(nullptr);
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bare / n;
    state.counters["guide_ms"] = guide / n;
    state.counters["ratio"] = guide / bare;
    state.counters["pictures"] = double(pictures);
}

} // namespace

BENCHMARK(BM_BuildMainMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenNavigationWindow)->Unit(benchmark::kMillisecond)->Iterations(30);
