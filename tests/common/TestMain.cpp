// Shared main of every test executable: one QApplication for the whole run,
// created only when tests actually run (listing them must work without a
// display, because CTest lists them at build or test time).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Windows that close write the settings file: never the user's own. The
    // programs the tests start inherit the folder.
    QTemporaryDir config;
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    std::unique_ptr<QApplication> app;
    if (!::testing::GTEST_FLAG(list_tests))
        app = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
