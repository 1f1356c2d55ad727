// Starting the program with a document, measured from outside as a user
// sees it: from the start of the process until its main window is mapped on
// a real X server and painted; then SIGTERM, which must end it cleanly and
// release the document's lock. Beside it, in the same run, a minimal window
// program (a menu bar and a table view over the file read into the ini
// storage) started and measured the same way.
//
// Both run on a private Xvfb started once for the run, without a window
// manager, each start with a home, configuration, data, cache and runtime
// folder of its own (no settings, no other instance), the locale of the
// plan's dates.
//
// When is a window painted? A window that Qt maps has no background of its
// own (it shows what lay beneath: the server's black root), and Qt fills it
// as a whole from its backing store on the first expose. So the window
// counts as painted once the part of it that no other window covers (the
// program's splash may lie above it) holds more than one colour in its
// top and in its bottom half: the menu bar alone does not count, the table
// or chart below it must have drawn too. The pixels are read with
// xcb_get_image every few milliseconds once the window is mapped. The
// figure is that first paint; `mapped_s` tells when the window was mapped.
//
// What the program does once its window shows (ends, overlaps) changes the
// window later: `settled_s` is the time of the window's last change before
// it stood still for two seconds, the nearest outside match of the
// in-process open benchmark, which waits for that work.
//
// Once it has settled, the resident memory of the process and its peak are
// read from /proc, beside the size of the document's text expanded (a
// compressed file unpacked): what holding the plan costs against its bytes.
//
// ORV_STARTUP_PNG_FOLDER, when set, receives each window as it was when it
// counted as painted and when it settled, to look at.
#include "LocalePlanFiles.h"
#include "document/LockFile.h"
#include "document/MemIniFile.h"
#include "tests/common/PrivateXServer.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// The display of the run, started on first use.
const orvtest::TPrivateXServer& Display()
{
    // A black root, so that a window not yet painted is one colour; no
    // reset when the last client leaves, which would refuse connections
    // for a moment between two starts.
    static const orvtest::TPrivateXServer server(QStringLiteral("1600x1200x24"),
                                                 {QStringLiteral("-br"), QStringLiteral("-noreset")});
    return server;
}

template <typename T> using TReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> TReply<T> Owned(T* reply)
{
    return TReply<T>(reply, &std::free);
}

// What the benchmark sees of the display: the top-level windows of a
// process and their pixels.
class TScreen
{
public:
    explicit TScreen(const QByteArray& display) : FConnection(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(FConnection))
            return;
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        FPid = Atom("_NET_WM_PID");
        FType = Atom("_NET_WM_WINDOW_TYPE");
        FNormal = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
    }
    ~TScreen() { xcb_disconnect(FConnection); }
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    bool Connected() const { return !xcb_connection_has_error(FConnection); }

    struct TMainWindow
    {
        xcb_window_t Window = XCB_NONE;
        QRect Geometry;
        // The mapped windows stacked above it, in root coordinates.
        std::vector<QRect> Above;
    };

    // The mapped normal top-level window of process `pid`, if there is one.
    std::optional<TMainWindow> MainWindowOf(qint64 pid)
    {
        // Errors of requests on windows that went away come as events; nobody waits for them.
        while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection))
            std::free(event);
        auto tree = Owned(xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, FRoot), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        // Bottom to top; the requests go out together, the replies are read after.
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_geometry_cookie_t> geometries;
        for (int i = 0; i < count; ++i) {
            attributes.push_back(xcb_get_window_attributes(FConnection, children[i]));
            geometries.push_back(xcb_get_geometry(FConnection, children[i]));
        }
        std::optional<TMainWindow> found;
        for (int i = 0; i < count; ++i) {
            auto attribute = Owned(xcb_get_window_attributes_reply(FConnection, attributes[size_t(i)], nullptr));
            auto geometry = Owned(xcb_get_geometry_reply(FConnection, geometries[size_t(i)], nullptr));
            if (!attribute || !geometry || attribute->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const QRect rect(geometry->x, geometry->y, geometry->width, geometry->height);
            if (found)
                found->Above.push_back(rect);
            else if (IsMainWindowOf(children[i], pid))
                found = TMainWindow{children[i], rect, {}};
        }
        return found;
    }

    // The window's pixels (32 bits each, the depth-24 visual of Xvfb).
    std::optional<QImage> Pixels(const TMainWindow& window)
    {
        const QRect& g = window.Geometry;
        const xcb_get_image_cookie_t request =
            xcb_get_image(FConnection, uint8_t(XCB_IMAGE_FORMAT_Z_PIXMAP), window.Window, 0, 0, uint16_t(g.width()),
                          uint16_t(g.height()), ~0u);
        auto image = Owned(xcb_get_image_reply(FConnection, request, nullptr));
        if (!image || xcb_get_image_data_length(image.get()) != g.width() * g.height() * 4)
            return std::nullopt;
        QImage pixels(g.size(), QImage::Format_RGB32);
        const uint8_t* data = xcb_get_image_data(image.get());
        for (int y = 0; y < g.height(); ++y)
            std::memcpy(pixels.scanLine(y), data + size_t(y) * size_t(g.width()) * 4, size_t(g.width()) * 4);
        return pixels;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        auto reply = Owned(xcb_intern_atom_reply(
            FConnection, xcb_intern_atom(FConnection, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Owned by the process and of the normal type: not its splash, not a popup.
    bool IsMainWindowOf(xcb_window_t window, qint64 pid)
    {
        auto owner = Owned(xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, window, FPid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!owner || xcb_get_property_value_length(owner.get()) != 4 ||
            *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) != uint32_t(pid))
            return false;
        auto type = Owned(xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, window, FType, XCB_ATOM_ATOM, 0, 16), nullptr));
        if (!type)
            return false;
        // The types in order of preference: Qt names a splash screen's
        // normal as its fallback, after the splash type.
        return xcb_get_property_value_length(type.get()) >= int(sizeof(xcb_atom_t)) &&
               *static_cast<const xcb_atom_t*>(xcb_get_property_value(type.get())) == FNormal;
    }

    xcb_connection_t* FConnection;
    xcb_window_t FRoot = XCB_NONE;
    xcb_atom_t FPid = XCB_ATOM_NONE;
    xcb_atom_t FType = XCB_ATOM_NONE;
    xcb_atom_t FNormal = XCB_ATOM_NONE;
};

