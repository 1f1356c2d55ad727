/*
 * Runs one background thread that takes trees from a queue in order and calls DoValidateCache on
 * each with the lock released. The outcome goes into the tree's own report fields, and a posted
 * call makes the tree collect it through TakeReport. FLock guards the queue, FCurrent and those
 * fields. FWork wakes the thread for a job or for shutdown, and FIdle wakes a caller waiting in
 * Interrupt.
 */
#include "components/GridTrees/GridTreeWorker.h"

#include "components/GridTrees/BaseGridTree.h"
#include "platform/Timers.h"

#include <algorithm>

namespace {

// The worker the trees share, while any tree holds it.
std::mutex gInstanceLock;
// Weak, so that this pointer does not keep the thread alive; once the last holder is gone, the
// next Acquire starts a new worker.
std::weak_ptr<TValidationWorker> gInstance;

} // namespace

std::shared_ptr<TValidationWorker> TValidationWorker::Acquire()
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    std::shared_ptr<TValidationWorker> worker = gInstance.lock();
    if (!worker) {
        // The constructor is private, so make_shared cannot reach it.
        worker.reset(new TValidationWorker());
        gInstance = worker;
    }
    return worker;
}

// FThread is declared last in the class, so the lock, conditions and queue exist before Run
// touches them.
TValidationWorker::TValidationWorker() : FThread([this] { Run(); }) {}

TValidationWorker::~TValidationWorker()
{
    {
        std::lock_guard<std::mutex> guard(FLock);
        FTerminate = true;
        FQueue.clear();
    }
    FWork.notify_all();
    // Joined with FLock released, because Run needs the lock to see FTerminate.
    FThread.join();
}

void TValidationWorker::Enqueue(TBaseGridTree* tree, uint64_t epoch)
{
    GridTreeAssert(tree != nullptr, "Tree must not be nil.");
    {
        std::lock_guard<std::mutex> guard(FLock);
        tree->FStopValidationRequest.store(false);
        auto it = std::find_if(FQueue.begin(), FQueue.end(), [tree](const TJob& job) { return job.Tree == tree; });
        // A queued tree keeps its place and takes the new epoch: with (A, 1), (B, 4) waiting,
        // Enqueue(A, 2) leaves (A, 2), (B, 4).
        if (it != FQueue.end())
            it->Epoch = epoch;
        else
            FQueue.push_back({tree, epoch});
    }
    FWork.notify_one();
}

void TValidationWorker::Interrupt(TBaseGridTree* tree)
{
    std::unique_lock<std::mutex> guard(FLock);
    FQueue.erase(std::remove_if(FQueue.begin(), FQueue.end(), [tree](const TJob& job) { return job.Tree == tree; }),
                 FQueue.end());
    if (FCurrent == tree) {
        tree->FStopValidationRequest.store(true);
        // The wait releases FLock, which Run needs to report and clear FCurrent.
        FIdle.wait(guard, [this, tree] { return FCurrent != tree; });
    }
}

bool TValidationWorker::TakeReport(TBaseGridTree* tree, uint64_t& epoch, bool& completed)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (!tree->FReportPending)
        return false;
    tree->FReportPending = false;
    epoch = tree->FReportEpoch;
    completed = tree->FReportCompleted;
    return true;
}

void TValidationWorker::Run()
{
    for (;;) {
        TJob job{};
        {
            std::unique_lock<std::mutex> guard(FLock);
            FWork.wait(guard, [this] { return FTerminate || !FQueue.empty(); });
            if (FTerminate)
                return;
            job = FQueue.front();
            FQueue.pop_front();
            FCurrent = job.Tree;
        }
        bool completed = false;
        // A stop requested before validation begins still yields a report, with completed false.
        if (!job.Tree->FStopValidationRequest.load())
            completed = job.Tree->DoValidateCache();
        {
            // Reported while the tree is still held, so that the tree cannot
            // be destroyed between the report and the wake-up call.
            std::lock_guard<std::mutex> guard(FLock);
            job.Tree->FReportPending = true;
            job.Tree->FReportEpoch = job.Epoch;
            job.Tree->FReportCompleted = completed;
            // Code that collects reports itself needs no wake-up: one that
            // finds no report does nothing.
            TBaseGridTree* tree = job.Tree;
            PostCall(tree, [tree] { tree->ProcessValidationReports(); });
            FCurrent = nullptr;
        }
        FIdle.notify_all();
    }
}
