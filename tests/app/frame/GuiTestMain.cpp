// One QApplication for every test of the binary (offscreen platform set by CTest).
#include <QApplication>
#include <gtest/gtest.h>

namespace {
class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "lumora-gui-tests";
        static char *argv[] = {name, nullptr};
        FApp = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

private:
    QApplication *FApp = nullptr;
};

const auto *const registered = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);
} // namespace
