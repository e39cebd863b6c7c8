// Start-up, memory and idle figures of the whole program against a floor program, in one run
// (not run by CTest):
//
//   bench_startup [--runs=N] [--window=SECONDS] [--no-idle] [--cable]
//
// Each run starts this benchmark again as a child process that runs the program as q840vex
// --simulate does (the demo mouse through its receiver, the pad and the headset), and as a child
// that is the floor: a plain Qt Widgets window with the same number of widgets at the program's
// final size. Runs alternate, program and floor, and the medians are reported:
//   - mapped:   start to the first full paint of the window
//   - filled:   start to the page showing what the devices' first reads gave
//   - complete: start to the window at its final size, the page filled and its last full paint
//     (nothing resized or fully repainted for a second after it)
//   - resident memory and heap of the complete window, and of a start hidden in the tray
//   - wake-ups per second of every thread, hidden and shown per editor tab, counted from the
//     threads' context switches over a window of a few seconds (the first run only), with the
//     timer events and queued calls the window's thread handled; --cable: also with the mouse
//     by cable instead of its receiver
// Times are from the parent's clock, started just before the child is; goals are ratios
// against the floor of the same run, never absolute times.
//
// The children run on the Qt platform of the environment (offscreen when there is no display);
// with no notification area (offscreen has none) the program started hidden is minimised.

#include <malloc.h>
#include <time.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/AppEntry.h"
#include "app/CMainWnd.h"
#include "app/PrivateMessages.h"
#include "pages/COrvenixUSBDevice.h"
#include "platform/Paths.h"

using namespace q840;

namespace {

constexpr int kSettleMs = 1000;    // nothing resized or fully repainted for this long: complete
constexpr int kGiveUpMs = 20000;   // a start that never completes
constexpr int kTabSettleMs = 800;  // after a tab is shown, before its wake-ups are counted

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void RunLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

long HeapKb() {
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

// Context switches of every thread by name: each is one wake-up of that thread.
std::map<std::string, long> ThreadSwitches() {
    std::map<std::string, long> result;
    for (const QString& task :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream status(("/proc/self/task/" + task + "/status").toStdString());
        std::string line, name;
        long switches = 0;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) {
                name = line.substr(6);
            } else if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                switches += std::stol(line.substr(24));
            } else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                switches += std::stol(line.substr(27));
            }
        }
        // Threads of one name (the Qt pool's, say) are counted together; a thread that ends
        // in the window takes its count with it, which only errs low.
        result[name] += switches;
    }
    return result;
}

// What the window's thread handles: timer events and queued calls by receiver, which tells who
// keeps it waking.
class EventCount : public QObject {
public:
    std::map<std::string, int> counts;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (qEnvironmentVariableIsSet("BENCH_ALL_EVENTS")) {
            ++counts["type " + std::to_string(int(event->type())) + " " +
                     object->metaObject()->className()];
        }
        if (event->type() == QEvent::Timer || event->type() == QEvent::MetaCall) {
            std::string name = object->metaObject()->className();
            if (!object->objectName().isEmpty()) {
                name += "/" + object->objectName().toStdString();
            } else if (QObject* owner = object->parent()) {
                // A timer without a name: whose it is.
                name += " of " + std::string(owner->metaObject()->className());
                if (!owner->objectName().isEmpty()) {
                    name += "/" + owner->objectName().toStdString();
                }
            }
            ++counts[(event->type() == QEvent::Timer ? "timer " : "call ") + name];
        }
        return false;
    }
};

// Wake-ups per second over `seconds`, by thread name, as "key.name=value" lines.
void PrintWakeups(const std::string& key, int seconds) {
    const auto before = ThreadSwitches();
    EventCount events;
    qApp->installEventFilter(&events);
    QElapsedTimer wall;
    wall.start();
    RunLoopFor(seconds * 1000);
    const double elapsed = wall.nsecsElapsed() / 1e9;
    const auto after = ThreadSwitches();
    qApp->removeEventFilter(&events);
    for (const auto& [name, count] : events.counts) {
        if (count / elapsed >= 0.5) {
            std::printf("%s.event.%s=%.1f\n", key.c_str(), name.c_str(), count / elapsed);
        }
    }
    double total = 0;
    for (const auto& [name, count] : after) {
        const auto was = before.find(name);
        const double perSecond = (count - (was != before.end() ? was->second : 0)) / elapsed;
        total += perSecond;
        if (perSecond >= 0.05) {
            std::printf("%s.thread.%s=%.1f\n", key.c_str(), name.c_str(), perSecond);
        }
    }
    std::printf("%s=%.1f\n", key.c_str(), total);
    std::fflush(stdout);
}

