#include "components/GridTrees/GridTreeWorker.h"

#include "components/GridTrees/BaseGridTree.h"
#include "platform/Timers.h"

#include <algorithm>

namespace {

std::mutex gInstanceLock;
TValidationWorker* gInstance = nullptr;
int gRefCount = 0;
std::atomic<bool> gPostWakeups{true};

} // namespace

void TValidationWorker::Acquire()
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    if (!gInstance)
        gInstance = new TValidationWorker();
    ++gRefCount;
}

void TValidationWorker::Release(TBaseGridTree* tree)
{
    TValidationWorker* doomed = nullptr;
    {
        std::lock_guard<std::mutex> guard(gInstanceLock);
        if (!gInstance)
            return;
        gInstance->Interrupt(tree);
        if (--gRefCount == 0) {
            doomed = gInstance;
            gInstance = nullptr;
        }
    }
    delete doomed; // joins the thread
}

TValidationWorker* TValidationWorker::Instance()
{
    // Trees live on the UI thread, which alone creates and destroys the
    // worker, so the pointer is stable for the caller.
    return gInstance;
}

void TValidationWorker::SetPostWakeups(bool post)
{
    gPostWakeups = post;
}

TValidationWorker::TValidationWorker() : FThread([this] { Run(); }) {}

TValidationWorker::~TValidationWorker()
{
    {
        std::lock_guard<std::mutex> guard(FLock);
        FTerminate = true;
        FQueue.clear();
    }
    FWork.notify_all();
    FThread.join();
}

void TValidationWorker::Enqueue(TBaseGridTree* tree, uint64_t epoch)
{
    GridTreeAssert(tree != nullptr, "Tree must not be nil.");
    {
        std::lock_guard<std::mutex> guard(FLock);
        tree->FStopValidationRequest.store(false);
        auto it = std::find_if(FQueue.begin(), FQueue.end(), [tree](const TJob& job) { return job.Tree == tree; });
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
        if (!job.Tree->FStopValidationRequest.load())
            completed = job.Tree->DoValidateCache();
        {
            // Reported while the tree is still held, so that the tree cannot
            // be destroyed between the report and the wake-up call.
            std::lock_guard<std::mutex> guard(FLock);
            job.Tree->FReportPending = true;
            job.Tree->FReportEpoch = job.Epoch;
            job.Tree->FReportCompleted = completed;
            if (gPostWakeups.load()) {
                TBaseGridTree* tree = job.Tree;
                PostCall(tree, [tree] { tree->ProcessValidationReports(); });
            }
            FCurrent = nullptr;
        }
        FIdle.notify_all();
    }
}
