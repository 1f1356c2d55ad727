#pragma once
// One background thread, shared by every tree of the process, that rebuilds
// the trees' position caches one tree at a time.
//
// Rules that keep it sound:
// - the worker only reads stored node links and heights; it never
//   initialises nodes, fires events or touches widgets;
// - a tree interrupts the worker before every change of its structure and
//   waits on a condition variable (never pumping events) until the worker has
//   let go of it;
// - every job carries the tree's validation epoch; the tree ignores a report
//   of an older epoch, so a stale cache is never marked usable;
// - reports are left in the tree's mailbox under the worker's lock, before
//   the worker lets go of the tree, and the tree is woken by a queued call.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class TBaseGridTree;

class TValidationWorker
{
public:
    // Every tree holds the worker from its constructor on and lets go of it
    // in its destructor, after Interrupt; the thread exists while at least
    // one tree holds it, and the last tree's release joins it.
    static std::shared_ptr<TValidationWorker> Acquire();
    ~TValidationWorker();

    // Queues `tree` for validation with the given epoch (once per tree).
    void Enqueue(TBaseGridTree* tree, uint64_t epoch);
    // Takes `tree` out of the queue or, when it is being validated now, asks
    // it to stop and waits until the worker has let go of it.
    void Interrupt(TBaseGridTree* tree);
    // Moves the tree's pending reports out under the lock.
    bool TakeReport(TBaseGridTree* tree, uint64_t& epoch, bool& completed);


private:
    struct TJob
    {
        TBaseGridTree* Tree;
        uint64_t Epoch;
    };

    TValidationWorker();
    void Run();

    std::mutex FLock;
    std::condition_variable FWork;
    std::condition_variable FIdle;
    std::deque<TJob> FQueue;
    TBaseGridTree* FCurrent = nullptr;
    bool FTerminate = false;
    std::thread FThread;
};
