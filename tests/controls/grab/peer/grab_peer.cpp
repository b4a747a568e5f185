// A second program for the two-program tests: a window with a receiver, captioned by argv[1].
// Received texts: "QUIT" answers 7 and ends the program; "CALL <caption>|<text>" sends <text>
// to <caption> while the message is being handled and answers 1000 + that answer; any other
// text answers 100 + its length. Lines on stdin: "SEND <caption>|<text>" sends and prints
// "RESULT <answer>". "READY" is printed once the window listens.
#include <unistd.h>
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "common/CopyDataLink.h"
#include "controls/grab/HWndGrab.h"
#include "platform/cp1252.h"
#include "platform/vberr.h"

namespace {

// Splits "<caption>|<text>"; false when there is no bar.
bool SplitCall(const std::string& rest, std::string& caption, std::string& text) {
    const size_t bar = rest.find('|');
    if (bar == std::string::npos) {
        return false;
    }
    caption = rest.substr(0, bar);
    text = rest.substr(bar + 1);
    return true;
}

int32_t Answer(const std::string& text) {
    if (text == "QUIT") {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return 7;
    }
    std::string caption;
    std::string inner;
    if (text.rfind("CALL ", 0) == 0 && SplitCall(text.substr(5), caption, inner)) {
        return 1000 + corvane::SendCopyDataString(0, caption, inner, 0);
    }
    return 100 + static_cast<int32_t>(text.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: grab_peer CAPTION\n");
        return 2;
    }
    QWidget window;
    window.setWindowTitle(corvane::FromCp1252(argv[1]));
    corvane::HWndGrab grab(&window);
    QObject::connect(&grab, &corvane::HWndGrab::CopyDataReceived,
                     [](const corvane::platform::CopyDataRecord*& lParam, int32_t& retCode) {
                         retCode = Answer(corvane::ReadCopyDataString(lParam));
                     });

    QSocketNotifier input(0, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buf, static_cast<size_t>(n));
        size_t eol = 0;
        while ((eol = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            std::string caption;
            std::string text;
            if (line.rfind("SEND ", 0) == 0 && SplitCall(line.substr(5), caption, text)) {
                int32_t result = 0;
                try {
                    result = corvane::SendCopyDataString(0, caption, text, grab.hwnd());
                } catch (const corvane::VBError& e) {
                    result = -e.Number;
                }
                std::cout << "RESULT " << result << std::endl;
            }
        }
    });

    std::cout << "READY" << std::endl;
    return app.exec();
}
