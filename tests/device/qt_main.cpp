#include <gtest/gtest.h>

#include <QCoreApplication>

// The serial port's objects want an application object; one serves the whole binary.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