// Watches one top-level window: its full paints and resizes.
class WindowWatch : public QObject {
public:
    QWidget* window = nullptr;
    int64_t firstFullPaint = 0;
    int64_t lastFullPaint = 0;
    int64_t lastResize = 0;
    QSize size;

    bool eventFilter(QObject* object, QEvent* event) override {
        if (window == nullptr || object != window) {
            return false;
        }
        if (event->type() == QEvent::Paint) {
            const auto* paint = static_cast<QPaintEvent*>(event);
            if (paint->rect().contains(window->rect())) {
                lastFullPaint = NowNs();
                if (firstFullPaint == 0) {
                    firstFullPaint = lastFullPaint;
                }
            }
        } else if (event->type() == QEvent::Resize) {
            lastResize = NowNs();
            size = static_cast<QResizeEvent*>(event)->size();
        }
        return false;
    }
    // Nothing changed the window for kSettleMs since `since`.
    bool Settled(int64_t since) const {
        const int64_t last = std::max({since, lastFullPaint, lastResize});
        return NowNs() - last >= int64_t(kSettleMs) * 1000000;
    }
};

CMainWnd* FindMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* wnd = qobject_cast<CMainWnd*>(widget)) {
            return wnd;
        }
    }
    return nullptr;
}

// --- the program as a child ---------------------------------------------------------------------

int RunProgramChild(bool hidden, bool tabs, int windowSeconds, const QString& stateFile) {
    WindowWatch watch;
    qApp->installEventFilter(&watch);
    int64_t filled = 0;
    const int64_t started = NowNs();
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CMainWnd* wnd =
            watch.window != nullptr ? static_cast<CMainWnd*>(watch.window) : FindMainWindow();
        if (wnd == nullptr) {
            return;
        }
        watch.window = wnd;
        if (filled == 0) {
            if (!wnd->FirstReadsDone() || (!hidden && wnd->CurrentPage() == nullptr)) {
                if (NowNs() - started < int64_t(kGiveUpMs) * 1000000) {
                    return;
                }
                std::printf("error=the page was not filled within %d ms\n", kGiveUpMs);
            }
            filled = NowNs();
            poll.setInterval(100);
        }
        if (!watch.Settled(filled)) {
            return;
        }
        poll.stop();
        const int64_t complete = std::max({filled, watch.lastFullPaint, watch.lastResize});
        std::printf("mapped_ns=%lld\nfilled_ns=%lld\ncomplete_ns=%lld\n",
                    static_cast<long long>(watch.firstFullPaint), static_cast<long long>(filled),
                    static_cast<long long>(complete));
        std::printf("width=%d\nheight=%d\nwidgets=%lld\n", wnd->width(), wnd->height(),
                    static_cast<long long>(QApplication::allWidgets().size()));
        std::printf("rss_kb=%ld\nheap_kb=%ld\n", ResidentKb(), HeapKb());
        std::fflush(stdout);
        if (windowSeconds > 0) {
            if (hidden) {
                PrintWakeups("wake.hidden", windowSeconds);
            } else {
                PrintWakeups("wake.shown.start", windowSeconds);
                pages::COrvenixUSBDevice* page = wnd->CurrentPage();
                for (const ScreenshotTab& tab : kScreenshotTabs) {
                    if (!tabs || page == nullptr) {
                        break;
                    }
                    page->ShowFunctionPanel(tab.tab);
                    if (tab.panelOption != nullptr) {
                        if (auto* option = page->findChild<QAbstractButton*>(tab.panelOption)) {
                            option->click();
                        }
                    }
                    RunLoopFor(kTabSettleMs);
                    PrintWakeups(std::string("wake.shown.") + tab.name, windowSeconds);
                }
                // Then into the tray, as a user closes it.
                SendMessageW(wnd->GetHWND(), kMsgTrayIcon, 0, WM_LBUTTONUP);
                RunLoopFor(kTabSettleMs);
                PrintWakeups("wake.tray", windowSeconds);
                std::printf("tray_rss_kb=%ld\ntray_heap_kb=%ld\n", ResidentKb(), HeapKb());
            }
        }
        wnd->Close();
    });
    poll.start();

    StartOptions options;
    options.simulate = true;
    options.simulateStateFile = stateFile;
    options.startHidden = hidden;
    return RunApplication(options);
}

// --- the floor as a child -----------------------------------------------------------------------

