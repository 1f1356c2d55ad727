#pragma once
// Runs a callable when the scope ends, however it ends. The callable must not
// throw: end work that can fail reports through a function the caller checks.
#include <utility>

template <typename F>
class TScopeExit
{
public:
    explicit TScopeExit(F f) : FEnd(std::move(f)) {}
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;
    ~TScopeExit()
    {
        if (FActive)
            FEnd();
    }
    // Leaves the end work undone (the scope's work was committed another way).
    void Release() noexcept { FActive = false; }

private:
    F FEnd;
    bool FActive = true;
};

// auto end = ScopeExit([&] { ... });
template <typename F>
[[nodiscard]] TScopeExit<F> ScopeExit(F f)
{
    return TScopeExit<F>(std::move(f));
}
