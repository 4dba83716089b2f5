// The one QApplication of the widget tests. Fixtures call testApp() in their
// set-up; the first call creates it (offscreen platform unless the
// environment says otherwise) and later calls return the same instance.
#pragma once

#include <QApplication>
#include <cstdlib>

namespace lasmira::test {

inline QApplication& testApp() {
    static QApplication* app = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            return existing;
        }
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
#ifdef _WIN32
            _putenv_s("QT_QPA_PLATFORM", "offscreen");
#else
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
        }
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace lasmira::test