// More than one colour among the pixels of rows [top, bottom) that no window above covers.
bool ManyColoured(const QImage& pixels, const TScreen::TMainWindow& window, int top, int bottom)
{
    std::optional<QRgb> first;
    for (int y = top; y < bottom; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QPoint at = window.Geometry.topLeft() + QPoint(x, y);
            if (std::any_of(window.Above.begin(), window.Above.end(), [&](const QRect& r) { return r.contains(at); }))
                continue;
            const QRgb colour = line[x] & 0xffffff;
            if (!first)
                first = colour;
            else if (colour != *first)
                return true;
        }
    }
    return false;
}

bool Painted(const QImage& pixels, const TScreen::TMainWindow& window)
{
    const int middle = pixels.height() / 2;
    return ManyColoured(pixels, window, 0, middle) && ManyColoured(pixels, window, middle, pixels.height());
}

// One start of a program with a document, in folders of its own.
class TStart
{
public:
    TStart(const QString& program, const QString& document, const QString& locale) : FDocument(document)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(Display().DisplayName()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("LC_ALL"), locale + QStringLiteral(".UTF-8"));
        environment.insert(QStringLiteral("HOME"), FHome.path());
        for (const char* folder :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = FHome.filePath(QString::fromLatin1(folder));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QString::fromLatin1(folder), path);
        }
        FProcess.setProcessEnvironment(environment);
        FProcess.setWorkingDirectory(FHome.path());
        FProcess.setStandardOutputFile(QProcess::nullDevice());
        // A lock left by an earlier start that failed would change the path the start takes.
        QFile::remove(LockFileNameOf(document));
        FClock.start();
        FProcess.start(program, {document});
    }
    ~TStart()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    TStart(const TStart&) = delete;
    TStart& operator=(const TStart&) = delete;

    struct TTimes
    {
        double Mapped = 0; // seconds from the start
        double Painted = 0;
        double Settled = 0;
    };
    // How long a window must stay unchanged to count as settled, in ms.
    static constexpr int StillFor = 2000;

    // Waits until the process's main window is mapped and painted. An error
    // text when it ends before, or `timeout` passes.
    std::optional<QString> WaitUntilPainted(TScreen& screen, int timeout, TTimes& times)
    {
        if (!FProcess.waitForStarted(10000))
            return QStringLiteral("the program did not start: ") + FProcess.errorString();
        const qint64 pid = FProcess.processId();
        bool mapped = false;
        while (FClock.elapsed() < timeout) {
            if (!screen.Connected())
                return QStringLiteral("the connection to the private display broke");
            if (const std::optional<TScreen::TMainWindow> window = screen.MainWindowOf(pid)) {
                const double now = double(FClock.nsecsElapsed()) / 1e9;
                if (!mapped) {
                    mapped = true;
                    times.Mapped = now;
                }
                const std::optional<QImage> pixels = screen.Pixels(*window);
                if (pixels && Painted(*pixels, *window)) {
                    times.Painted = now;
                    SaveToLookAt(*pixels);
                    return WaitUntilStill(screen, *pixels, timeout, times);
                }
            }
            // The pause between looks, and a look whether it has ended.
            if (FProcess.waitForFinished(mapped ? 10 : 5))
                return QStringLiteral("the program ended before its window painted (exit code %1): %2")
                    .arg(FProcess.exitCode())
                    .arg(QString::fromLocal8Bit(FProcess.readAllStandardError().right(2000)));
        }
        return QStringLiteral("no painted main window within %1 s (%2)")
            .arg(timeout / 1000)
            .arg(mapped ? QStringLiteral("mapped, not painted") : QStringLiteral("never mapped"));
    }

    // Watches the painted window until it has not changed for a while:
    // the work the program does once its window shows (ends, overlaps)
    // changes what it shows. The time of its last change is when it settled.
    std::optional<QString> WaitUntilStill(TScreen& screen, QImage last, int timeout, TTimes& times)
    {
        times.Settled = times.Painted;
        QElapsedTimer still;
        still.start();
        while (still.elapsed() < StillFor) {
            if (FClock.elapsed() > timeout)
                return QStringLiteral("the window did not settle within %1 s").arg(timeout / 1000);
            if (FProcess.waitForFinished(50))
                return QStringLiteral("the program ended after its window painted (exit code %1)")
                    .arg(FProcess.exitCode());
            const std::optional<TScreen::TMainWindow> window = screen.MainWindowOf(FProcess.processId());
            if (!window)
                return QStringLiteral("the main window went away");
            std::optional<QImage> pixels = screen.Pixels(*window);
            if (pixels && *pixels != last) {
                times.Settled = double(FClock.nsecsElapsed()) / 1e9;
                last = std::move(*pixels);
                still.restart();
            }
        }
        SaveToLookAt(last);
        return std::nullopt;
    }

    // The resident bytes of the process now and at their peak (0 when unknown).
    std::pair<int64_t, int64_t> ResidentBytes() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(FProcess.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return {0, 0};
        int64_t now = 0;
        int64_t peak = 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            const auto kilobytes = [&] { return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024; };
            if (line.startsWith("VmRSS:"))
                now = kilobytes();
            else if (line.startsWith("VmHWM:"))
                peak = kilobytes();
        }
        return {now, peak};
    }

    // SIGTERM ends it within `timeout`; with `clean`, with exit code 0 and
    // the document's lock released.
    std::optional<QString> EndBySignal(int timeout, bool clean)
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(timeout))
            return QStringLiteral("SIGTERM did not end the program within %1 s").arg(timeout / 1000);
        if (!clean)
            return std::nullopt;
        if (FProcess.exitStatus() != QProcess::NormalExit || FProcess.exitCode() != 0)
            return QStringLiteral("the program did not end cleanly on SIGTERM (exit code %1): %2")
                .arg(FProcess.exitCode())
                .arg(QString::fromLocal8Bit(FProcess.readAllStandardError().right(2000)));
        if (QFile::exists(LockFileNameOf(FDocument)))
            return QStringLiteral("the document's lock file is left after the end");
        return std::nullopt;
    }