int RunFloorChild(int widgets, QSize size, bool hidden) {
    const int64_t started = NowNs();
    QWidget window;
    auto* grid = new QGridLayout(&window);
    const int columns = 40;
    for (int i = 1; i < widgets; ++i) {
        QWidget* w = (i % 3 == 0) ? static_cast<QWidget*>(new QPushButton(QString::number(i)))
                                  : static_cast<QWidget*>(new QLabel(QString::number(i)));
        grid->addWidget(w, i / columns, i % columns);
    }
    window.resize(size);
    WindowWatch watch;
    watch.window = &window;
    qApp->installEventFilter(&watch);
    if (!hidden) {
        window.show();
    }
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!hidden && watch.firstFullPaint == 0 &&
            NowNs() - started < int64_t(kGiveUpMs) * 1000000) {
            return;
        }
        if (!watch.Settled(started)) {
            return;
        }
        poll.stop();
        const int64_t complete = std::max({started, watch.lastFullPaint, watch.lastResize});
        std::printf("mapped_ns=%lld\nfilled_ns=%lld\ncomplete_ns=%lld\n",
                    static_cast<long long>(watch.firstFullPaint), static_cast<long long>(complete),
                    static_cast<long long>(complete));
        std::printf("widgets=%lld\nrss_kb=%ld\nheap_kb=%ld\n",
                    static_cast<long long>(QApplication::allWidgets().size()), ResidentKb(),
                    HeapKb());
        std::fflush(stdout);
        QApplication::quit();
    });
    poll.start();
    return QApplication::exec();
}

// --- the parent ---------------------------------------------------------------------------------

using Figures = std::map<std::string, std::string>;

Figures RunChild(const QStringList& arguments, const QString& home) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program's files, lock and settings in a folder of the run; no session bus, so no
    // desktop session is reached and no other copy answers.
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    QDir().mkpath(home + "/runtime");
    QFile::setPermissions(home + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int64_t start = NowNs();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    Figures figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0) {
            figures[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
        }
    }
    // Times relative to the start of the child.
    for (const char* key : {"mapped", "filled", "complete"}) {
        const auto it = figures.find(std::string(key) + "_ns");
        if (it != figures.end()) {
            const double ms = (std::stoll(it->second) - start) / 1e6;
            figures[std::string(key) + "_ms"] = std::to_string(ms);
        }
    }
    if (child.exitStatus() != QProcess::NormalExit) {
        figures["error"] = "the child crashed";
    }
    return figures;
}

