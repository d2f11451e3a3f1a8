// Test runner: a Qt application on the offscreen platform, and an orderly shutdown of the
// embedded database engine before exit.
#include "platform/rtl/shutdown.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int rc = RUN_ALL_TESTS();
    quandor::runShutdownHooks();
    return rc;
}
