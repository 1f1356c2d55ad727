#pragma once
// The program as it starts with a copy of the sample plan named on its
// command line, for tests that work in the window as a user does.
#include "app/MainForm.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace orvapp {

// Idle work hooked, the document opened before the loop runs, the window
// shown and made active; then the loop runs until every entry of the
// sample's 35 is valid and `ready` holds. Call it in ASSERT_NO_FATAL_FAILURE.
inline void StartWithPlan(TMainForm& form, const QString& plan, const std::function<bool()>& ready)
{
    form.HookIdleWork();
    form.OpenCommandLineDocument({plan});
    form.resize(1200, 760);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, orvtest::HangCeiling));
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(orvtest::RunLoopUntil(
        [&] {
            int valid = 0;
            form.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { valid += entry->Valid() ? 1 : 0; });
            return valid == 35 && ready();
        },
        orvtest::HangCeiling));
}

} // namespace orvapp