double Number(const Figures& figures, const std::string& key) {
    const auto it = figures.find(key);
    return it != figures.end() ? std::stod(it->second) : 0.0;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintWakeupFigures(const char* title, const Figures& figures, const std::string& prefix) {
    const auto total = figures.find(prefix);
    if (total == figures.end()) {
        return;
    }
    std::printf("  %-22s %7s /s", title, total->second.c_str());
    std::string threads;
    for (const auto& [key, value] : figures) {
        if (key.rfind(prefix + ".thread.", 0) == 0) {
            threads += "  " + key.substr(prefix.size() + 8) + " " + value;
        }
    }
    std::printf("   %s\n", threads.c_str());
    for (const auto& [key, value] : figures) {
        if (key.rfind(prefix + ".event.", 0) == 0) {
            std::printf("  %24s window thread: %s %s/s\n", "",
                        key.substr(prefix.size() + 7).c_str(), value.c_str());
        }
    }
}

int RunParent(int runs, int windowSeconds, bool cable) {
    QTemporaryDir dir;
    const QString home = dir.path();
    std::vector<double> mapped, filled, complete, floorMapped, floorComplete;
    std::vector<double> rss, heap, floorRss, floorHeap;
    Figures idle;
    QString width = "1000", height = "640", widgets = "1";
    for (int run = 0; run < runs; ++run) {
        QStringList programArgs{"--child=program",
                                QString("--window=%1").arg(run == 0 ? windowSeconds : 0)};
        const Figures program = RunChild(programArgs, home + QString("/p%1").arg(run));
        if (program.count("error") != 0) {
            std::fprintf(stderr, "program run %d: %s\n", run, program.at("error").c_str());
            return 1;
        }
        if (run == 0) {
            idle = program;
            width = QString::fromStdString(program.at("width"));
            height = QString::fromStdString(program.at("height"));
            widgets = QString::fromStdString(program.at("widgets"));
        }
        mapped.push_back(Number(program, "mapped_ms"));
        filled.push_back(Number(program, "filled_ms"));
        complete.push_back(Number(program, "complete_ms"));
        rss.push_back(Number(program, "rss_kb") / 1024);
        heap.push_back(Number(program, "heap_kb") / 1024);
        const Figures floor =
            RunChild({"--child=floor", "--widgets=" + widgets, "--size=" + width + "x" + height},
                     home + QString("/f%1").arg(run));
        floorMapped.push_back(Number(floor, "mapped_ms"));
        floorComplete.push_back(Number(floor, "complete_ms"));
        floorRss.push_back(Number(floor, "rss_kb") / 1024);
        floorHeap.push_back(Number(floor, "heap_kb") / 1024);
    }
    const Figures hidden = RunChild(
        {"--child=program", "--hidden", QString("--window=%1").arg(windowSeconds)}, home + "/h");
    const Figures floorHidden = RunChild(
        {"--child=floor", "--hidden", "--widgets=" + widgets, "--size=" + width + "x" + height},
        home + "/fh");

    std::printf("%d runs each, program and floor alternating; %s widgets, window %sx%s\n", runs,
                widgets.toUtf8().constData(), width.toUtf8().constData(),
                height.toUtf8().constData());
    std::printf("%-34s %9s %9s %7s\n", "median", "program", "floor", "ratio");
    auto row = [](const char* what, double program, double floor, const char* unit) {
        std::printf("%-34s %7.1f%s %7.1f%s %7.2f\n", what, program, unit, floor, unit,
                    floor > 0 ? program / floor : 0.0);
    };
    row("start to window mapped", Median(mapped), Median(floorMapped), "ms");
    row("start to the page filled", Median(filled), Median(floorComplete), "ms");
    row("start to the complete window", Median(complete), Median(floorComplete), "ms");
    row("resident memory, shown", Median(rss), Median(floorRss), "MB");
    row("heap, shown", Median(heap), Median(floorHeap), "MB");
    row("resident memory, started hidden", Number(hidden, "rss_kb") / 1024,
        Number(floorHidden, "rss_kb") / 1024, "MB");
    row("heap, started hidden", Number(hidden, "heap_kb") / 1024,
        Number(floorHidden, "heap_kb") / 1024, "MB");
    row("resident memory, shown then tray", Number(idle, "tray_rss_kb") / 1024,
        Number(floorHidden, "rss_kb") / 1024, "MB");
    std::printf("complete window, each run (ms):");
    for (double ms : complete) {
        std::printf(" %.0f", ms);
    }
    std::printf("\nwake-ups per second over %d s (the floor has none), by thread:\n",
                windowSeconds);
    PrintWakeupFigures("started hidden", hidden, "wake.hidden");
    PrintWakeupFigures("shown, page as started", idle, "wake.shown.start");
    for (const ScreenshotTab& tab : kScreenshotTabs) {
        const std::string title = std::string("shown, ") + tab.name;
        PrintWakeupFigures(title.c_str(), idle, std::string("wake.shown.") + tab.name);
    }
    PrintWakeupFigures("shown, then tray", idle, "wake.tray");
    if (cable) {
        // The same with the mouse by cable, where the preview refreshes 30 times a second.
        const QString state = home + "/cable.json";
        QFile file(state);
        file.open(QIODevice::WriteOnly);
        file.write(R"({ "mouse" : { "cablePlugged" : true, "receiverPlugged" : false } })");
        file.close();
        const Figures byCable = RunChild(
            {"--child=program", QString("--window=%1").arg(windowSeconds), "--state=" + state},
            home + "/c");
        std::printf("the mouse by cable:\n");
        PrintWakeupFigures("shown, page as started", byCable, "wake.shown.start");
        for (const ScreenshotTab& tab : kScreenshotTabs) {
            const std::string title = std::string("shown, ") + tab.name;
            PrintWakeupFigures(title.c_str(), byCable, std::string("wake.shown.") + tab.name);
        }
        PrintWakeupFigures("shown, then tray", byCable, "wake.tray");
    }
    return 0;
}

QString OptionValue(const QStringList& arguments, const QString& name, const QString& fallback) {
    for (const QString& arg : arguments) {
        if (arg.startsWith(name + "=")) {
            return arg.mid(name.size() + 1);
        }
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString child = OptionValue(arguments, "--child", "");
    const int windowSeconds = OptionValue(arguments, "--window", "3").toInt();
    if (child == "program") {
        QApplication::setApplicationName(QString::fromLatin1(kProductTitle));
        QApplication::setQuitOnLastWindowClosed(false);
        SetProgramFolder(QCoreApplication::applicationDirPath() + "/..");
        return RunProgramChild(arguments.contains("--hidden"), !arguments.contains("--no-idle"),
                               windowSeconds, OptionValue(arguments, "--state", ""));
    }
    if (child == "floor") {
        const QStringList size = OptionValue(arguments, "--size", "1000x640").split('x');
        return RunFloorChild(OptionValue(arguments, "--widgets", "1").toInt(),
                             QSize(size.value(0).toInt(), size.value(1).toInt()),
                             arguments.contains("--hidden"));
    }
    return RunParent(std::max(1, OptionValue(arguments, "--runs", "5").toInt()),
                     arguments.contains("--no-idle") ? 0 : windowSeconds,
                     arguments.contains("--cable"));
}
