// The step animation of the tree and the animated expand and collapse built
// on it. Steps are taken from a timer by the animation clock, so the event
// loop keeps running and nothing waits; the node's state is final before the
// first frame, the animation only paints.
#include "components/GridTrees/BaseGridTree.h"

#include "components/GridTrees/GridTreePaintSupport.h"
#include "components/GridTrees/GridTreeServices.h"

#include <QBasicTimer>
#include <QPainter>
#include <QTimerEvent>

#include <chrono>
#include <cmath>

using namespace gridpaint;

namespace {

constexpr int FrameInterval = 15; // milliseconds between frames

int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

struct TBaseGridTree::TAnimationRun : QObject
{
    TBaseGridTree* Tree = nullptr;
    uint32_t Steps = 0;
    uint32_t Duration = 0;
    uint32_t StepSize = 1;
    uint32_t Done = 0;
    int64_t Start = 0;
    TAnimationCallback Callback;
    QBasicTimer Timer;

    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == Timer.timerId())
            Tree->AdvanceAnimation();
    }
};

void TBaseGridTree::Animate(uint32_t steps, uint32_t duration, TAnimationCallback callback)
{
    if (InState(tsInAnimation) || duration == 0 || !callback)
        return;
    auto run = std::make_shared<TAnimationRun>();
    run->Tree = this;
    run->Steps = steps;
    run->Duration = duration;
    // Many steps in a short time go in groups.
    run->StepSize = steps >= duration ? static_cast<uint32_t>(std::nearbyint(double(steps) / duration)) : 1;
    run->Start = FAnimationClock ? FAnimationClock() : SteadyMilliseconds();
    run->Callback = std::move(callback);
    FAnimation = run;
    DoStateChange(tsInAnimation);
    run->Timer.start(FrameInterval, run.get());
}

void TBaseGridTree::AdvanceAnimation()
{
    const std::shared_ptr<TAnimationRun> run = FAnimation;
    if (!run)
        return;
    const int64_t elapsed = (FAnimationClock ? FAnimationClock() : SteadyMilliseconds()) - run->Start;
    uint32_t due = run->Steps;
    if (elapsed < int64_t(run->Duration)) {
        due = static_cast<uint32_t>(uint64_t(run->Steps) * uint64_t(std::max<int64_t>(elapsed, 0)) / run->Duration);
        due -= due % run->StepSize;
    }
    if (due > run->Done) {
        const uint32_t size = due - run->Done;
        run->Done = due;
        if (!run->Callback(run->Done, size)) {
            FinishAnimation();
            return;
        }
    }
    if (run->Done >= run->Steps)
        FinishAnimation();
}

void TBaseGridTree::FinishAnimation()
{
    const std::shared_ptr<TAnimationRun> run = std::move(FAnimation);
    FAnimation.reset();
    if (!run)
        return;
    run->Timer.stop();
    DoStateChange(0, tsInAnimation | tsCancelHintAnimation);
    run->Callback(0, 0);
}

void TBaseGridTree::SetAnimationDuration(uint32_t value)
{
    FAnimationDuration = value;
    const TVTAnimationOptions options = FOptions->AnimationOptions();
    FOptions->SetAnimationOptions(value > 0 ? options | toAnimatedToggle : options & ~toAnimatedToggle);
}

// --- Animated toggle ------------------------------------------------------------------------------------------

void TBaseGridTree::StartToggleAnimation(PGridNode node, bool expanded)
{
    FinishAnimation();
    if (FDestroying || !isVisible() || FAnimationDuration == 0)
        return;
    const QRect nodeRect = GetDisplayRect(node, NoColumn, false);
    const int nodeBottom = nodeRect.isEmpty() ? -1 : nodeRect.bottom() + 1;
    if (nodeBottom < 0 || nodeBottom >= ClientHeight())
        return; // nothing of it shows
    int64_t height = 0;
    for (PGridNode run = node->FirstChild; run; run = run->NextSibling) {
        if (IsEffectivelyVisible(run))
            height += run->TotalHeight;
    }
    height = std::min<int64_t>(height, ClientHeight() - nodeBottom);
    if (height <= 0)
        return;
    FToggleAnimation = TToggleAnimation{nodeBottom, int(height), 0, expanded, OffsetXY()};
    Animate(uint32_t(height), FAnimationDuration, [this](uint32_t step, uint32_t) {
        if (step == 0)
            FToggleAnimation.reset();
        else if (FToggleAnimation)
            FToggleAnimation->Shown = int(step);
        viewport()->update();
        return step != 0;
    });
    if (!InState(tsInAnimation))
        FToggleAnimation.reset();
}

void TBaseGridTree::PaintToggleAnimation(TCanvas& canvas, const QRect& updateRect)
{
    const TToggleAnimation animation = *FToggleAnimation;
    if (animation.Offset != OffsetXY()) {
        // Scrolled meanwhile: the rows are no longer where the animation
        // measured them, so the rest of it shows the final picture.
        FToggleAnimation.reset();
        Paint(canvas, updateRect);
        return;
    }
    QPainter* painter = canvas.Handle();
    // Expanding: the new rows appear from the top, the rows below them are
    // drawn that much higher. Collapsing: a gap that closes stands where the
    // rows were.
    const int gap = animation.Expanding ? 0 : animation.Height - animation.Shown;
    const int split = animation.Expanding ? animation.NodeBottom + animation.Shown : animation.NodeBottom;
    const int lift = animation.Expanding ? animation.Height - animation.Shown : -gap;
    Paint(canvas, updateRect & FromEdges(updateRect.left(), updateRect.top(), Right(updateRect), split));
    if (gap > 0) {
        const QRect gapRect = updateRect & FromEdges(updateRect.left(), split, Right(updateRect), split + gap);
        painter->fillRect(gapRect, ColorToQColor(TreeColor));
    }
    const QRect below = updateRect & FromEdges(updateRect.left(), split + gap, Right(updateRect), Bottom(updateRect));
    if (below.isEmpty())
        return;
    painter->save();
    painter->setClipRect(below);
    painter->translate(0, -lift);
    Paint(canvas, below.translated(0, lift));
    painter->restore();
}