private:
    void SaveToLookAt(const QImage& pixels) const
    {
        const QString folder = qEnvironmentVariable("ORV_STARTUP_PNG_FOLDER");
        if (folder.isEmpty())
            return;
        static int number = 0;
        pixels.save(QStringLiteral("%1/%2-%3.png").arg(folder, QFileInfo(FProcess.program()).fileName()).arg(++number));
    }

    QTemporaryDir FHome;
    QString FDocument;
    QProcess FProcess;
    QElapsedTimer FClock;
};

enum class TProgram
{
    Orv,
    MinimalWindow,
};

// The bytes of the document's text, a compressed file expanded.
int64_t ExpandedBytes(const QString& document)
{
    static std::map<QString, int64_t> sizes;
    const auto known = sizes.find(document);
    if (known != sizes.end())
        return known->second;
    QFile file(document);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const int64_t bytes = DecodeFileText(document, file.readAll(), int64_t(1) << 31).toUtf8().size();
    sizes[document] = bytes;
    return bytes;
}

void MeasureStartup(benchmark::State& state, TProgram which, const QString& document, const QString& locale)
{
    const orvtest::TPrivateXServer& display = Display();
    if (!display.Running()) {
        state.SkipWithError(display.Problem().toStdString().c_str());
        return;
    }
    TScreen screen(display.DisplayName());
    if (!screen.Connected()) {
        state.SkipWithError("cannot connect to the private display");
        return;
    }
    const bool orv = which == TProgram::Orv;
    const QString program = QString::fromUtf8(orv ? ORV_EXECUTABLE : ORV_MINIMAL_WINDOW);
    const int entries = int(state.range(0));
    // Generous, so that only a start that hangs runs into it.
    const int timeout = 60000 + entries;
    double mapped = 0;
    double settled = 0;
    double load = 0;
    int64_t resident = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        static_cast<void>(getloadavg(&load, 1));
        TStart start(program, document, locale);
        TStart::TTimes times;
        if (const auto problem = start.WaitUntilPainted(screen, timeout, times)) {
            state.SkipWithError(problem->toStdString().c_str());
            break;
        }
        state.SetIterationTime(times.Painted);
        mapped += times.Mapped;
        settled += times.Settled;
        std::tie(resident, peak) = start.ResidentBytes();
        if (const auto problem = start.EndBySignal(20000, orv)) {
            state.SkipWithError(problem->toStdString().c_str());
            break;
        }
    }
    state.counters["mapped_s"] = benchmark::Counter(mapped, benchmark::Counter::kAvgIterations);
    state.counters["settled_s"] = benchmark::Counter(settled, benchmark::Counter::kAvgIterations);
    state.counters["load"] = load;
    state.counters["bytes"] = double(QFile(document).size());
    const double expanded = double(ExpandedBytes(document));
    state.counters["expanded_mb"] = expanded / 1e6;
    state.counters["rss_mb"] = double(resident) / 1e6;
    state.counters["peak_rss_mb"] = double(peak) / 1e6;
    state.counters["peak_per_expanded"] = expanded > 0 ? double(peak) / expanded : 0;
}

