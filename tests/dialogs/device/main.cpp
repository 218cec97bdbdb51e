#include <gtest/gtest.h>

#include <QApplication>

// One application object for the whole binary, as the windows need it.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
