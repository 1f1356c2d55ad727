#pragma once
// Long work on the UI thread (saving, exports, imports) tells how far it has
// come through the work object of its span. The window layer decides what a
// user sees of it (a progress window once the work has run a while) and
// whether the work goes on: a cancel, or a request to end the program, stops
// work that may stop at its next loop point.
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

// Thrown where work stopped at a loop point; whoever began the work catches
// it and leaves everything as it was before.
class EWorkAbandoned : public std::exception
{
public:
    const char* what() const noexcept override { return "The work was abandoned."; }
};

class TWorkProgress
{
public:
    enum class TKind
    {
        // Stops when asked: nothing is changed until the work is done.
        Stoppable,
        // Runs to its end whatever comes (a save keeps the changes it writes).
        ToTheEnd,
        // Runs to its end, and nothing else runs meanwhile: the document is
        // half changed (an undo of a bulk change) and no timer, paint or
        // message may look at it. Its window repaints itself only. Work
        // begun inside it is the same.
        Exclusive,
        // As Exclusive, but a request to end the program stops it at its
        // next loop point. Only for work whose caller has kept the state
        // before it where the program's end finds it, and never lets the
        // half-changed document be written.
        ExclusiveUntilEnd,
    };

    // What shows the work; answers false when the work is to stop.
    class TDisplay
    {
    public:
        virtual ~TDisplay() = default;
        virtual bool Report(int64_t done, int64_t total) = 0;
    };
    using TDisplayFactory = std::function<std::unique_ptr<TDisplay>(const QString& label, TKind kind)>;
    // Installed once by the window layer; without one, work shows nothing
    // and always goes on.
    static void SetDisplayFactory(TDisplayFactory factory);
    // A display for work that runs in slices from the event loop, and so
    // cannot be one scope: the caller reports to it between slices. None
    // without a factory.
    static std::unique_ptr<TDisplay> CreateDisplay(const QString& label, TKind kind);

    // The work of this scope; nested work reports through the innermost.
    TWorkProgress(const QString& label, TKind kind);
    ~TWorkProgress();
    TWorkProgress(const TWorkProgress&) = delete;
    TWorkProgress& operator=(const TWorkProgress&) = delete;

    // A loop point of the current work: cheap between reports to the
    // display. Stoppable work that is to stop, and exclusive work that may
    // end with the program when the program is to end, throw EWorkAbandoned.
    static void Step(int64_t done, int64_t total);
    // Whether work is under way.
    static bool Active();

private:
    void Report(int64_t done, int64_t total);

    TKind FKind;
    std::unique_ptr<TDisplay> FDisplay;
    TWorkProgress* FOuter;
    uint32_t FSteps = 0;
    bool FStopped = false;
};