// The locale of the plans' dates and of the programs started on them.
const char* const Locales[] = {"C", "de_DE"};

template <TProgram Which> void Thin(benchmark::State& state)
{
    const QString locale = QString::fromLatin1(Locales[state.range(1)]);
    state.SetLabel(Locales[state.range(1)]);
    MeasureStartup(state, Which, orvbench::ThinPlanFile(int(state.range(0)), locale), locale);
}

template <TProgram Which> void FixtureShaped(benchmark::State& state)
{
    if (state.range(0) > 50000 && benchmark::GetBenchmarkFilter().find("Large") == std::string::npos) {
        state.SkipWithError("half a million entries take minutes: run by name (--benchmark_filter=Large)");
        return;
    }
    const QString locale = QString::fromLatin1(Locales[state.range(2)]);
    state.SetLabel(Locales[state.range(2)]);
    MeasureStartup(state, Which, orvbench::FixtureShapedPlanFile(int(state.range(0)), int(state.range(1)), locale),
                   locale);
}

void ThinShapes(benchmark::internal::Benchmark* bench)
{
    for (int entries : {5000, 50000})
        bench->Args({entries, 0});
    bench->ArgNames({"entries", "locale"})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
void FixtureShapes(benchmark::internal::Benchmark* bench)
{
    // A range of 120 days and a wide one of 1,500, dates with month names and in numbers.
    for (int entries : {5000, 50000})
        for (int days : {120, 1500})
            for (int locale : {0, 1})
                bench->Args({entries, days, locale});
    bench->ArgNames({"entries", "days", "locale"})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
// Half a million and a million entries take minutes: only when the filter names them.
void LargeShapes(benchmark::internal::Benchmark* bench)
{
    for (int entries : {500000, 1000000})
        for (int days : {120, 1500})
            for (int locale : {0, 1})
                bench->Args({entries, days, locale});
    bench->ArgNames({"entries", "days", "locale"});
    bench->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(Thin<TProgram::Orv>)->Name("BM_StartupPlan")->Apply(ThinShapes);
BENCHMARK(Thin<TProgram::MinimalWindow>)->Name("BM_StartupPlanMinimalWindow")->Apply(ThinShapes);
BENCHMARK(FixtureShaped<TProgram::Orv>)->Name("BM_StartupFixturePlan")->Apply(FixtureShapes);
BENCHMARK(FixtureShaped<TProgram::MinimalWindow>)->Name("BM_StartupFixturePlanMinimalWindow")->Apply(FixtureShapes);
BENCHMARK(FixtureShaped<TProgram::Orv>)->Name("BM_LargeStartupFixturePlan")->Apply(LargeShapes);
BENCHMARK(FixtureShaped<TProgram::MinimalWindow>)->Name("BM_LargeStartupFixturePlanMinimalWindow")->Apply(LargeShapes);

} // namespace
